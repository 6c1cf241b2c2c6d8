// libFuzzer target: any bytes as a log through the reader (from memory), and
// whatever it returns through the statistics, the summary text and the
// smoothing. The same bytes also go through the pieces whose faults a file of
// at most a few kilobytes cannot reach on its own:
//  - the counting pass, asked for a chunk every three rows (the reader's are
//    5000 rows long): each chunk start must be where the parser, reading from
//    the top, finds the same record on the same line;
//  - the CSV parser fed in small pieces, resuming where it stopped, must see
//    exactly the records it sees when given everything at once, with either separator;
//  - the number grammar, on every field, against a plain reference parse, with
//    a decimal point and with the semicolon dialect's decimal comma;
//  - the dialect the count finds, against one told from the header record's fields.
// Every check that splits the text splits it by the dialect its header tells.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "csv/csv_parser.h"
#include "read/decimal_number.h"
#include "csv/missing_markers.h"
#include "read/record_count.h"
#include "log/read/load_checks.h"
#include "log/read/log_reader.h"
#include "log/stats/log_statistics.h"
#include "log/text/summary_text.h"
#include "log/table/smoothing.h"

namespace {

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
std::vector<std::vector<std::string>> records_of(std::string_view text, char separator);

// The separator of a log text (after its byte-order mark), told from its
// header record as the semicolon grammar splits it: ';' when that record has
// two fields or more and no comma in any of them.
char reference_separator(std::string_view text);

bool same_number(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }

// Every cell of the table is its field read on its own: numbers by the number
// grammar, text as written (columns nothing uses split only now, on request).
void check_cells(const logview::LogTable& table, const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    const char separator = reference_separator(text);
    const char decimal_point = separator == ';' ? ',' : '.';
    const auto records = records_of(text, separator);
    check(!records.empty(), "a table comes from a header line");
    const std::vector<std::string>& names = records.front();
    check(names == table.column_names(), "the columns are the header's names");
    check(records.size() - 1 == table.row_count(), "a row per record");
    // A cell of a column nobody uses is split from its row's fields on request,
    // at the cost of the row: of a large table, some 256 columns and 20000
    // cells of them are checked.
    const std::size_t column_step = std::max<std::size_t>(1, names.size() / 256);
    const std::size_t row_step =
        std::max<std::size_t>(1, (names.size() / column_step) * records.size() / 20000);
    for (std::size_t c = 0; c < names.size(); c += column_step) {
        const auto numbers = table.numeric(names[c]);
        for (std::size_t row = 0; row + 1 < records.size(); row += row_step) {
            const std::vector<std::string>& fields = records[row + 1];
            const bool present = c < fields.size();
            const std::string_view field = present ? std::string_view(fields[c]) : std::string_view();
            if (logview::LogTable::is_numeric_name(names[c])) {
                const double want =
                    present ? logview::parse_decimal(field, decimal_point) : std::numeric_limits<double>::quiet_NaN();
                check(same_number(numbers[row], want), "a number cell is its field's value");
            } else {
                const std::optional<std::string> cell = table.text_cell(c, row);
                check(cell.has_value() == (present && !logview::is_missing_marker(field)), "missing text cells");
                if (cell) check(*cell == field, "a text cell is its field");
            }
        }
    }
}

void read_from_memory(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    double last_percent = 0.0;
    const logview::ProgressSink sink = [&](double percent) {
        check(std::isfinite(percent) && percent >= 0.0 && percent <= 100.0, "progress within [0, 100]");
        check(percent >= last_percent, "progress never goes back");
        last_percent = percent;
    };
    try {
        const logview::LogTable table = logview::read_log(logview::LogText{bytes, "fuzz.csv"}, sink);
        check(table.current_A().size() == table.row_count(), "current has a value per row");
        check(table.temperature_C().size() == table.row_count(), "temperature has a value per row");
        for (const std::string& name : table.column_names()) {
            if (const auto* text = table.text(name)) check(text->size() == table.row_count(), "text column length");
            if (logview::LogTable::is_numeric_name(name))
                check(table.numeric(name).size() == table.row_count(), "numeric column length");
        }
        check_cells(table, data, size);
        logview::missing_columns(table);
        if (table.row_count() > 0) {
            check_statistics(table);
            check_smoothing(logview::current_series(table));
        }
    } catch (const logview::LoadFailure& failure) {
        check(!logview::kind_word(failure.kind()).empty() && !failure.message().empty(), "a failure says what and why");
        check(failure.message().starts_with("'fuzz.csv'"), "a failure names the file first");
    }
}

// ---- the CSV parser across piece boundaries -----------------------------------

struct Recorder {
    std::vector<std::string> events;  // each field as "F<text>", each record end as "R<line>"
    const logview::CsvParser* parser = nullptr;
    std::size_t records_left = std::numeric_limits<std::size_t>::max();
    bool on_record(std::span<const logview::CsvField> fields, std::size_t count) {
        check(fields.size() == count, "every field handed over");
        for (const logview::CsvField& field : fields) events.push_back("F" + std::string(field.value));
        events.push_back("R" + std::to_string(parser->record_line()));
        return --records_left > 0;
    }
};

struct ParseResult {
    std::vector<std::string> events;
    std::string error;  // "<line>:<what>" when the parser rejected the text
};

// The text given to the parser `piece()` bytes at a time; what a piece cuts
// off is given again with the next one, as the reader does when it resumes.
template <class Pieces>
ParseResult parse(std::string_view text, Pieces next_piece, char separator, std::uint64_t first_line = 1,
                  std::size_t max_records = std::numeric_limits<std::size_t>::max()) {
    Recorder recorder;
    recorder.records_left = max_records;
    logview::CsvParser parser(first_line, separator);
    recorder.parser = &parser;
    ParseResult result;
    try {
        std::size_t start = 0;  // of the unread text
        std::size_t given = 0;  // the text given so far ends here
        while (given < text.size() && recorder.records_left > 0) {
            // As the reader does: at least the cut-off part again, so that a long record costs linear time.
            given = std::min(text.size(), given + std::max(next_piece(), given - start));
            start += parser.parse(text.substr(start, given - start), logview::CsvEnd::more, recorder);
        }
        if (recorder.records_left > 0) parser.parse(text.substr(start), logview::CsvEnd::eof, recorder);
    } catch (const logview::CsvError& error) {
        result.error = std::to_string(error.line) + ":" + error.what;
    }
    result.events = std::move(recorder.events);
    return result;
}

std::vector<std::vector<std::string>> records_of(std::string_view text, char separator) {
    const ParseResult result = parse(text, [&] { return text.size(); }, separator);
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
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    for (const char separator : {',', ';'}) {
        const ParseResult whole = parse(text, [&] { return text.size(); }, separator);
        unsigned step = 0;
        const ParseResult pieces =
            parse(text, [&] { return std::size_t{1} + (pattern >> (step++ % 14) & 7); }, separator);
        check(whole.error == pieces.error, "the same error whatever the pieces");
        // After an error the records seen before it may differ by where the pieces ended.
        if (whole.error.empty()) check(whole.events == pieces.events, "the same records whatever the pieces");
    }
}

bool broken_by_text_after_quote(const ParseResult& result) {
    return result.error.find("текст после закрывающей кавычки") != std::string::npos;
}

char reference_separator(std::string_view text) {
    const auto header_of = [&](std::string_view part) { return parse(part, [&] { return part.size(); }, ';', 1, 1); };
    const ParseResult header = header_of(text);
    if (broken_by_text_after_quote(header)) {
        // Broken by text after a closing quote: still the semicolon dialect
        // when a semicolon separates anywhere up to the end of the line the
        // break is on, and no comma stands before that. The break is the
        // byte whose arrival makes the error: the shortest prefix that has it.
        std::size_t low = 0, high = text.size();
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (broken_by_text_after_quote(header_of(text.substr(0, middle + 1))))
                high = middle;
            else
                low = middle + 1;
        }
        const std::size_t line_end = text.find_first_of("\r\n", low);
        const std::string_view through_line = text.substr(0, line_end);
        if (through_line.find(',') != std::string_view::npos) return ',';
        // Before the break, the header up to it reads as a whole record of its fields.
        std::size_t fields_before = 0;
        for (const std::string& event : header_of(text.substr(0, low)).events) {
            if (event[0] == 'R') break;
            ++fields_before;
        }
        const bool separated =
            fields_before >= 2 || text.substr(low, line_end - low).find(';') != std::string_view::npos;
        return separated ? ';' : ',';
    }
    if (!header.error.empty()) return ',';
    std::size_t fields = 0;
    for (const std::string& event : header.events) {
        if (event[0] == 'R') break;
        if (event.find(',') != std::string::npos) return ',';
        ++fields;
    }
    return fields >= 2 ? ';' : ',';
}

