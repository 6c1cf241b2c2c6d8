// frame_xcb [--events N] [--columns A,B] [--json] FILE: what a user feels of
// the chart. The window, as tavrel-reader shows it, on a real X server (the
// xcb platform; under Xvfb: xvfb-run -s "-screen 0 1600x1000x24"), 1400x900,
// FILE loaded, the charge panel and two more columns shown: five panels. Then
// wheel steps and mouse drags go to the window as the X server's would, and
// each is timed from the event to the finished paint.
//
// A frame is finished when the chart has replotted, its widget has painted
// after that, the window's update that painted it has returned (the backing
// store is flushed to the X server inside it) and a round trip to the server
// (QGuiApplication::sync) has come back with no further paint on the way: the
// server handles requests in order, so by then it has put the picture in the
// window. The data cursor's readout and the range line are painted in the same
// update as the chart, so they are inside the figure.
//
// Prints the median over all the events (frame_xcb), its 95th percentile
// (frame_xcb_p95), and the medians of the wheel steps and of the drag moves.
#include "app/app.h"
#include "app/printing_desktop.h"
#include "chart/log_chart.h"

#include <qcustomplot.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <vector>

#include "columns_menu.h"

namespace {

// Sees the chart replot, its widget paint after that, and any widget paint.
class FrameWatch final : public QObject {
public:
    explicit FrameWatch(QCustomPlot& canvas) : canvas_(&canvas) {
        qApp->installEventFilter(this);
        // A replot may paint at once, before it ends: a paint after its start shows the new picture.
        connect(&canvas, &QCustomPlot::beforeReplot, this, [this] { replotting_ = true; });
    }

    void start() { replotting_ = painted_ = any_paint_ = false; }
    // The chart painted since start(), after a replot had begun.
    bool painted() const noexcept { return painted_; }
    // Some widget painted since start().
    bool any_paint() const noexcept { return any_paint_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Seen before the paint: the processEvents call that delivers it
        // returns once it and the window's flush are done.
        if (event->type() == QEvent::Paint) {
            any_paint_ = true;
            if (watched == canvas_ && replotting_) painted_ = true;
        }
        return false;
    }

private:
    QCustomPlot* canvas_;
    bool replotting_ = false;
    bool painted_ = false;
    bool any_paint_ = false;
};

constexpr int window_width = 1400;
constexpr int window_height = 900;
constexpr int give_up_ms = 60000;

// Runs the window's events until `done`, waiting for them between; false when it took give_up_ms.
bool run_events_until(const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    QTimer wake;  // WaitForMoreEvents must not sleep past the limit
    wake.start(100);
    while (!done()) {
        if (waited.elapsed() > give_up_ms) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

double now_ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? NAN : values[values.size() / 2];
}

double percentile(std::vector<double> values, double share) {
    if (values.empty()) return NAN;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(at, 1, values.size()) - 1];
}

int usage() {
    std::fputs("usage: frame_xcb [--events N] [--columns A,B] [--json] FILE\n"
               "Shows FILE in the window at 1400x900 on the xcb platform with the charge panel and the columns\n"
               "A and B (default voltage_V,pressure_kPa), then times N wheel steps and N drag moves (default 40)\n"
               "from the event to the finished paint: median, 95th percentile, in ms. Run it under\n"
               "xvfb-run -s \"-screen 0 1600x1000x24\" where there is no display.\n",
               stderr);
    return 64;
}

}  // namespace

