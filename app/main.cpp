// The viewer: one window, built by App, open until the user closes it.
#include "app/app.h"
#include "app/chart_paint_probe.h"
#include "app/command_line.h"
#include "app/qt_desktop.h"
#include "app/qt_translations.h"
#include "app/read_ahead.h"
#include "log/util/allocator_arenas.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv) {
    logview::share_allocator_arenas();
    QApplication application(argc, argv);
    logview::exit_after_first_chart_if_asked();
    // What is left once the toolkit has taken its own options out.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const logview::CommandLine asked = logview::parse_command_line(arguments);
    if (!asked.refusal.empty()) {
        std::fputs(asked.refusal.c_str(), stderr);
        return 64;  // EX_USAGE, as tavrel-report
    }
    // Read from now on, while the window is put together.
    auto ahead = asked.log ? std::make_unique<logview::ReadAhead>(*asked.log) : nullptr;
    logview::install_russian_qt_translations(application);
    // Ties the window to the installed .desktop entry and its icon.
    QApplication::setDesktopFileName(QStringLiteral("tavrel-reader"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("tavrel-reader")));
    QWidget root;
    logview::QtDesktop desktop;
    logview::App app(root, desktop);
    if (ahead) app.set_read_ahead(std::move(ahead));
    root.show();
    // Loaded once the window is up, as after the load dialog.
    if (asked.log) QTimer::singleShot(0, &root, [&app, log = *asked.log] { app.load_log(log); });
    return QApplication::exec();
}
