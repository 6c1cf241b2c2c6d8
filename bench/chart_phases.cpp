#include "chart_phases.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <stdexcept>

#include "chart/log_chart.h"
#include "chart_canvas.h"
#include "log/smoothing.h"

namespace logview::bench {

namespace {

volatile double sink_value = 0.0;  // keeps results alive so no phase is optimised away

const chart::ChartColors bench_colors{QColor("#1976D2"), QColor("#FF9800")};

double now_ms(PhaseClock clock) {
    if (clock == PhaseClock::process_cpu) {
        timespec cpu{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        return static_cast<double>(cpu.tv_sec) * 1e3 + static_cast<double>(cpu.tv_nsec) / 1e6;
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median_ms(int repetitions, PhaseClock clock, const std::function<void()>& run) {
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        const double start = now_ms(clock);
        run();
        times.push_back(now_ms(clock) - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

ChartPhaseRunner::ChartPhaseRunner(const LogTable& table) : table_(table) {}

ChartPhaseRunner::~ChartPhaseRunner() = default;

void ChartPhaseRunner::positions() {
    sink_value = static_cast<double>(chart::time_positions_of(table_)->labels->size());
}

void ChartPhaseRunner::build() {
    canvas_.reset();  // one figure at a time, as in the window
    series_ = {};
    // What a load makes once and keeps beside the table: positions and the unsmoothed current.
    series_ = chart::unsmoothed_series(table_);
    canvas_ = chart::build_chart(table_, series_, bench_colors);
}

void ChartPhaseRunner::paint() {
    canvas_->canvas().replot(QCustomPlot::rpImmediateRefresh);
    QApplication::processEvents();
}

void ChartPhaseRunner::build_and_paint() {
    build();
    canvas_->resize(1200, 800);
    canvas_->show();  // its resize event replots the figure
    QApplication::processEvents();  // and this puts it on screen
    zoomed_ = false;
}

void ChartPhaseRunner::zoom_and_repaint() {
    if (!canvas_ || !canvas_->isVisible()) build_and_paint();
    QCPAxis* time = canvas_->canvas().temperature_panel()->axis(QCPAxis::atBottom);
    // Alternately zoom in by a wheel-sized step and back out, so every run
    // changes the view and still covers most of the rows.
    constexpr double step = 0.85;
    time->scaleRange(zoomed_ ? 1 / step : step, time->range().center());
    zoomed_ = !zoomed_;
    paint();
}

void ChartPhaseRunner::restyle_ma10() {
    if (!canvas_ || !canvas_->isVisible()) build_and_paint();
    chart::ChartSeries smoothed = series_;
    smoothed.current = std::make_shared<const std::vector<double>>(
        smooth_current(*series_.current, window_size(SmoothingMode::MA10)));
    canvas_->redraw(table_, std::move(smoothed), bench_colors);
    paint();
}

std::vector<std::pair<std::string, double>> measure_chart_phases(const LogTable& table, int repetitions,
                                                                 PhaseClock clock) {
    ChartPhaseRunner runner(table);
    std::vector<std::pair<std::string, double>> out;
    out.emplace_back("positions", median_ms(repetitions, clock, [&] { runner.positions(); }));
    out.emplace_back("chart_build", median_ms(repetitions, clock, [&] { runner.build(); }));
    out.emplace_back("chart_first_paint", median_ms(repetitions, clock, [&] { runner.build_and_paint(); }));
    out.emplace_back("chart_repaint", median_ms(repetitions, clock, [&] { runner.zoom_and_repaint(); }));
    out.emplace_back("restyle_ma10", median_ms(repetitions, clock, [&] { runner.restyle_ma10(); }));
    return out;
}

}  // namespace logview::bench
