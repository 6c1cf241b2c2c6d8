// Times the data core's phases on a log file. Figures are medians over the
// repetitions; see usage() below. (What the window would show for a log:
// tavrel-report --summary.)
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <vector>

#include "bench_phases.h"
#include "log/read/load_checks.h"
#include "log/util/allocator_arenas.h"
#include "log/util/load_failure.h"
#include "log/analysis/log_analysis.h"
#include "log/plan/column_plan.h"
#include "log/read/log_reader.h"
#include "log/stats/log_statistics.h"
#include "log/text/summary_text.h"
#include "log/index/range_index.h"
#include "log/index/time_positions.h"
#include "log/util/shared_tasks.h"
#include "log/table/smoothing.h"
#include "log/index/stretch_sums.h"

namespace logview::bench {

// Runs a list of phases one after another over a single BenchContext and reports the time and peak
// memory of each. The context is how phases hand on their work: parse leaves the table and row
// count in it, stats the time positions, and later phases read them, so the order of the list
// matters. Other translation units add phases and figures through two registries, whose
// function-local statics are built at first use and so are ready for registrars that run before
// main. main() turns the arguments into one call of benchmark(), which takes the figures, then the
// phases, then runs the cleanups.
PhaseList& extra_phases() {
    static PhaseList phases;
    return phases;
}

std::vector<Figure>& extra_figures() {
    static std::vector<Figure> figures;
    return figures;
}

namespace {

volatile double sink_value = 0.0;  // keeps results alive so no phase is optimised away

// Holds the index between the untimed prepare step that builds it and the timed runs that query
// it; a cleanup empties it before benchmark() returns.
std::unique_ptr<StatisticsIndex>& range_index() {
    static std::unique_ptr<StatisticsIndex> index;
    return index;
}

// The fields in order are the name, a step run once before the phase, and the timed step. "parse"
// has to stay ahead of everything that reads c.table.
PhaseList core_phases() {
    return {
        {"count", {}, [](BenchContext& c) { sink_value = static_cast<double>(count_data_lines(c.path)); }},
        {"parse", {},
         [](BenchContext& c) {
             c.table = LogTable();  // free the previous read first: the peak is one table
             const ProgressSink sink = [](double percent) { sink_value = percent; };
             // Local to the run, so filling it and freeing it both count in the parse time.
             RowPlaces places;
             // A tester's layout (log_gen --cycler) is read through its column plan, as the window reads it.
             if (const PlanSearch plan = find_column_plan(c.path); plan.outcome == PlanSearch::Outcome::planned)
                 c.table = read_log_by_plan(c.path, plan.plan, sink).table;
             else  // with the rows' places, which the window keeps for saving rows back
                 c.table = read_log(c.path, sink, places);
             c.rows = c.table.row_count();
         }},
        // As a load does it: the summary and, at once, the rows' time positions.
        {"stats", {},
         [](BenchContext& c) {
             c.positions.reset();  // the previous repetition's first: the peak holds one
             std::shared_ptr<const TimePositions> positions;
             run_both(
                 true,
                 [&] {
                     sink_value = static_cast<double>(join_lines(format_statistics(compute_statistics(c.table))).size());
                 },
                 [&] {
                     if (const TextColumn* elapsed = c.table.text(columns::elapsed_hms))
                         positions = std::make_shared<const TimePositions>(compute_time_positions(*elapsed));
                 });
             // Handed to the context only after run_both() returns; it stays null when the table
             // gives no elapsed column.
             c.positions = std::move(positions);
         }},
        {"analysis", {}, [](BenchContext& c) { sink_value = static_cast<double>(analyse_log(c.table).phases.size()); }},
        {"smooth_ma10", {},
         [](BenchContext& c) {
             sink_value = smooth_current(c.table.current_A(), window_size(SmoothingMode::MA10)).back();
         }},
        // The statistics of 1000 row ranges of random places and lengths from the
        // range index (built untimed): its milliseconds are microseconds a range.
        {"range_stats_x1000",
         [](BenchContext& c) {
             range_index() = std::make_unique<StatisticsIndex>(c.table);
             c.cleanups.push_back([] { range_index().reset(); });
         },
         [](BenchContext& c) {
             // The same seed in each repetition, so all of them query the same 1000 ranges and
             // their times can be compared.
             std::mt19937_64 random(1);
             const std::size_t rows = c.table.row_count();
             // The test on rows keeps an empty log from reaching the modulo by zero below.
             for (int i = 0; i < 1000 && rows > 0; ++i) {
                 const std::size_t first = random() % rows;
                 // At least one row and never past the last: with 10 rows and first 7, random() %
                 // 3 adds 0 to 2, so end lies between 8 and 10.
                 const std::size_t end = first + 1 + random() % (rows - first);
                 sink_value = range_index()->statistics(first, end).duration_s;
             }
         }},
        // What the first range line builds: the range index, and for a log
        // with a voltage the energy's index after it (nothing without one).
        {"range_index", {}, [](BenchContext& c) { sink_value = static_cast<double>(StatisticsIndex(c.table).size()); }},
        {"energy_index", {},
         [](BenchContext& c) {
             if (c.table.has_voltage()) sink_value = static_cast<double>(EnergyIndex(c.table).size());
         }},
    };
}

// std::to_chars ignores the locale, so the decimal sign is a point in the JSON whatever the user's
// settings.
std::string fixed(double value, int decimals) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
    return std::string(text, end);
}

long peak_rss_kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The high-water mark of this process since the last reset_peak_rss(), in KiB (VmHWM).
long current_peak_kb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) {
            // The value follows the six characters of "VmHWM:" after blanks, which std::from_chars
            // would not skip itself; it stops at the blank before the unit.
            long kb = 0;
            const char* p = line.c_str() + 6;
            while (*p == ' ' || *p == '\t') ++p;
            std::from_chars(p, line.c_str() + line.size(), kb);
            return kb;
        }
    // Reached when the status file cannot be read or has no such line.
    return peak_rss_kb();
}