// ---- the counting pass ----------------------------------------------------------

// Each chunk start found by the counting pass is a record start: parsed from
// there on its own, the text gives the very records (and lines) that the
// parser reading from the top gives from that row on.
void check_chunk_starts(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t rows_per_chunk = 3;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const logview::LogSource source(text, "fuzz.csv");
    const logview::RecordCount count = logview::count_records(source, rows_per_chunk, UINT64_MAX);
    // Counted in two halves (as large files are), the text counts the same.
    const logview::RecordCount halves = logview::count_records(source, rows_per_chunk, 0);
    check(halves.lines == count.lines && halves.rows == count.rows && halves.chunks.size() == count.chunks.size() &&
              halves.failure.has_value() == count.failure.has_value(),
          "two halves count as one pass");
    for (std::size_t k = 0; k < std::min(halves.chunks.size(), count.chunks.size()); ++k)
        check(halves.chunks[k].offset == count.chunks[k].offset && halves.chunks[k].line == count.chunks[k].line &&
                  halves.chunks[k].row == count.chunks[k].row,
              "two halves find the same chunks");
    if (count.failure) {
        check(halves.failure->message() == count.failure->message() && halves.stop == count.stop,
              "two halves fail as one pass");
        return;
    }
    const std::string_view body = text.substr(static_cast<std::size_t>(count.data_begin));
    const char separator = reference_separator(body);
    check(count.dialect.separator == separator && halves.dialect == count.dialect, "the header's dialect");
    check(count.dialect.decimal_point == (separator == ';' ? ',' : '.'), "a decimal comma with semicolons only");
    const ParseResult whole = parse(body, [&] { return body.size(); }, separator);
    // Where each record's events start in `whole`.
    std::vector<std::size_t> record_events{0};
    for (std::size_t i = 0; i < whole.events.size(); ++i)
        if (whole.events[i][0] == 'R') record_events.push_back(i + 1);
    const std::size_t records = record_events.size() - 1;
    if (whole.error.empty()) check(count.rows + (records > 0 ? 1 : 0) == records, "the count finds every record");
    check(count.lines >= records, "a line per record at least");
    for (std::size_t k = 0; k < count.chunks.size(); ++k) {
        const logview::ReadPosition& chunk = count.chunks[k];
        check(chunk.row == k * rows_per_chunk, "chunks of equal rows");
        if (chunk.row + 1 >= records) continue;  // the chunk starts at or after the last record
        const std::string_view rest = text.substr(static_cast<std::size_t>(chunk.offset));
        // The chunk's own rows and the first of the next: linear in the text, not quadratic.
        const ParseResult from_here =
            parse(rest, [&] { return rest.size(); }, separator, chunk.line, rows_per_chunk + 1);
        if (!from_here.error.empty()) {
            check(!whole.error.empty() && from_here.error == whole.error, "a chunk start fails as the whole text does");
            continue;
        }
        const auto first = whole.events.begin() + static_cast<std::ptrdiff_t>(record_events[chunk.row + 1]);
        check(std::equal(from_here.events.begin(), from_here.events.end(), first,
                         first + std::min<std::ptrdiff_t>(whole.events.end() - first,
                                                          static_cast<std::ptrdiff_t>(from_here.events.size()))),
              "a chunk start is a record start on its line");
        const auto records_after = static_cast<std::size_t>(records - (chunk.row + 1));
        if (whole.error.empty() && records_after <= rows_per_chunk + 1)
            check(static_cast<std::size_t>(whole.events.end() - first) == from_here.events.size(),
                  "the records after a chunk start are the rest");
    }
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

// For a number out of a double's range: whether it is too small rather than
// too large, by a long double's wider range, or else by its exponent's sign.
bool reference_is_tiny(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    long double wide = 0;
    const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), wide);
    if (error == std::errc()) return wide < 1;
    const std::size_t e = text.find_first_of("eE");
    return e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-';
}

