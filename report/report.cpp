#include "report.h"

#include "batch.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "log/text/analysis_report.h"
#include "log/read/load_checks.h"
#include "log/analysis/log_analysis.h"
#include "log/util/load_failure.h"
#include "log/read/log_reader.h"
#include "log/stats/log_statistics.h"
#include "log/util/resource_failure.h"
#include "log/util/russian_plural.h"
#include "log/util/system_reason.h"
#include "plan_options.h"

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
    std::optional<double> capacity;  // nominal, in А·ч: the cycles' rates against it
    PlanChoice columns;  // parts of a column plan set on the command line
    LoadNotes* notes = nullptr;  // in a batch: how the load went
    bool skip_bad_rows = false;  // rows whose fault is their own are skipped, each told on stderr
};

// "пропущена строка N: <причина>" on `err` for each row skipped.
void tell_skipped(const SkipBadRows& bad, std::ostream& err) {
    for (const SkippedRow& row : bad.skipped) err << "пропущена строка " << row.line << ": " << row.reason << '\n';
}

// The rows skipped as JSON: [{"line": N, "reason": "..."}, ...].
std::string skipped_json(const SkipBadRows& bad) {
    std::string json = "[";
    for (const SkippedRow& row : bad.skipped) {
        if (json.size() > 1) json += ',';
        json += "{\"line\":" + std::to_string(row.line) + ",\"reason\":" + json_string(row.reason) + "}";
    }
    return json + "]";
}

// The analysis of a table, its cycles rated against the capacity asked for.
LogAnalysis analysed(const LogTable& table, const Request& request) {
    LogAnalysis analysis = analyse_log(table);
    rate_cycles(analysis.cycles, request.capacity);
    return analysis;
}

// A log that passed the load workflow's checks, or the exit code of why not.
struct Loaded {
    std::optional<LogTable> table;
    int exit_code = exit_ok;
    std::optional<std::string> columns_json;  // the plan that read a tester's log
    std::optional<std::string> skipped_json;  // the rows skipped, when asked to skip them
};

// The window's checks of a log read: what it would show in a box is written
// to `out`; the exit code, exit_ok when the log can be analysed.
int check_loaded(const LogTable& columns, std::size_t rows, std::ostream& out) {
    if (const std::vector<std::string> missing = missing_columns(columns); !missing.empty()) {
        out << missing_columns_message(missing) << '\n';
        return exit_not_analysable;
    }
    if (rows == 0) {
        out << empty_log_message << '\n';
        return exit_not_analysable;
    }
    return exit_ok;
}

// What the checks found, for a batch.
void note_checks(const LogTable& columns, std::size_t rows, LoadNotes& notes) {
    notes.missing = missing_columns(columns);
    notes.empty = notes.missing.empty() && rows == 0;
}

// Reads the log and checks it as the window does, writing what the window
// would show in a box: the load failure to `err`, the warnings to `out`.
Loaded load_checked(const Request& request, std::ostream& out, std::ostream& err) {
    Loaded loaded;
    try {
        LogTable table;
        if (std::optional<PlannedLog> planned = read_through_plan(request.file, request.columns, err)) {
            table = std::move(planned->table);
            loaded.columns_json = plan_json(planned->plan, planned->rows_left_out);
        } else if (request.skip_bad_rows) {
            SkipBadRows bad;
            RowPlaces places;
            table = read_log(request.file, {}, places, bad);
            tell_skipped(bad, err);
            loaded.skipped_json = skipped_json(bad);
        } else {
            table = read_log(request.file, {});
        }
        loaded.exit_code = check_loaded(table, table.row_count(), out);
        if (request.notes) note_checks(table, table.row_count(), *request.notes);
        if (loaded.exit_code == exit_ok) loaded.table = std::move(table);
    } catch (const LoadFailure& failure) {
        err << load_failure_text(failure) << '\n';
        loaded.exit_code = exit_load_failure;
        if (request.notes) request.notes->failure = failure;
    }
    if (loaded.table && request.notes && request.notes->loaded) request.notes->loaded(*loaded.table);
    return loaded;
}

