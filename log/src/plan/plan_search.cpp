/*
 * Finds the header of a log within its first bytes and gathers the rows below it as the sample
 * from which make_plan chooses columns. Both find_column_plan overloads cut off the leading bytes
 * and hand them to search_plan, together with whether that is the whole text. search_plan first
 * looks for the design's own names on the first line, then settles the encoding, which sample_log
 * needs to turn bytes into lines. The first line that names both a current and a time becomes the
 * header, and its separator and wrapping rule how the rows are read.
 */
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "log/plan/column_plan.h"
#include "plan/column_names.h"
#include "plan/plan_lines.h"
#include "plan/plan_sample.h"
#include "plan/time_text.h"
#include "read/decimal_number.h"
#include "read/log_source.h"
#include "csv/missing_markers.h"

namespace logview {
namespace {

constexpr std::size_t header_lines = 1000;
// A header must begin within this many bytes, and sampled rows within sample_bytes of its end.
// find_column_plan looks at the sum of the two, 2 MiB.
constexpr std::size_t header_bytes = std::size_t{1} << 20;
constexpr std::size_t sample_rows = 400;
constexpr std::size_t sample_bytes = std::size_t{1} << 20;

// One line of the text looked at: where it lies and its text (UTF-8), line end excluded.
struct TextLine {
    std::uint64_t begin = 0, end = 0;  // bytes of the line, and the first byte after its line end
    std::uint64_t number = 1;
    std::string text;
};

std::vector<TextLine> first_lines(std::string_view bytes, std::uint64_t base, TextEncoding encoding,
                                  bool whole_text) {
    std::vector<TextLine> lines;
    std::uint64_t number = 1;
    std::size_t at = base;
    // Leaves room for a header on the last line allowed, its 400 rows, and 64 more lines that may
    // be empty or skipped.
    while (at < bytes.size() && lines.size() < header_lines + sample_rows + 64) {
        const std::size_t stop = bytes.find_first_of("\r\n", at);
        if (stop == std::string_view::npos && !whole_text) break;  // a line the look cut off
        const std::size_t line_end = stop == std::string_view::npos ? bytes.size() : stop;
        std::size_t next = line_end;
        if (next < bytes.size()) next += bytes[next] == '\r' && next + 1 < bytes.size() && bytes[next + 1] == '\n' ? std::size_t{2} : std::size_t{1};
        const std::string_view raw = bytes.substr(at, line_end - at);
        // The offsets count bytes of the source, while the converted text may be longer, so
        // positions must not be worked out from text.size().
        TextLine line{at, next, number, encoding == TextEncoding::utf8 ? std::string(raw) : from_windows1252(raw)};
        lines.push_back(std::move(line));
        ++number;
        at = next;
    }
    return lines;
}

// The names a line gives when it is read as a header.
struct HeaderRead {
    LineDialect dialect;
    bool unwrapped = false;
    std::vector<std::string> names;
};

HeaderRead read_header_line(const std::string& text) {
    HeaderRead out;
    std::string line = text;
    if (std::string inner = wrapped_line(text); !inner.empty()) {
        line = std::move(inner);
        out.unwrapped = true;
    }
    // The dialect is judged after unwrapping, on the text that will really be split.
    out.dialect = line_dialect(line);
    // Broken quoting leaves no names, so such a line cannot pass for a header.
    if (!split_line(line, out.dialect.separator, out.names)) out.names.clear();
    return out;
}

bool is_time_kind(NameKind kind) {
    return kind == NameKind::test_time || kind == NameKind::millis || kind == NameKind::date_time ||
           kind == NameKind::bare_time || kind == NameKind::step_time;
}

// Both must stand on the same line, so a line of the preamble that names just one of them is not
// taken for the header.
bool names_current_and_time(const std::vector<std::string>& names) {
    bool current = false, time = false;
    for (const std::string& name : names) {
        const NameKind kind = name_kind(name);
        current = current || kind == NameKind::current;
        time = time || is_time_kind(kind);
    }
    return current && time;
}

std::size_t leading_empty(const std::vector<std::string>& names) {
    std::size_t k = 0;
    while (k < names.size() && folded(names[k]).empty()) ++k;
    return k;
}

bool has_design_names(const std::vector<std::string>& names) {
    const auto has = [&](std::string_view name) { return std::find(names.begin(), names.end(), name) != names.end(); };
    return has(columns::elapsed_hms) && has(columns::current_A);
}

}  // namespace

std::optional<PlanSample> sample_log(std::string_view bytes, bool whole_text, TextEncoding encoding) {
    const std::uint64_t base = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    const std::vector<TextLine> lines = first_lines(bytes, base, encoding, whole_text);
    std::optional<PlanSample> found;
    for (std::size_t i = 0; i < lines.size() && i < header_lines; ++i) {
        const TextLine& line = lines[i];
        if (line.begin >= header_bytes) break;
        if (line.text.empty()) continue;
        HeaderRead header = read_header_line(line.text);
        if (!names_current_and_time(header.names)) continue;
        PlanSample sample;
        sample.plan.header_line = line.number;
        sample.plan.header_begin = line.begin;
        sample.plan.header_end = line.end;
        sample.plan.header_text = line.text;
        // Rows are split by the header's separator and not judged by themselves: line_dialect
        // would answer a comma for the row 1,5;3,7.
        sample.plan.separator = header.dialect.separator;
        sample.plan.decimal_point = header.dialect.decimal_point;
        sample.plan.encoding = encoding;
        sample.plan.unwrapped = header.unwrapped;
        // Levels: the header starts with k empty names, and the line above is a header with fewer.
        const std::size_t k = leading_empty(header.names);
        if (k > 0 && i > 0 && !lines[i - 1].text.empty()) {
            // With Cycle,Mode above ,Time,Current the upper line has 0 leading empty names against
            // 1, so level_fields becomes 1. Asking for more than one name keeps a title line from
            // counting as a level.
            const HeaderRead above = read_header_line(lines[i - 1].text);
            if (above.names.size() > 1 && leading_empty(above.names) < k) sample.plan.level_fields = k;
        }
        // This empties header.names, so the leading names have to be counted before it.
        sample.plan.names = std::move(header.names);
        std::vector<std::string> fields;
        for (std::size_t r = i + 1; r < lines.size() && sample.rows.size() < sample_rows; ++r) {
            const TextLine& row = lines[r];
            if (row.begin >= sample.plan.header_end + sample_bytes) break;
            if (row.text.empty()) continue;
            std::string text = row.text;
            if (sample.plan.unwrapped) {
                if (std::string inner = wrapped_line(text); !inner.empty()) text = std::move(inner);
            }
            // A row that cannot be split, or belongs to another level, is skipped without counting
            // towards the 400.
            if (!split_line(text, sample.plan.separator, fields)) continue;
            if (!is_planned_row(sample.plan, fields)) continue;
            sample.rows.push_back(fields);
        }
        // The first header found ends the search, even with no rows below it; make_plan accepts an
        // empty sample.
        found = std::move(sample);
        break;
    }
    return found;
}

bool is_planned_row(const ColumnPlan& plan, std::vector<std::string>& fields) {
    // A row too short to hold all the level fields is turned away as well.
    for (std::size_t k = 0; k < plan.level_fields; ++k)
        if (k >= fields.size() || !folded(fields[k]).empty()) return false;
    // With three names, 1,2,3, splits into four fields, the last one empty, and loses it. Rows of
    // any other length are kept as they are, so a reader of the rows must check the index against
    // their size.
    if (fields.size() == plan.names.size() + 1 && fields.back().empty()) fields.pop_back();
    return true;
}

PlanSearch search_plan(std::string_view bytes, bool whole_text, const PlanChoice& choice) {
    PlanSearch search;
    // The design's names on the first line, split as the reader splits it: read as always.
    {
        const std::size_t base = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
        const std::size_t stop = bytes.find_first_of("\r\n", base);
        const std::string_view first = bytes.substr(base, stop == std::string_view::npos ? bytes.size() - base : stop - base);
        std::vector<std::string> names;
        // A tab is turned back into a comma here, so a tab-separated first line does not pass as
        // native and goes on to the search below.
        const char separator = line_dialect(first).separator == ';' ? ';' : ',';
        if (split_line(first, separator, names) && has_design_names(names)) {
            search.outcome = PlanSearch::Outcome::native;
            return search;
        }
    }
    std::optional<PlanSample> sample;
    // A look that stops short of the end may cut a character in two, which must not make the text
    // count as Windows-1252.
    if (is_utf8(bytes, !whole_text)) {
        sample = sample_log(bytes, whole_text, TextEncoding::utf8);
    } else {
        // Read as Windows-1252 only for a header found so that is not the design's.
        sample = sample_log(bytes, whole_text, TextEncoding::windows1252);
        if (sample && has_design_names(sample->plan.names)) sample.reset();
    }
    if (!sample) return search;
    return make_plan(*sample, choice);
}

PlanSearch find_column_plan(const std::filesystem::path& path, const PlanChoice& choice) {
    const LogSource source(path);
    const std::uint64_t size = source.size_now();
    const std::size_t look = static_cast<std::size_t>(std::min<std::uint64_t>(size, header_bytes + sample_bytes));
    std::string bytes(look, '\0');
    // The read may give fewer bytes than asked for, and the zeros left over must not be taken for
    // text.
    bytes.resize(source.read(0, bytes.data(), bytes.size()));
    // A 3 MiB file is looked at for 2 MiB and is not whole, so a last line without a line end is
    // dropped as possibly cut; in a file read to its end that line is kept.
    return search_plan(bytes, bytes.size() >= size, choice);
}

PlanSearch find_column_plan(const LogText& text, const PlanChoice& choice) {
    const std::size_t look = std::min(text.bytes.size(), header_bytes + sample_bytes);
    return search_plan(text.bytes.substr(0, look), look == text.bytes.size(), choice);
}

}  // namespace logview