// Every field split by `separators`, read with `decimal_point`: the reference
// reads the field with each such character made a point.
void compare_numbers(const std::uint8_t* data, std::size_t size, const char* separators, char decimal_point) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    std::size_t begin = 0;
    std::string pointed;
    while (begin <= all.size()) {
        std::size_t end = all.find_first_of(separators, begin);
        if (end == std::string_view::npos) end = all.size();
        const std::string_view field = all.substr(begin, std::min<std::size_t>(end - begin, 400));
        const double got = logview::parse_decimal(field, decimal_point);
        pointed.assign(field);
        std::replace(pointed.begin(), pointed.end(), decimal_point, '.');
        bool out_of_range = false;
        const double want = reference_decimal(pointed, out_of_range);
        if (out_of_range)  // too large: missing; too small: zero with its sign
            check(std::isnan(got) ? !reference_is_tiny(pointed) : got == 0.0, "out of range: missing or zero");
        else if (std::isnan(want))
            check(std::isnan(got), "not a decimal number reads as missing");
        else
            check(std::memcmp(&got, &want, sizeof got) == 0, "a decimal number reads as its nearest double");
        begin = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    read_from_memory(data, size);
    parse_in_pieces(data, size);
    check_chunk_starts(data, size);
    compare_numbers(data, size, ",\n\r", '.');
    compare_numbers(data, size, ";\n\r", ',');
    return 0;
}