// --summary FILE: the side panel's fifteen lines. They need the numbers
// only, summed as the rows come in the order the window sums them: no rows
// are kept.
int summary(const Request& request, std::ostream& out, std::ostream& err) {
    StatisticsAccumulator sums;
    try {
        // A tester's log is read whole through its plan.
        if (const std::optional<PlannedLog> planned = read_through_plan(request.file, request.columns, err)) {
            const LogTable& table = planned->table;
            if (const int checked = check_loaded(table, table.row_count(), out); checked != exit_ok) return checked;
            out << join_lines(format_statistics(compute_statistics(table))) << '\n';
            return exit_ok;
        }
        const RowsSink add = [&](const LogTable& rows, std::size_t first, std::size_t log_row) {
            if (log_row == 0) sums = StatisticsAccumulator();
            sums.add_rows(rows, first, rows.row_count());
        };
        SkipBadRows bad;
        const StreamedLog log = request.skip_bad_rows ? stream_log_numbers(request.file, add, bad)
                                                      : stream_log_numbers(request.file, add);
        tell_skipped(bad, err);
        if (request.notes) note_checks(log.columns, log.rows, *request.notes);
        if (const int checked = check_loaded(log.columns, log.rows, out); checked != exit_ok) return checked;
    } catch (const LoadFailure& failure) {
        err << load_failure_text(failure) << '\n';
        if (request.notes) request.notes->failure = failure;
        return exit_load_failure;
    }
    out << join_lines(format_statistics(sums.result().statistics)) << '\n';
    return exit_ok;
}

// FILE: the summary, the phases, the cycles and the quality report, as Russian text.
int full_report(const Request& request, std::ostream& out, std::ostream& err) {
    const Loaded loaded = load_checked(request, out, err);
    if (!loaded.table) return loaded.exit_code;
    const LogTable& table = *loaded.table;
    for (const std::string& line :
         report_lines(compute_statistics(table), analysed(table, request), compute_energy(table, 0, table.row_count())))
        out << line << '\n';
    return exit_ok;
}

// --json [--rows A:B] FILE: the same as one JSON object, with the figures of rows A..B when asked.
int json_report(const Request& request, std::ostream& out, std::ostream& err) {
    const Loaded loaded = load_checked(request, out, err);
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
            err << "Строки " << rows.first << ":" << rows.last << " вне журнала " << quoted_path(request.file.string())
                << ": в нём " << count_of(table.row_count(), rows_noun) << " с номерами от 0 до "
                << table.row_count() - 1 << "\n";
            return exit_load_failure;
        }
        range = compute_range_statistics(table, rows.first, rows.last + 1);
    }
    std::string json = report_json(compute_statistics(table), analysed(table, request), range,
                                   compute_energy(table, 0, table.row_count()));
    if (loaded.columns_json && json.ends_with('}')) json.insert(json.size() - 1, ",\"columns\":" + *loaded.columns_json);
    if (loaded.skipped_json && json.ends_with('}'))
        json.insert(json.size() - 1, ",\"skipped_rows\":" + *loaded.skipped_json);
    out << json << '\n';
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

