// The viewer: one window, built by App, open until the user closes it.
#include "app/app.h"

#include <QApplication>
#include <QIcon>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("tavrel-reader")));
    QWidget root;
    logview::App app(root);
    root.show();
    return QApplication::exec();
}