// Writing 5 to clear_refs sets the kernel's high-water mark back to what is resident now, so
// memory still held from earlier phases counts in the next peak. If the file cannot be opened
// nothing is reset, and a peak may then stem from an earlier phase.
void reset_peak_rss() {
    if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

struct Result {
    std::string name;
    double median_ms = 0.0;
    double min_ms = 0.0;
    long peak_kb = 0;
};

// Returns the exit status for a bad command line, distinct from the 1 of a failed run, so callers
// can print and leave in one statement.
int usage() {
    std::fputs("usage: log_bench [--reps N] [--until PHASE] [--with PHASE] [--json] FILE\n"
               "Times each phase N times (default 5) and prints rows, bytes, median and best ms, MB/s of the file\n"
               "and the peak resident memory during the phase; --json prints the medians as one JSON line.\n"
               "--until PHASE stops after that phase, running the ones before it only once (and measures\n"
               "no figures, such as rss_after_small_load_mb, before the phases).\n"
               "--with PHASE adds a phase that runs only on request (compare_repaint: eight readings of\n"
               "the log compared on one chart, which holds eight times its memory).\n",
               stderr);
    return 64;
}

// Despite its name, only is the phase to stop after, not the single one to run; empty means all
// phases with full repetitions. A name that matches no phase runs the whole list once.
int benchmark(const std::filesystem::path& path, int repetitions, bool json, std::string_view only,
              const std::vector<std::string_view>& requested) {
    BenchContext context;
    context.path = path;
    std::error_code error;
    context.bytes = std::filesystem::file_size(path, error);
    PhaseList phases = core_phases();
    // Added after the core phases, in the order they were registered, since they may need the
    // table that "parse" read.
    for (const Phase& phase : extra_phases())
        if (!phase.on_request || std::find(requested.begin(), requested.end(), phase.name) != requested.end())
            phases.push_back(phase);

    // First, while nothing of the log is in memory yet.
    std::string figures;
    for (const Figure& figure : extra_figures()) {
        if (!only.empty()) break;
        const double value = figure.measure(context);
        // Each figure brings its own leading comma, so the JSON line stays well formed with no
        // figures at all.
        figures += ",\"" + figure.name + "\":" + fixed(value, 1);
        if (!json) std::printf("%-18s %s\n", figure.name.c_str(), fixed(value, 1).c_str());
    }

    std::vector<Result> results;
    long overall_peak = 0;
    for (const Phase& phase : phases) {
        // Phases before the chosen one still run once: later phases need what they make.
        const int runs = only.empty() || phase.name == only ? repetitions : 1;
        // Before the reset, so a passing peak while preparing is left out, though what it leaves
        // resident is not.
        if (phase.prepare) phase.prepare(context);
        reset_peak_rss();
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            // Outside the timer but after the reset: its time is not counted, its memory is.
            if (phase.before_each) phase.before_each(context);
            const auto start = std::chrono::steady_clock::now();
            phase.run(context);
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(times.begin(), times.end());
        const long peak = current_peak_kb();
        // Kept by hand, because each reset restarts the kernel's mark and a later reading could
        // miss an earlier, higher peak.
        overall_peak = std::max(overall_peak, peak);
        // With 5 runs the median is times[2], the third fastest; with 4 it is also times[2], the
        // slower of the middle two. At least one run is certain, as main() refuses fewer
        // repetitions.
        results.push_back({phase.name, times[times.size() / 2], times.front(), peak});
        if (!json) {
            const Result& r = results.back();
            // The rate divides the whole file by the median, whatever the phase reads of it:
            // 50,000,000 bytes in 250 ms give 50 / 0.25 = 200 MB/s.
            std::printf("%-18s rows %zu  bytes %llu  median %s ms  best %s ms  %s MB/s  peak RSS %ld KiB\n",
                        r.name.c_str(), context.rows, static_cast<unsigned long long>(context.bytes),
                        fixed(r.median_ms, 2).c_str(), fixed(r.min_ms, 2).c_str(),
                        fixed(static_cast<double>(context.bytes) / 1e6 / (r.median_ms / 1e3), 0).c_str(), r.peak_kb);
            // Shows each phase as it finishes even when the output goes to a pipe, which is
            // otherwise buffered.
            std::fflush(stdout);
        }
        if (!only.empty() && phase.name == only) break;
    }
    // Last registered, first run: the chart phases register the QApplication's removal before that
    // of the later follow and compare runners, whose widgets must go while it still exists.
    for (auto cleanup = context.cleanups.rbegin(); cleanup != context.cleanups.rend(); ++cleanup) (*cleanup)();
    overall_peak = std::max(overall_peak, peak_rss_kb());
    if (json) {
        // The only output on stdout in this mode, so a script can read it as a single line.
        std::string line = "{\"rows\":" + std::to_string(context.rows) +
                           ",\"bytes\":" + std::to_string(context.bytes) +
                           ",\"peak_rss_kb\":" + std::to_string(overall_peak) + figures + ",\"phases_ms\":{";
        for (std::size_t i = 0; i < results.size(); ++i)
            line += (i ? ",\"" : "\"") + results[i].name + "\":" + fixed(results[i].median_ms, 3);
        // The two braces close phases_ms and then the whole object.
        std::printf("%s}}\n", line.c_str());
    } else {
        std::printf("process peak RSS %ld KiB (file %llu KiB)\n", overall_peak,
                    static_cast<unsigned long long>(context.bytes / 1024));
    }
    return 0;
}

}  // namespace
}  // namespace logview::bench