// The README's "Command-line report" lists the same options and exit codes.
constexpr std::string_view usage_text =
    "Использование: tavrel-report [--capacity АЧ] [--skip-bad-rows] [--] ФАЙЛ...\n"
    "               tavrel-report --summary [--skip-bad-rows] [--] ФАЙЛ...\n"
    "               tavrel-report --json [--rows A:B] [--capacity АЧ] [--skip-bad-rows] [--] ФАЙЛ...\n"
    "               tavrel-report --table summary|cycles [--capacity АЧ] [--] ФАЙЛ...\n"
    "               tavrel-report --help\n"
    "  ФАЙЛ       сводка, фазы заряда и разряда, циклы и качество записи журнала;\n"
    "             несколько файлов и папок (в папке — её файлы .csv, .txt, .tsv, .mpt\n"
    "             и с тремя цифрами в конце имени) читаются параллельно, каждый под своим именем\n"
    "  --summary  строки панели статистики\n"
    "  --json     всё это одним объектом JSON; --rows A:B добавляет показатели строк\n"
    "             с A по B (нумерация с 0, обе включены; только для одного файла);\n"
    "             для нескольких файлов — строка JSON на файл (JSON Lines)\n"
    "  --table summary  одна таблица CSV: строка на журнал (сводка и качество)\n"
    "  --table cycles   одна таблица CSV: строка на цикл\n"
    "  --capacity АЧ  номинальная ёмкость в А·ч: эквивалентные полные циклы и C циклов\n"
    "  --skip-bad-rows  пропустить строки с лишними полями или текстом после кавычки\n"
    "             (не больше 1 % строк), каждую назвав в stderr\n"
    "  --help     эта справка\n"
    "  --         конец параметров: следующий аргумент — имя файла, даже если начинается с -\n"
    "Коды выхода:\n"
    "  0   готово\n"
    "  1   журнал не загружается, строки вне журнала или результат не удалось записать\n"
    "      (причина в stderr)\n"
    "  2   в журнале нет нужных столбцов или нет строк (предупреждение в stdout)\n"
    "  3   внутренний сбой программы (описание в stderr)\n"
    "  64  неверные аргументы (эта справка в stderr)\n"
    "  для нескольких файлов — 0, если записаны отчёты всех, иначе наибольший из их кодов\n";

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

// A positive number of А·ч, or nothing.
std::optional<double> parse_capacity(std::string_view text) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !(value > 0.0) ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

// What the command line asks for: help, a request, or nothing that makes sense.
struct Parsed {
    bool help = false;
    const Mode* mode = nullptr;
    Request request;
    // Several files, a folder or a table: the files given and how the batch writes them.
    std::optional<BatchFormat> batch;
    std::vector<std::filesystem::path> files;
};

// "summary" or "cycles" after --table.
std::optional<BatchFormat> parse_table(std::string_view text) {
    if (text == "summary") return BatchFormat::summary_table;
    if (text == "cycles") return BatchFormat::cycles_table;
    return std::nullopt;
}

// The mode and the request, or nullopt when the arguments make no sense.
std::optional<Parsed> parse_request(std::span<const std::string_view> arguments) {
    const Mode* mode = nullptr;
    std::vector<std::filesystem::path> files;
    std::optional<RowSpan> rows;
    std::optional<double> capacity;
    PlanChoice columns;
    std::optional<BatchFormat> table;
    bool skip_bad_rows = false;
    bool options_ended = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (options_ended || !argument.starts_with("--")) {
            files.emplace_back(argument);
        } else if (argument == "--") {
            options_ended = true;
        } else if (argument == "--help") {
            Parsed help;
            help.help = true;
            return help;
        } else if (argument == "--rows") {
            if (rows || i + 1 == arguments.size()) return std::nullopt;
            rows = parse_rows(arguments[++i]);
            if (!rows) return std::nullopt;
        } else if (argument == "--table") {
            if (table || i + 1 == arguments.size()) return std::nullopt;
            table = parse_table(arguments[++i]);
            if (!table) return std::nullopt;
        } else if (argument == "--skip-bad-rows") {
            if (skip_bad_rows) return std::nullopt;
            skip_bad_rows = true;
        } else if (argument == "--capacity") {
            if (capacity || i + 1 == arguments.size()) return std::nullopt;
            capacity = parse_capacity(arguments[++i]);
            if (!capacity) return std::nullopt;
        } else if (const std::optional<bool> taken = take_plan_option(arguments, i, columns)) {
            if (!*taken) return std::nullopt;
        } else if (argument.starts_with("--")) {
            if (mode) return std::nullopt;
            for (const Mode& candidate : modes)
                if (candidate.option == argument) mode = &candidate;
            if (!mode) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    if (files.empty() || (table && mode)) return std::nullopt;
    if (!mode) mode = &default_mode;
    // Only the JSON report takes a span of rows; the summary has no cycles to rate.
    if ((rows && mode->run != json_report) || (capacity && mode->run == summary)) return std::nullopt;
    Parsed parsed;
    parsed.mode = mode;
    parsed.request = Request{files.front(), rows, capacity, std::move(columns)};
    parsed.request.skip_bad_rows = skip_bad_rows;
    // One file (not a folder) is reported exactly as it always was.
    std::error_code error;
    if (table || files.size() > 1 || std::filesystem::is_directory(files.front(), error)) {
        if (rows) return std::nullopt;  // a span of rows is one log's
        parsed.batch = table ? *table : mode->run == json_report ? BatchFormat::json_lines : BatchFormat::text;
        parsed.files = std::move(files);
    }
    return parsed;
}

// Runs the mode; memory or a thread refused after the log was read (the
// statistics, the analysis, the output's text) is a MemoryError too.
int run_mode(const Parsed& parsed, std::ostream& out, std::ostream& err) {
    try {
        return parsed.mode->run(parsed.request, out, err);
    } catch (const std::exception& fault) {
        if (is_out_of_resources(fault)) {
            err << load_failure_text(LoadFailure::in_file(FailureKind::memory, parsed.request.file.string(), 0,
                                                          "не хватает памяти, чтобы обработать журнал"))
                << '\n';
            return exit_load_failure;
        }
        err << "tavrel-report: внутренний сбой: " << fault.what() << '\n';
        return exit_fault;
    }
}

}  // namespace

