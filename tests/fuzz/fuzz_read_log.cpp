// libFuzzer target: any bytes as a log file through the reader, and whatever it
// returns through the statistics, the summary text and the smoothing.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "log/load_checks.h"
#include "log/log_reader.h"
#include "log/log_statistics.h"
#include "log/smoothing.h"

namespace {

const std::filesystem::path& scratch_file() {
    static const std::filesystem::path path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::filesystem::path(dir ? dir : "/tmp") / ("fuzz-read-log-" + std::to_string(::getpid()) + ".csv");
    }();
    return path;
}

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(scratch_file(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    double last_percent = 0.0;
    const logview::ProgressSink sink = [&](double percent) {
        check(std::isfinite(percent) && percent > 0.0 && percent <= 100.0, "progress within (0, 100]");
        check(percent >= last_percent, "progress never goes back");
        last_percent = percent;
    };
    try {
        const logview::LogTable table = logview::read_log(scratch_file(), sink);
        check(table.current_A().size() == table.row_count(), "current has a value per row");
        check(table.temperature_C().size() == table.row_count(), "temperature has a value per row");
        for (const std::string& name : table.column_names()) {
            if (const auto* text = table.text(name)) check(text->size() == table.row_count(), "text column length");
            else check(table.numeric(name).size() == table.row_count(), "numeric column length");
        }
        logview::missing_columns(table);
        if (table.row_count() > 0) {
            const auto lines = logview::format_statistics(logview::compute_statistics(table));
            check(lines.size() == 15, "fifteen summary lines");
            const auto current = logview::current_series(table);
            for (int w : {5, 10}) {
                const auto smoothed = logview::smooth_current(current, w);
                check(smoothed.size() == current.size(), "smoothing keeps the length");
            }
        }
    } catch (const logview::LoadFailure& failure) {
        check(!failure.kind().empty() && !failure.message().empty(), "a failure says what and why");
    }
    return 0;
}
