// The chart-side phases of log_bench, built only with the GUI: they time what
// the window does after a load (see chart_phases.h) on the table that the
// "parse" phase read.
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <memory>

#include "bench_phases.h"
#include "chart_phases.h"

namespace logview::bench {
namespace {

// The offscreen application and the runner live from the first chart phase to
// the end of the run; both go before main returns, as widgets destroyed during
// exit would outlive parts of Qt.
std::unique_ptr<QApplication>& application() {
    static std::unique_ptr<QApplication> instance;
    return instance;
}

std::unique_ptr<FollowPhaseRunner>& follow_runner() {
    static std::unique_ptr<FollowPhaseRunner> instance;
    return instance;
}

std::unique_ptr<ComparePhaseRunner>& compare_runner() {
    static std::unique_ptr<ComparePhaseRunner> instance;
    return instance;
}

std::unique_ptr<ChartPhaseRunner>& runner() {
    static std::unique_ptr<ChartPhaseRunner> instance;
    return instance;
}

void start_application() {
    static int argc = 1;
    static char name[] = "log_bench";
    static char* argv[] = {name, nullptr};
    if (!application()) {
        if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        application() = std::make_unique<QApplication>(argc, argv);
    }
}

void start_chart(BenchContext& context) {
    start_application();
    runner() = std::make_unique<ChartPhaseRunner>(context.table, context.positions);
    context.cleanups.push_back([] {
        runner().reset();
        application().reset();
    });
}

Phase chart_phase(const char* name, void (ChartPhaseRunner::*step)()) {
    return {name, {}, [step](BenchContext&) { (runner().get()->*step)(); }};
}

const PhaseRegistrar chart_phases{[](PhaseList& phases) {
    Phase positions = chart_phase("positions", &ChartPhaseRunner::positions);
    positions.prepare = start_chart;
    phases.push_back(std::move(positions));
    phases.push_back(chart_phase("chart_build", &ChartPhaseRunner::build));
    phases.push_back(chart_phase("chart_first_paint", &ChartPhaseRunner::build_and_paint));
    phases.push_back(chart_phase("chart_repaint", &ChartPhaseRunner::zoom_and_repaint));
    phases.push_back(chart_phase("restyle_ma10", &ChartPhaseRunner::restyle_ma10));
    // The charge panel: switched on and painted (off again, untimed, before each
    // run), then repaints with three panels; what its index keeps goes to stderr.
    Phase charge = chart_phase("charge_panel", &ChartPhaseRunner::charge_panel);
    charge.prepare = [](BenchContext& context) {
        const std::size_t bytes = runner()->charge_memory_bytes();
        std::fprintf(stderr, "charge index %zu KiB, %.4fx the file\n", bytes / 1024,
                     static_cast<double>(bytes) / static_cast<double>(std::max<std::uint64_t>(context.bytes, 1)));
    };
    charge.before_each = [](BenchContext&) { runner()->charge_off(); };
    phases.push_back(std::move(charge));
    phases.push_back(chart_phase("chart_repaint_charge", &ChartPhaseRunner::repaint_three_panels));
    phases.push_back(chart_phase("marker_move", &ChartPhaseRunner::marker_move));
    // Each repetition starts in rows, switched back untimed.
    Phase axis_time = chart_phase("axis_time", &ChartPhaseRunner::axis_time);
    axis_time.before_each = [](BenchContext&) { runner()->axis_rows(); };
    phases.push_back(std::move(axis_time));
    // One numeric column besides the design's (voltage_V too) read, indexed and
    // shown as a panel, each repetition the next one in turn from no panel
    // (untimed); then pans and zooms with all of them and the power shown.
    // Nothing to time in a log without such columns.
    Phase panel_show = chart_phase("panel_show", &ChartPhaseRunner::panel_show);
    panel_show.before_each = [](BenchContext&) { runner()->panels_off(); };
    phases.push_back(std::move(panel_show));
    phases.push_back(chart_phase("chart_repaint_panels", &ChartPhaseRunner::repaint_panels));
    // A window that loaded the log (a second time, untimed) follows it: 1000 rows appended, read and painted.
    phases.push_back({"follow_append_1000",
                      [](BenchContext& context) {
                          runner().reset();  // its chart goes: one figure at a time, as in the window
                          context.table = LogTable();  // and its log: the window reads and holds its own
                          context.positions.reset();
                          // What the allocator kept of them goes back to the system, so that the
                          // phase's peak is the window's own and not whichever heap it lands in.
                          ::malloc_trim(0);
                          follow_runner() = std::make_unique<FollowPhaseRunner>(context.path);
                          context.cleanups.push_back([] { follow_runner().reset(); });
                      },
                      [](BenchContext&) { follow_runner()->append_and_show(1000); }});
    // Pans and zooms while a logger appends 10 rows every 10 ms and the window
    // follows: before each repaint the window runs its events for 100 ms, the
    // follower's reads and updates among them. `--reps 600` makes it a minute.
    phases.push_back({"follow_writer_repaint",
                      [](BenchContext&) { follow_runner()->start_writer(10, std::chrono::milliseconds(10)); },
                      [](BenchContext&) { follow_runner()->zoom_and_repaint(); },
                      [](BenchContext&) { follow_runner()->run_events_for(std::chrono::milliseconds(100)); }});
    // On request: eight readings of the log compared on one chart, panned and zoomed.
    phases.push_back({.name = "compare_repaint",
                      .prepare =
                          [](BenchContext& context) {
                              runner().reset();
                              follow_runner().reset();
                              context.table = LogTable();
                              ::malloc_trim(0);
                              start_application();
                              compare_runner() = std::make_unique<ComparePhaseRunner>(context.path, 8);
                              context.cleanups.push_back([] { compare_runner().reset(); });
                          },
                      .run = [](BenchContext&) { compare_runner()->pan_zoom_and_repaint(); },
                      .on_request = true});
},
    // A window that loaded the log, then a small one: what the log left resident.
    Figure{"rss_after_small_load_mb", [](BenchContext& context) {
               start_application();
               return resident_left_by_log_mb(context.path);
           }}};

}  // namespace
}  // namespace logview::bench
