#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "chart/compare_chart.h"
#include "chart/log_chart.h"
#include "log/table/log_table.h"

class QWidget;

namespace logview {
class App;
class Desktop;
}  // namespace logview

namespace logview::bench {

// The chart-side steps of showing and restyling a log, one call each, so they
// can be timed one by one. Needs a QApplication (offscreen is fine); the
// canvas is shown at 1200x800 like a window would show it.
class ChartPhaseRunner {
public:
    // The chart phases draw by `positions`, found now when not given.
    explicit ChartPhaseRunner(const LogTable& table, std::shared_ptr<const TimePositions> positions = nullptr);
    ~ChartPhaseRunner();
    ChartPhaseRunner(const ChartPhaseRunner&) = delete;
    ChartPhaseRunner& operator=(const ChartPhaseRunner&) = delete;

    void positions();           // x positions from elapsed_hms
    void build();               // build_chart from the positions given; the chart is kept
    void build_and_paint();     // build_chart, the canvas shown and painted once
    void zoom_and_repaint();    // the time axis zoomed in or back out, then painted
    void restyle_ma10();        // the chart redrawn with the current smoothed over 10 rows, painted
    void charge_off();          // the charge panel off (untimed, before each charge_panel)
    void charge_panel();        // the charge panel switched on and painted
    void repaint_three_panels();  // as zoom_and_repaint, with the charge panel shown
    void marker_move();         // marker B moved (A set once) and the A–B line made, painted
    // The log's numeric columns besides the design's (voltage_V among them), in header order.
    std::size_t extra_numeric_columns() const { return extra_columns_.size(); }
    void panels_off();          // no column panel (untimed, before each panel_show)
    // The next numeric extra column in turn read as numbers, indexed and shown as a panel, painted.
    void panel_show();
    // As zoom_and_repaint, with a panel for every numeric extra column and the power (voltage × current).
    void repaint_panels();
    // What the running charge's index keeps, in bytes.
    std::size_t charge_memory_bytes() const;
    void axis_rows();           // the time axis switched off (when on) and painted: what axis_time starts from
    void axis_time();           // the time axis switched on and painted

private:
    void paint();
    // A column's values as numbers.
    std::shared_ptr<const NumberColumn> values_of(std::size_t column) const;

    const LogTable& table_;
    chart::ChartSeries series_;
    std::unique_ptr<chart::LogChart> canvas_;
    bool zoomed_ = false;
    bool marker_right_ = false;
    std::vector<std::size_t> extra_columns_;  // places in the header
    std::size_t next_extra_ = 0;
    bool all_panels_ = false;
};

// A window that has loaded a copy of a log and follows it; each append adds
// rows to the copy and waits until the window shows them. Needs a QApplication.
class FollowPhaseRunner {
public:
    // Copies `log` to a temporary file (removed by the destructor), loads it
    // and turns following on. Throws std::runtime_error when the load fails.
    explicit FollowPhaseRunner(const std::filesystem::path& log);
    ~FollowPhaseRunner();
    FollowPhaseRunner(const FollowPhaseRunner&) = delete;
    FollowPhaseRunner& operator=(const FollowPhaseRunner&) = delete;

    // Appends `rows` rows to the file, then reads them and brings the table,
    // the statistics, the chart's index and the chart up to date and painted.
    void append_and_show(int rows);

    // From now on a thread of its own appends `rows` rows every `every`, as a
    // logger would, until the runner goes; append_and_show must not be called then.
    void start_writer(int rows, std::chrono::milliseconds every);
    // Runs the window's events (the follower's polls and updates among them) for `time`.
    void run_events_for(std::chrono::milliseconds time);
    // The window's time axis zoomed in or back out, then painted.
    void zoom_and_repaint();

private:
    std::string next_rows(int rows);

    std::filesystem::path copy_;
    std::unique_ptr<QWidget> root_;
    std::unique_ptr<Desktop> desktop_;
    std::unique_ptr<App> app_;
    std::vector<std::string> columns_;  // the log's header, in its order
    std::string line_end_ = "\n";
    bool padded_hours_ = false;
    std::int64_t next_second_ = 0;
    std::uint64_t next_stamp_ = 0;
    bool zoomed_ = false;
    std::jthread writer_;  // last: it stops first, while what it writes with is still here
};

// `copies` readings of one log compared on one chart (a window's comparison of
// that many logs), shown at 1200x800. Needs a QApplication.
class ComparePhaseRunner {
public:
    ComparePhaseRunner(const std::filesystem::path& log, int copies);
    ~ComparePhaseRunner();
    ComparePhaseRunner(const ComparePhaseRunner&) = delete;
    ComparePhaseRunner& operator=(const ComparePhaseRunner&) = delete;

    // The time axis zoomed in, panned right, panned back or zoomed back out
    // (in turn, one a call), then painted.
    void pan_zoom_and_repaint();

private:
    std::unique_ptr<chart::CompareChart> chart_;
    int next_step_ = 0;
};

// The resident memory (MB) of a window that loaded `log` and then a small log,
// less that of the same window when it had loaded only the small log: what a
// big log leaves behind once replaced. The small log is `log`'s header and
// first 100 rows, in a temporary file. Needs a QApplication.
double resident_left_by_log_mb(const std::filesystem::path& log);

// What a phase's time is measured on: the wall clock, or the CPU time of this
// process (which a machine shared with other work inflates less).
enum class PhaseClock { wall, process_cpu };

// Median times in milliseconds of the phases "positions", "chart_build",
// "chart_first_paint", "chart_repaint", "restyle_ma10" and "axis_time" over `repetitions`
// runs each, in that order. Needs a QApplication; prints nothing.
std::vector<std::pair<std::string, double>> measure_chart_phases(const LogTable& table, int repetitions = 5,
                                                                 PhaseClock clock = PhaseClock::wall);

}  // namespace logview::bench