int main(int argc, char** argv) {
    logview::share_allocator_arenas();  // as the window does
    using namespace logview::bench;
    bool json = false;
    int repetitions = 5;
    const char* file = nullptr;
    std::string_view only;
    std::vector<std::string_view> requested;
    // An option that takes a value but comes last fails its i + 1 < argc test and, as it starts
    // with "--", ends in usage(); so does a second file name.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--json") {
            json = true;
        } else if (arg == "--until" && i + 1 < argc) {
            // A view into argv, which outlives the benchmark, so nothing needs copying.
            only = argv[++i];
        } else if (arg == "--with" && i + 1 < argc) {
            requested.push_back(argv[++i]);
        } else if (arg == "--reps" && i + 1 < argc) {
            const std::string_view value = argv[++i];
            if (std::from_chars(value.data(), value.data() + value.size(), repetitions).ec != std::errc() ||
                repetitions < 1)
                return usage();
        } else if (!arg.starts_with("--") && !file) {
            file = argv[i];
        } else {
            return usage();
        }
    }
    if (!file) return usage();
    try {
        return benchmark(file, repetitions, json, only, requested);
    } catch (const logview::LoadFailure& failure) {
        std::fprintf(stderr, "%s\n", logview::load_failure_text(failure).c_str());
        return 1;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "log_bench: %s\n", failure.what());
        return 1;
    }
}
