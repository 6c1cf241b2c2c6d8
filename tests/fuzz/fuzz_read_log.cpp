// libFuzzer target: any bytes as a log file through the reader, and whatever it
// returns through the statistics, the summary text and the smoothing. The same
// bytes also go through the pieces whose faults a file of at most a few
// kilobytes cannot reach on its own:
//  - the streaming CSV parser, fed in small pieces whose sizes the input picks,
//    must see exactly the records it sees when fed everything at once (the
//    reader's buffers are a mebibyte, so a fuzzed file never crosses one);
//  - the number grammar, on every field, against a plain reference parse.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "csv_parser.h"
#include "decimal_number.h"
#include "missing_markers.h"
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

// Within a few units in the last place of `scale` (sums of up to ten values).
bool close(double a, double b, double scale) {
    return std::fabs(a - b) <= 64.0 * std::numeric_limits<double>::epsilon() * scale;
}

// ---- the reader and what uses its table --------------------------------------

void check_statistics(const logview::LogTable& table) {
    const logview::LogStatistics s = logview::compute_statistics(table);
    check(logview::format_statistics(s).size() == 15, "fifteen summary lines");
    check(s.max_pos >= 0.0 && s.min_neg <= 0.0, "extremes on their side of zero");
    check(s.avg_pos >= 0.0 && s.avg_neg <= 0.0, "averages on their side of zero");
    if (std::isfinite(s.max_pos) && std::isfinite(s.avg_pos))
        check(s.avg_pos <= s.max_pos * (1 + 1e-12), "positive average at most the largest");
    if (std::isfinite(s.min_neg) && std::isfinite(s.avg_neg))
        check(s.avg_neg >= s.min_neg * (1 + 1e-12), "negative average at least the smallest");
    check(s.temp_min.has_value() == s.temp_max.has_value() && s.temp_min.has_value() == s.temp_mean.has_value(),
          "temperature figures all or none");
    if (s.temp_min) {
        check(*s.temp_min <= *s.temp_max, "temperature range ordered");
        if (std::isfinite(*s.temp_mean))
            check(*s.temp_mean >= *s.temp_min - 1e-9 * std::fabs(*s.temp_min) &&
                      *s.temp_mean <= *s.temp_max + 1e-9 * std::fabs(*s.temp_max),
                  "mean temperature inside the range");
    }
}

void check_smoothing(std::span<const double> current) {
    double largest = 0.0;
    for (double v : current) {
        check(std::isfinite(v), "the drawn current is finite");
        largest = std::max(largest, std::fabs(v));
    }
    for (int w : {5, 10}) {
        const auto smoothed = logview::smooth_current(current, w);
        check(smoothed.size() == current.size(), "smoothing keeps the length");
        if (largest > 1e300) continue;  // sums may overflow; nothing to compare against
        const std::size_t n = current.size();
        const std::size_t o = static_cast<std::size_t>(w - 1) / 2;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t lo = i + 1 + o >= static_cast<std::size_t>(w) ? i + 1 + o - static_cast<std::size_t>(w) : 0;
            const std::size_t hi = std::min(n, i + o + 1);
            double sum = 0.0;
            for (std::size_t j = lo; j < hi; ++j) sum += current[j];
            check(close(smoothed[i], sum / static_cast<double>(hi - lo), largest), "smoothing is the window's mean");
        }
    }
}

// The records of `text` as the streaming parser gives them fed all at once; empty on a parse error.
std::vector<std::vector<std::string>> records_of(std::string_view text);

bool same_number(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }

// Every cell of the table is its field read on its own: numbers by the number
// grammar (the reader converts whole buffers by a faster road), text as written.
void check_cells(const logview::LogTable& table, const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    const auto records = records_of(text);
    check(!records.empty(), "a table comes from a header line");
    const std::vector<std::string>& names = records.front();
    check(names == table.column_names(), "the columns are the header's names");
    check(records.size() - 1 == table.row_count(), "a row per record");
    for (std::size_t c = 0; c < names.size(); ++c) {
        const auto numbers = table.numeric(names[c]);
        const logview::TextColumn* cells = table.text(names[c]);
        for (std::size_t row = 0; row + 1 < records.size(); ++row) {
            const std::vector<std::string>& fields = records[row + 1];
            const bool present = c < fields.size();
            const std::string_view field = present ? std::string_view(fields[c]) : std::string_view();
            if (logview::LogTable::is_numeric_name(names[c])) {
                const double want = present ? logview::parse_decimal(field) : std::numeric_limits<double>::quiet_NaN();
                check(same_number(numbers[row], want), "a number cell is its field's value");
            } else {
                check(cells->is_missing(row) == (!present || logview::is_missing_marker(field)), "missing text cells");
                if (!cells->is_missing(row)) check((*cells)[row] == field, "a text cell is its field");
            }
        }
    }
}

