// The viewer: one window, built by App, open until the user closes it.
#include "app/app.h"
#include "app/qt_desktop.h"
#include "app/qt_translations.h"
#include "log/util/allocator_arenas.h"

#include <QApplication>
#include <QIcon>
#include <QWidget>

int main(int argc, char** argv) {
    logview::share_allocator_arenas();
    QApplication application(argc, argv);
    logview::install_russian_qt_translations(application);
    // Ties the window to the installed .desktop entry and its icon.
    QApplication::setDesktopFileName(QStringLiteral("tavrel-reader"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("tavrel-reader")));
    QWidget root;
    logview::QtDesktop desktop;
    logview::App app(root, desktop);
    root.show();
    return QApplication::exec();
}
