/*
 * When TAVREL_EXIT_AFTER_CHART is not empty, ends the process after the chart's first paint and
 * prints the milliseconds since the event filter was made. The application object must exist by
 * then, as the filter is installed on it and owned by it.
 */
#include "app/chart_paint_probe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMetaObject>

#include <cstdio>
#include <cstdlib>

namespace logview {
namespace {

class ChartPaintProbe final : public QObject {
public:
    explicit ChartPaintProbe(QObject* parent) : QObject(parent) { since_.start(); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted_ && watched->objectName() == QLatin1String("chart_canvas")) {
            // Set at once, so that another paint before the queued call does not queue a second.
            painted_ = true;
            // Queued: the paint ends and the window's picture goes to the screen first.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    std::fprintf(stderr, "chart painted after %lld ms\n", static_cast<long long>(since_.elapsed()));
                    std::fflush(stderr);
                    // Skips destructors and exit handlers; stderr is flushed first for that
                    // reason.
                    std::_Exit(0);
                },
                Qt::QueuedConnection);
        }
        // The event goes on to the chart, which still has to paint.
        return false;
    }

private:
    QElapsedTimer since_;
    bool painted_ = false;
};

}  // namespace

void exit_after_first_chart_if_asked() {
    if (qEnvironmentVariableIsEmpty("TAVREL_EXIT_AFTER_CHART")) return;
    QCoreApplication* application = QCoreApplication::instance();
    application->installEventFilter(new ChartPaintProbe(application));
}

}  // namespace logview
