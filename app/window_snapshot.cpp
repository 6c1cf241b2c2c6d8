// window_snapshot LOG.csv|- OUT.png [WIDTHxHEIGHT]: builds the window on Qt's
// offscreen platform, loads LOG.csv through the window's own load workflow and
// saves a picture of the whole window, so the window can be reviewed without a
// display ("-" for the window as it starts). Message boxes are printed to
// standard error instead of shown; the exit status is 3 if any was. The
// pointer is put over the chart so that the data cursor's readout shows.
#include "app/app.h"
#include "app/printing_desktop.h"
#include "app/read_ahead.h"
#include "chart/log_chart.h"
#include "columns_menu.h"
#include "fast_png.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    int width = 0;
    int height = 0;
    const bool size_ok = argc == 3 || (argc == 4 && std::sscanf(argv[3], "%dx%d", &width, &height) == 2);
    const QString out = argc >= 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    // Only ever writes a .png: a mistyped argument list must not overwrite a log.
    if (!size_ok || !out.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) {
        std::fprintf(stderr, "usage: %s LOG.csv|- OUT.png [WIDTHxHEIGHT]\n", argv[0]);
        return 2;
    }
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    // Read from now on, while the window is put together, as tavrel-reader LOG.csv does.
    const bool loading = std::strcmp(argv[1], "-") != 0;
    auto ahead = loading ? std::make_unique<logview::ReadAhead>(argv[1]) : nullptr;

    QWidget root;
    logview::PrintingDesktop desktop;
    logview::App app(root, desktop);
    if (ahead) app.set_read_ahead(std::move(ahead));
    if (width > 0 && height > 0) root.resize(width, height);
    root.show();
    QApplication::processEvents();

    if (loading) app.load_log(argv[1]);
    QApplication::processEvents();
    // The pointer over the middle of the current's panel: the picture shows the data cursor's readout.
    if (app.canvas_widget() != nullptr) {
        if (auto* canvas = app.canvas_widget()->findChild<QWidget*>(QStringLiteral("chart_canvas"))) {
            const auto mouse = [&](QEvent::Type type, double x_share, Qt::MouseButton button) {
                const QPointF at(canvas->width() * x_share, canvas->height() / 4.0);
                QMouseEvent event(type, at, canvas->mapToGlobal(at), button,
                                  type == QEvent::MouseButtonPress ? button : Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(canvas, &event);
                QApplication::processEvents();
            };
            mouse(QEvent::MouseMove, 0.5, Qt::NoButton);
            // TAVREL_SNAPSHOT_TOOLS: "t" the time axis on, "q" the charge panel, "v" the voltage's, "m"
            // markers A and B at a third and two thirds of the time axis shown.
            const char* tools = std::getenv("TAVREL_SNAPSHOT_TOOLS");
            logview::chart::LogChart& chart = *app.canvas_widget();
            if (tools && std::strchr(tools, 't')) chart.set_time_axis(true);
            if (tools && std::strchr(tools, 'q')) chart.set_charge_shown(true);
            // "v": the log's voltage as a column panel, as "Столбцы" shows it.
            if (tools && std::strchr(tools, 'v'))
                if (QAction* voltage = app.columns_menu()->entry(QStringLiteral("voltage_V"))) voltage->setChecked(true);
            // "e": markers near the right edge instead, then the view zoomed to them.
            const bool at_edge = tools && std::strchr(tools, 'e');
            if (tools && (std::strchr(tools, 'm') || at_edge)) {
                // As a user does it: the tool "Участок", then a click for A and one for B.
                if (auto* stretch = app.toolbar()->findChild<QAction*>(QStringLiteral("stretch_action"))) stretch->trigger();
                for (const double share : at_edge ? std::array{0.84, 0.905} : std::array{1.0 / 3.0, 2.0 / 3.0}) {
                    mouse(QEvent::MouseButtonPress, share, Qt::LeftButton);
                    mouse(QEvent::MouseButtonRelease, share, Qt::LeftButton);
                }
                if (at_edge) chart.zoom_to_stretch();
            }
            // "p": the phases window too, saved beside OUT as OUT's name with "-phases".
            if (tools && std::strchr(tools, 'p')) {
                app.show_phases();
                QApplication::processEvents();
                if (QWidget* phases = app.root()->findChild<QWidget*>(QStringLiteral("phases_window"))) {
                    QString phases_out = out;
                    phases_out.insert(phases_out.size() - 4, QStringLiteral("-phases"));
                    logview::write_png_fast(phases->grab().toImage(), phases_out);
                }
            }
            QApplication::processEvents();
            mouse(QEvent::MouseMove, 0.5, Qt::NoButton);
        }
    }

    // Offscreen, the screen holds the window as it was last painted: grab() would paint it all once more.
    const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
    const QPixmap picture = offscreen ? root.screen()->grabWindow(root.winId()) : root.grab();
    if (!logview::write_png_fast(picture.toImage(), out)) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    // The picture is written: the window's teardown (the log's memory, the
    // toolkit's) would only keep the caller waiting; the system does it.
    std::fflush(nullptr);
    std::_Exit(desktop.boxes() == 0 ? 0 : 3);
}
