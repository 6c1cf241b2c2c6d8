#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "log/index/time_positions.h"
#include "log/table/log_table.h"

namespace logview::bench {

// What the phases of one log_bench run share: the file, and what earlier phases made of it.
struct BenchContext {
    std::filesystem::path path;
    std::uint64_t bytes = 0;
    LogTable table;               // set by the "parse" phase; released before the window's phases
    std::size_t rows = 0;         // the rows "parse" read
    // The rows' time positions, found by "stats" beside the summary as a load
    // finds them; the chart phases draw by them.
    std::shared_ptr<const TimePositions> positions;
    // Run last to first when the phases are done, before the context goes:
    // for what a phase made that must not outlive the run (widgets, say).
    std::vector<std::function<void()>> cleanups;
};

// One timed step. `prepare` runs once, untimed, before the repetitions (may be
// empty); `run` runs once per repetition and is what the figures measure.
struct Phase {
    std::string name;  // also the key in --json output
    std::function<void(BenchContext&)> prepare;
    std::function<void(BenchContext&)> run;
    std::function<void(BenchContext&)> before_each = {};  // untimed, before every repetition (may be empty)
    bool on_request = false;  // runs only when log_bench is given --with and its name (it needs far more memory)
};

using PhaseList = std::vector<Phase>;

// A figure measured once, before the phases, untimed (memory, say): its name
// is a key of the --json line beside rows and bytes.
struct Figure {
    std::string name;
    std::function<double(BenchContext&)> measure;
};

// Phases that other files add after the data-core ones, in the order they register.
PhaseList& extra_phases();
// Figures that other files add, in the order they register.
std::vector<Figure>& extra_figures();

// A file compiled into log_bench adds its phases with one static object:
//   static const logview::bench::PhaseRegistrar chart{[](logview::bench::PhaseList& phases) { ... }};
struct PhaseRegistrar {
    explicit PhaseRegistrar(const std::function<void(PhaseList&)>& add) { add(extra_phases()); }
    PhaseRegistrar(const std::function<void(PhaseList&)>& add, Figure figure) : PhaseRegistrar(add) {
        extra_figures().push_back(std::move(figure));
    }
};

}  // namespace logview::bench