int main(int argc, char** argv) {
    int events = 40;
    bool json = false;
    QStringList columns{QStringLiteral("voltage_V"), QStringLiteral("pressure_kPa")};
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--json") {
            json = true;
        } else if (arg == "--events" && i + 1 < argc) {
            const std::string_view value = argv[++i];
            if (std::from_chars(value.data(), value.data() + value.size(), events).ec != std::errc() || events < 1)
                return usage();
        } else if (arg == "--columns" && i + 1 < argc) {
            columns = QString::fromLocal8Bit(argv[++i]).split(QLatin1Char(','), Qt::SkipEmptyParts);
        } else if (!arg.starts_with("--") && !file) {
            file = argv[i];
        } else {
            return usage();
        }
    }
    if (!file) return usage();
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication application(argc, argv);
    // What the window remembers goes to a folder of the run's own, never the user's settings.
    const QTemporaryDir settings;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "frame_xcb: the platform is %s, not xcb\n", qPrintable(QGuiApplication::platformName()));
        return 2;
    }

    QWidget root;
    logview::PrintingDesktop desktop;
    logview::App app(root, desktop);
    root.resize(window_width, window_height);
    root.show();
    if (!run_events_until([&] { return root.windowHandle() && root.windowHandle()->isExposed(); })) {
        std::fputs("frame_xcb: the window was never shown\n", stderr);
        return 1;
    }
    app.load_log(file);
    logview::chart::LogChart* chart = app.canvas_widget();
    auto* canvas = chart ? chart->findChild<QCustomPlot*>(QStringLiteral("chart_canvas")) : nullptr;
    if (!canvas) {
        std::fprintf(stderr, "frame_xcb: %s was not shown\n", file);
        return 1;
    }
    // The five panels, as a user switches them on.
    if (auto* charge = app.toolbar()->findChild<QAction*>(QStringLiteral("charge_action"))) charge->setChecked(true);
    for (const QString& name : columns) {
        QAction* entry = app.columns_menu()->entry(name);
        if (!entry || !entry->isEnabled()) {
            std::fprintf(stderr, "frame_xcb: no numeric column %s to show\n", qPrintable(name));
            return 1;
        }
        entry->setChecked(true);
    }
    const auto panels_shown = [&] {
        return chart->charge_shown() && chart->column_panels().size() == static_cast<std::size_t>(columns.size());
    };
    if (!run_events_until(panels_shown)) {
        std::fputs("frame_xcb: the panels were not shown\n", stderr);
        return 1;
    }
    QGuiApplication::sync();

    QWindow* window = root.windowHandle();
    FrameWatch watch(*canvas);
    // The middle of the chart, in the window's coordinates.
    const QPointF middle = canvas->mapTo(&root, QPointF(canvas->width() / 2.0, canvas->height() / 3.0));
    // Until a round trip to the server passes with no paint on the way: the last flush has been handled.
    const auto settle = [&] {
        do {
            watch.start();
            QGuiApplication::sync();
        } while (watch.any_paint());
    };
    // Sends `event` to the window and waits until its frame is on the X server; its ms.
    const auto frame = [&](QEvent& event) {
        const double start = now_ms();
        watch.start();
        QCoreApplication::sendEvent(window, &event);
        if (!run_events_until([&] { return watch.painted(); })) {
            std::fputs("frame_xcb: an event was never painted\n", stderr);
            std::exit(1);
        }
        settle();
        return now_ms() - start;
    };
    // Sends a mouse event to the window: timed to its finished paint, or only settled.
    const auto mouse = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons, bool timed) {
        QMouseEvent event(type, at, window->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        if (timed) return frame(event);
        QCoreApplication::sendEvent(window, &event);
        settle();
        return 0.0;
    };

    // The pointer comes over the chart: the data cursor shows, and the wheel acts there.
    mouse(QEvent::MouseMove, middle, Qt::NoButton, false);
    std::vector<double> zooms, pans;
    // Wheel steps in and back out in turn: every frame shows most of the log.
    for (int i = 0; i < events + 2; ++i) {
        const int notches = i % 2 == 0 ? 120 : -120;
        QWheelEvent wheel(middle, window->mapToGlobal(middle), QPoint(), QPoint(0, notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        const double ms = frame(wheel);
        if (i >= 2) zooms.push_back(ms);  // the first two warm the caches
    }
    // Drags with the pan tool: a press, moves of 30 pixels to one side then back, a release.
    for (QAction* action : app.toolbar()->actions())
        if (action->objectName() == QLatin1String("pan_action") && !action->isChecked()) action->trigger();
    constexpr int moves_a_way = 10;
    constexpr double step_px = 30;
    QPointF at = middle;
    for (int done = -2; done < events;) {
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, false);
        for (int i = 0; i < 2 * moves_a_way && done < events; ++i, ++done) {
            at.rx() += i < moves_a_way ? step_px : -step_px;
            const double ms = mouse(QEvent::MouseMove, at, Qt::LeftButton, true);
            if (done >= 0) pans.push_back(ms);
        }
        mouse(QEvent::MouseButtonRelease, at, Qt::NoButton, false);
    }

    std::vector<double> all = zooms;
    all.insert(all.end(), pans.begin(), pans.end());
    const double median_ms = median(all), p95_ms = percentile(all, 0.95);
    if (json) {
        std::printf("{\"rows\":%zu,\"events\":%zu,\"frame_xcb\":%.3f,\"frame_xcb_p95\":%.3f,\"wheel\":%.3f,\"drag\":%.3f}\n",
                    chart->table()->row_count(), all.size(), median_ms, p95_ms, median(zooms), median(pans));
    } else {
        std::printf("rows %zu  window %dx%d  panels %d  events %zu\n", chart->table()->row_count(), root.width(),
                    root.height(), canvas->axisRectCount(), all.size());
        std::printf("frame_xcb      %.2f ms\nframe_xcb_p95  %.2f ms\nwheel median   %.2f ms\ndrag median    %.2f ms\n",
                    median_ms, p95_ms, median(zooms), median(pans));
    }
    return 0;
}