void read_as_file(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(scratch_file(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    double last_percent = 0.0;
    const logview::ProgressSink sink = [&](double percent) {
        check(std::isfinite(percent) && percent >= 0.0 && percent <= 100.0, "progress within [0, 100]");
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
        // A second pass over the file; a quarter of the inputs is enough for it.
        if (size % 4 == 0)
            check(table.row_count() <= logview::count_data_lines(scratch_file()), "no more rows than data lines");
        check_cells(table, data, size);
        logview::missing_columns(table);
        if (table.row_count() > 0) {
            check_statistics(table);
            check_smoothing(logview::current_series(table));
        }
    } catch (const logview::LoadFailure& failure) {
        check(!failure.kind().empty() && !failure.message().empty(), "a failure says what and why");
    }
}

// ---- the CSV parser across piece boundaries -----------------------------------

struct Recorder {
    std::vector<std::string> events;  // each field as "F<text>", each record end as "R<line>"
    const logview::CsvParser<Recorder>* parser = nullptr;
    void on_field(std::string_view text, std::string*) { events.push_back("F" + std::string(text)); }
    void on_record_end() { events.push_back("R" + std::to_string(parser->record_line())); }
};

struct ParseResult {
    std::vector<std::string> events;
    std::string error;  // "<line>:<what>" when the parser rejected the text
};

template <class Pieces>
ParseResult parse(const char* text, std::size_t size, Pieces next_piece) {
    Recorder recorder;
    logview::CsvParser<Recorder> parser(recorder);
    recorder.parser = &parser;
    ParseResult result;
    try {
        std::size_t at = 0;
        while (at < size) {
            const std::size_t piece = std::min(size - at, next_piece());
            parser.feed(text + at, text + at + piece);
            at += piece;
        }
        parser.finish();
    } catch (const logview::CsvError& error) {
        result.error = std::to_string(error.line) + ":" + error.what;
    }
    result.events = std::move(recorder.events);
    return result;
}

std::vector<std::vector<std::string>> records_of(std::string_view text) {
    const ParseResult result = parse(text.data(), text.size(), [&] { return text.size(); });
    std::vector<std::vector<std::string>> records;
    if (!result.error.empty()) return records;
    std::vector<std::string> record;
    for (const std::string& event : result.events) {
        if (event[0] == 'F') {
            record.push_back(event.substr(1));
        } else {
            records.push_back(std::move(record));
            record.clear();
        }
    }
    return records;
}

void parse_in_pieces(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return;
    // The first two bytes choose piece sizes of 1 to 8 bytes; the rest is the text.
    const unsigned pattern = static_cast<unsigned>(data[0]) << 8 | data[1];
    const char* text = reinterpret_cast<const char*>(data + 2);
    const std::size_t length = size - 2;
    const ParseResult whole = parse(text, length, [&] { return length; });
    unsigned step = 0;
    const ParseResult pieces = parse(text, length, [&] { return std::size_t{1} + (pattern >> (step++ % 14) & 7); });
    check(whole.error == pieces.error, "the same error whatever the pieces");
    // After an error the records seen before it may differ by where the pieces ended.
    if (whole.error.empty()) check(whole.events == pieces.events, "the same records whatever the pieces");
}

// ---- the number grammar -------------------------------------------------------

// [blanks] [+|-] digits [. digits] | . digits, then [e|E [+|-] digits] [blanks],
// finite and representable; NaN otherwise. `out_of_range` is set when the
// magnitude is beyond what a double holds (either way): then either answer will do.
double reference_decimal(std::string_view text, bool& out_of_range) {
    out_of_range = false;
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    std::size_t digits = 0;
    for (; i < text.size() && digit(text[i]); ++i) ++digits;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && digit(text[i]); ++i) ++digits;
    if (digits == 0) return std::numeric_limits<double>::quiet_NaN();
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (i == text.size() || !digit(text[i])) return std::numeric_limits<double>::quiet_NaN();
        while (i < text.size() && digit(text[i])) ++i;
    }
    if (i != text.size()) return std::numeric_limits<double>::quiet_NaN();
    double value = 0.0;
    const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (rest != text.data() + text.size()) return std::numeric_limits<double>::quiet_NaN();
    if (error == std::errc::result_out_of_range) out_of_range = true;
    if (error != std::errc()) return std::numeric_limits<double>::quiet_NaN();
    if (!std::isfinite(value)) return std::numeric_limits<double>::quiet_NaN();
    return negative ? -value : value;
}

void compare_numbers(const std::uint8_t* data, std::size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    std::size_t begin = 0;
    while (begin <= all.size()) {
        std::size_t end = all.find_first_of(",\n\r", begin);
        if (end == std::string_view::npos) end = all.size();
        const std::string_view field = all.substr(begin, std::min<std::size_t>(end - begin, 400));
        const double got = logview::parse_decimal(field);
        bool out_of_range = false;
        const double want = reference_decimal(field, out_of_range);
        if (out_of_range)
            check(std::isnan(got) || std::fabs(got) <= std::numeric_limits<double>::min(), "no value beyond a double's range");
        else if (std::isnan(want))
            check(std::isnan(got), "not a decimal number reads as missing");
        else
            check(std::memcmp(&got, &want, sizeof got) == 0, "a decimal number reads as its nearest double");
        begin = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    read_as_file(data, size);
    parse_in_pieces(data, size);
    compare_numbers(data, size);
    return 0;
}
