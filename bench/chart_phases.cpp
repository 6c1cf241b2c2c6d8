#include "chart_phases.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <functional>
#include <stdexcept>

#include "chart/log_chart.h"
#include "chart_canvas.h"
#include "log/smoothing.h"
#include "time_positions.h"

namespace logview::bench {

namespace {

volatile double sink_value = 0.0;  // keeps results alive so no phase is optimised away

const chart::ChartColors bench_colors{QColor("#1976D2"), QColor("#FF9800")};

double median_ms(int repetitions, const std::function<void()>& run) {
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

ChartPhaseRunner::ChartPhaseRunner(const LogTable& table) : table_(table) {}

ChartPhaseRunner::~ChartPhaseRunner() = default;

void ChartPhaseRunner::positions() {
    const TextColumn* elapsed = table_.text(columns::elapsed_hms);
    if (!elapsed) throw std::invalid_argument("the log has no elapsed_hms column");
    sink_value = static_cast<double>(chart::compute_time_positions(*elapsed).labels->size());
}

void ChartPhaseRunner::build() {
    canvas_.reset();  // one figure at a time, as in the window
    canvas_ = chart::build_chart(table_, bench_colors);
}

void ChartPhaseRunner::paint() {
    auto* canvas = qobject_cast<chart::ChartCanvas*>(canvas_.get());
    canvas->replot(QCustomPlot::rpImmediateRefresh);
    QApplication::processEvents();
}

void ChartPhaseRunner::build_and_paint() {
    build();
    canvas_->resize(1200, 800);
    canvas_->show();
    QApplication::processEvents();  // the show and resize events
    paint();
    zoomed_ = false;
}

void ChartPhaseRunner::zoom_and_repaint() {
    if (!canvas_ || !canvas_->isVisible()) build_and_paint();
    auto* canvas = qobject_cast<chart::ChartCanvas*>(canvas_.get());
    QCPAxis* time = canvas->temperature_panel()->axis(QCPAxis::atBottom);
    // Alternately zoom into the middle tenth and back out, so every run changes the view.
    time->scaleRange(zoomed_ ? 10.0 : 0.1, time->range().center());
    zoomed_ = !zoomed_;
    paint();
}

void ChartPhaseRunner::restyle_ma10() {
    if (!canvas_ || !canvas_->isVisible()) build_and_paint();
    const std::vector<double> smoothed =
        smooth_current(current_series(table_), window_size(SmoothingMode::MA10));
    chart::redraw_chart(*canvas_, table_, smoothed, bench_colors);
    paint();
}

std::vector<std::pair<std::string, double>> measure_chart_phases(const LogTable& table, int repetitions) {
    ChartPhaseRunner runner(table);
    std::vector<std::pair<std::string, double>> out;
    out.emplace_back("positions", median_ms(repetitions, [&] { runner.positions(); }));
    out.emplace_back("chart_build", median_ms(repetitions, [&] { runner.build(); }));
    out.emplace_back("chart_first_paint", median_ms(repetitions, [&] { runner.build_and_paint(); }));
    out.emplace_back("chart_repaint", median_ms(repetitions, [&] { runner.zoom_and_repaint(); }));
    out.emplace_back("restyle_ma10", median_ms(repetitions, [&] { runner.restyle_ma10(); }));
    return out;
}

}  // namespace logview::bench
