#include "report.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "log/load_checks.h"
#include "log/load_failure.h"
#include "log/log_reader.h"
#include "log/log_statistics.h"

namespace logview::report {
namespace {

// What the command line asks for: one mode and the log it reads.
struct Request {
    std::filesystem::path file;
};

// A log that passed the load workflow's checks, or the exit code of why not.
struct Loaded {
    std::optional<LogTable> table;
    int exit_code = exit_ok;
};

// Reads the log and checks it as the window does, writing what the window
// would show in a box: the load failure to `err`, the warnings to `out`.
Loaded load_checked(const std::filesystem::path& file, std::ostream& out, std::ostream& err) {
    Loaded loaded;
    try {
        LogTable table = read_log(file, {});
        if (const std::vector<std::string> missing = missing_columns(table); !missing.empty()) {
            out << missing_columns_message(missing) << '\n';
            loaded.exit_code = exit_not_analysable;
        } else if (table.row_count() == 0) {
            out << empty_log_message << '\n';
            loaded.exit_code = exit_not_analysable;
        } else {
            loaded.table = std::move(table);
        }
    } catch (const LoadFailure& failure) {
        err << load_failure_text(failure) << '\n';
        loaded.exit_code = exit_load_failure;
    }
    return loaded;
}

// --summary FILE: the side panel's fifteen lines.
int summary(const Request& request, std::ostream& out, std::ostream& err) {
    const Loaded loaded = load_checked(request.file, out, err);
    if (!loaded.table) return loaded.exit_code;
    out << join_lines(format_statistics(compute_statistics(*loaded.table))) << '\n';
    return exit_ok;
}

struct Mode {
    std::string_view option;
    int (*run)(const Request&, std::ostream&, std::ostream&);
};

// One row per mode; a mode with options of its own parses them in parse_request.
constexpr Mode modes[] = {
    {"--summary", summary},
};

constexpr std::string_view usage_text =
    "usage: tavrel-report --summary FILE\n"
    "  --summary  the statistics panel's lines for FILE (exit 0); the warning for missing\n"
    "             columns or an empty log (exit 2); the load failure on stderr (exit 1)\n";

// The mode and the request, or nullopt when the arguments make no sense.
std::optional<std::pair<const Mode*, Request>> parse_request(std::span<const std::string_view> arguments) {
    const Mode* mode = nullptr;
    std::optional<Request> request;
    for (const std::string_view argument : arguments) {
        if (argument.starts_with("--")) {
            if (mode) return std::nullopt;
            for (const Mode& candidate : modes)
                if (candidate.option == argument) mode = &candidate;
            if (!mode) return std::nullopt;
        } else if (!request) {
            request = Request{std::filesystem::path(argument)};
        } else {
            return std::nullopt;
        }
    }
    if (!mode || !request) return std::nullopt;
    return std::pair{mode, *request};
}

}  // namespace

int run(std::span<const std::string_view> arguments, std::ostream& out, std::ostream& err) {
    const auto parsed = parse_request(arguments);
    if (!parsed) {
        err << usage_text;
        return exit_usage;
    }
    try {
        return parsed->first->run(parsed->second, out, err);
    } catch (const std::exception& fault) {
        err << "tavrel-report: " << fault.what() << '\n';
        return exit_fault;
    }
}

}  // namespace logview::report