int run(std::span<const std::string_view> arguments, std::ostream& out, std::ostream& err, const RunOptions& options) {
    const auto parsed = parse_request(arguments);
    if (!parsed) {
        err << usage_text << plan_usage_text;
        return exit_usage;
    }
    if (parsed->help) {
        out << usage_text << plan_usage_text;
        return finish_output(exit_ok, out, err);
    }
    if (parsed->batch) {
        BatchRequest batch;
        batch.paths = parsed->files;
        batch.format = *parsed->batch;
        batch.capacity = parsed->request.capacity;
        batch.report_file = [&](const std::filesystem::path& file, std::ostream& file_out, std::ostream& file_err,
                                LoadNotes& notes) {
            Parsed one = *parsed;
            one.request.file = file;
            one.request.notes = &notes;
            return run_mode(one, file_out, file_err);
        };
        batch.load_file = [&](const std::filesystem::path& file, std::ostream& file_err, LoadNotes& notes) {
            Request one = parsed->request;
            one.file = file;
            one.notes = &notes;
            std::ostringstream warnings;  // the batch words the checks' findings itself
            return load_checked(one, warnings, file_err).exit_code;
        };
        if (options.err_is_terminal) batch.progress = &err;
        batch.files_at_once = options.files_at_once;
        return finish_output(run_batch(batch, out, err), out, err);
    }
    return finish_output(run_mode(*parsed, out, err), out, err);
}

int finish_output(int code, std::ostream& out, std::ostream& err) {
    // A write that failed left the stream failed; the flush fails the same way.
    if (out.flush()) return code;
    err << "tavrel-report: не удалось записать результат\n";
    return exit_output_failure;
}

int write_standard_output(int code, std::string_view text, std::ostream& err) {
    // The reason is the errno of the first call that failed, taken at once.
    bool failed = false;
    int error = 0;
    const auto check = [&](bool done) {
        if (!done && !failed) {
            failed = true;
            error = errno;
        }
    };
    errno = 0;
    check(std::fwrite(text.data(), 1, text.size(), stdout) == text.size());
    errno = 0;
    check(std::fflush(stdout) == 0);
    errno = 0;
    check(std::fclose(stdout) == 0);
    if (!failed) return code;
    err << "tavrel-report: не удалось записать результат" << (error != 0 ? ": " + system_reason(error) : "") << '\n';
    return exit_output_failure;
}

}  // namespace logview::report
