// Times the chart phases (see chart_phases.h) on a log file, rendered on the
// offscreen platform unless QT_QPA_PLATFORM names another.
#include <QApplication>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "chart_phases.h"
#include "log/util/load_failure.h"
#include "log/read/log_reader.h"

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so this has to run before
    // that; a value already in the environment is kept.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int repetitions = 5;
    auto clock = logview::bench::PhaseClock::wall;
    const char* file = nullptr;
    bool valid = true;
    for (int i = 1; i < argc && valid; ++i) {
        const std::string_view arg = argv[i];
        // With `--reps` as the last argument there is no value to take, so it matches no branch
        // below either and ends as invalid.
        if (arg == "--reps" && i + 1 < argc) {
            const std::string_view value = argv[++i];
            // Zero and negative counts parse but are refused, because median_ms needs at least one
            // time to pick from.
            valid = std::from_chars(value.data(), value.data() + value.size(), repetitions).ec == std::errc() &&
                    repetitions >= 1;
        } else if (arg == "--cpu") {
            clock = logview::bench::PhaseClock::process_cpu;
        } else if (!file && !arg.starts_with("--")) {
            file = argv[i];
        } else {
            // An unknown option or a second file name lands here, and the loop condition then
            // stops the parsing.
            valid = false;
        }
    }
    if (!valid || !file) {
        std::fputs("usage: chart_bench [--reps N] [--cpu] FILE\nPrints the median ms of each chart phase over N runs "
                   "(default 5), on the wall clock or with --cpu in CPU time of the process.\n",
                   stderr);
        return 64;
    }
    // Needed before any chart work, as the phases create widgets; the usage text above is printed
    // without it.
    QApplication application(argc, argv);
    try {
        const logview::LogTable table = logview::read_log(file, {});
        std::printf("rows %zu\n", table.row_count());
        const char* clock_name = clock == logview::bench::PhaseClock::wall ? "wall" : "cpu";
        for (const auto& [name, ms] : logview::bench::measure_chart_phases(table, repetitions, clock))
            std::printf("%-18s median %.1f ms (%s)\n", name.c_str(), ms, clock_name);
    } catch (const logview::LoadFailure& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}
