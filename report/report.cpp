#include "report.h"

#include <charconv>
#include <exception>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "log/analysis_report.h"
#include "log/load_checks.h"
#include "log/log_analysis.h"
#include "log/load_failure.h"
#include "log/log_reader.h"
#include "log/log_statistics.h"

namespace logview::report {
namespace {

// Rows A..B of a log, both included, numbered from 0.
struct RowSpan {
    std::size_t first = 0;
    std::size_t last = 0;
};

// What the command line asks for: one mode, the log it reads, and for --json a span of rows.
struct Request {
    std::filesystem::path file;
    std::optional<RowSpan> rows;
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

// FILE: the summary, the phases, the cycles and the quality report, as Russian text.
int full_report(const Request& request, std::ostream& out, std::ostream& err) {
    const Loaded loaded = load_checked(request.file, out, err);
    if (!loaded.table) return loaded.exit_code;
    for (const std::string& line : report_lines(compute_statistics(*loaded.table), analyse_log(*loaded.table)))
        out << line << '\n';
    return exit_ok;
}

// --json [--rows A:B] FILE: the same as one JSON object, with the figures of rows A..B when asked.
int json_report(const Request& request, std::ostream& out, std::ostream& err) {
    const Loaded loaded = load_checked(request.file, out, err);
    if (!loaded.table) return loaded.exit_code;
    const LogTable& table = *loaded.table;
    std::optional<RangeStatistics> range;
    if (request.rows) {
        const RowSpan rows = *request.rows;
        if (rows.first > rows.last) {
            err << "Строки " << rows.first << ":" << rows.last << ": первая строка больше последней\n";
            return exit_load_failure;
        }
        if (rows.last >= table.row_count()) {
            err << "Строки " << rows.first << ":" << rows.last << " вне журнала '" << request.file.string()
                << "': в нём " << table.row_count() << " строк с номерами от 0 до " << table.row_count() - 1 << "\n";
            return exit_load_failure;
        }
        range = compute_range_statistics(table, rows.first, rows.last + 1);
    }
    out << report_json(compute_statistics(table), analyse_log(table), range) << '\n';
    return exit_ok;
}

struct Mode {
    std::string_view option;
    int (*run)(const Request&, std::ostream&, std::ostream&);
};

// One row per mode; a mode with options of its own parses them in parse_request.
constexpr Mode modes[] = {
    {"--summary", summary},
    {"--json", json_report},
};
constexpr Mode default_mode{"", full_report};

constexpr std::string_view usage_text =
    "usage: tavrel-report FILE\n"
    "       tavrel-report --summary FILE\n"
    "       tavrel-report --json [--rows A:B] FILE\n"
    "  FILE       the summary, the charge and discharge phases, the cycles and the log's quality\n"
    "  --summary  the statistics panel's lines for FILE\n"
    "  --json     all of it as one JSON object; --rows A:B adds the figures of rows A to B\n"
    "             (numbered from 0, both included)\n"
    "Exit codes: 0 done; 2 missing columns or an empty log (the warning on stdout);\n"
    "1 the log cannot be loaded or the rows lie outside it (the reason on stderr).\n";

// "A:B" with two whole numbers, or nothing.
std::optional<RowSpan> parse_rows(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto number = [](std::string_view digits) -> std::optional<std::size_t> {
        std::size_t value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
        return value;
    };
    const auto first = number(text.substr(0, colon));
    const auto last = number(text.substr(colon + 1));
    if (!first || !last) return std::nullopt;
    return RowSpan{*first, *last};
}

// The mode and the request, or nullopt when the arguments make no sense.
std::optional<std::pair<const Mode*, Request>> parse_request(std::span<const std::string_view> arguments) {
    const Mode* mode = nullptr;
    std::optional<std::filesystem::path> file;
    std::optional<RowSpan> rows;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == "--rows") {
            if (rows || i + 1 == arguments.size()) return std::nullopt;
            rows = parse_rows(arguments[++i]);
            if (!rows) return std::nullopt;
        } else if (argument.starts_with("--")) {
            if (mode) return std::nullopt;
            for (const Mode& candidate : modes)
                if (candidate.option == argument) mode = &candidate;
            if (!mode) return std::nullopt;
        } else if (!file) {
            file = std::filesystem::path(argument);
        } else {
            return std::nullopt;
        }
    }
    if (!mode) mode = &default_mode;
    // Only the JSON report takes a span of rows.
    if (!file || (rows && mode->run != json_report)) return std::nullopt;
    return std::pair{mode, Request{*file, rows}};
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
