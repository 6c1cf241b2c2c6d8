#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chart/log_chart.h"
#include "log/log_table.h"

namespace logview::bench {

// The chart-side steps of showing and restyling a log, one call each, so they
// can be timed one by one. Needs a QApplication (offscreen is fine); the
// canvas is shown at 1200x800 like a window would show it.
class ChartPhaseRunner {
public:
    explicit ChartPhaseRunner(const LogTable& table);
    ~ChartPhaseRunner();
    ChartPhaseRunner(const ChartPhaseRunner&) = delete;
    ChartPhaseRunner& operator=(const ChartPhaseRunner&) = delete;

    void positions();           // x positions from elapsed_hms
    void build();               // positions, unsmoothed current and build_chart; the chart is kept
    void build_and_paint();     // build_chart, the canvas shown and painted once
    void zoom_and_repaint();    // the time axis zoomed in or back out, then painted
    void restyle_ma10();        // MA 10 of the unsmoothed current, the chart redrawn, painted

private:
    void paint();

    const LogTable& table_;
    chart::ChartSeries series_;
    std::unique_ptr<chart::LogChart> canvas_;
    bool zoomed_ = false;
};

// What a phase's time is measured on: the wall clock, or the CPU time of this
// process (which a machine shared with other work inflates less).
enum class PhaseClock { wall, process_cpu };

// Median times in milliseconds of the phases "positions", "chart_build",
// "chart_first_paint", "chart_repaint" and "restyle_ma10" over `repetitions`
// runs each, in that order. Needs a QApplication; prints nothing.
std::vector<std::pair<std::string, double>> measure_chart_phases(const LogTable& table, int repetitions = 5,
                                                                 PhaseClock clock = PhaseClock::wall);

}  // namespace logview::bench
