#pragma once

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "csv/csv_grammar.h"

namespace logview {

// Why the CSV text was rejected; `line` is the 1-based line where it was found.
struct CsvError {
    std::uint64_t line;
    std::string what;
    bool one_row = false;  // the fault is one row's alone: a reader may skip the row and go on
};

// One field of a record: its value (quotes removed, a doubled quote made one)
// and its bytes as written, quotes included.
struct CsvField {
    std::string_view value;
    std::string_view raw;
};

// How the bytes given to CsvParser::parse end.
enum class CsvEnd {
    more,      // more text follows: a record cut off at the end is left unread
    boundary,  // a record boundary: a last CR is a whole line end
    eof,       // the end of the text: a last record without a line end counts
};

// RFC 4180 as the README describes it: comma (or semicolon) separator and
// the rules of csv_grammar.h (quotes, line ends, blank lines, a last record
// without an end). The only record splitter of the reader:
// rows, the header line and a row's extra fields split on request all go
// through parse(). A parser resumes where it stopped given the offset of a
// record start and that record's line number.
//
// One loop over the bytes, without a separate path for plain records: the
// reader's speed comes from parsing chunks on every core (bench/log_bench
// measures it), and what costs most per row is converting its numbers. Only
// the scan to the end of an unquoted field, where most bytes are, looks at 16
// bytes a step.
class CsvParser {
public:
    // `separator` is the dialect's: a comma, or a semicolon (csv_dialect.h).
    explicit CsvParser(std::uint64_t first_line = 1, char separator = ',')
        : line_(first_line), separator_(separator) {}

    // Line of the next unread byte; where the last record handed over began.
    std::uint64_t line() const noexcept { return line_; }
    std::uint64_t record_line() const noexcept { return record_line_; }
    // Where in the text parsed the record handed to on_bad_record ends, its line end included.
    std::size_t bad_record_end() const noexcept { return bad_record_end_; }

    // Records hand over at most this many fields (all by default); the
    // handler may change it between records.
    void set_keep_fields(std::size_t count) noexcept { keep_fields_ = count; }

    // Calls handler.on_record(fields, field_count) for each complete record of
    // `bytes` in order, with its first keep_fields fields and how many it has;
    // on_record returns false to stop after that record. Returns the bytes
    // read: through the last record handed over and the blank lines after it. Throws CsvError for text after a closing quote
    // and, at CsvEnd::eof or boundary, for a quote never closed. A handler
    // with on_bad_record(const CsvError&) is handed a record with text after
    // a closing quote instead, the record running to the end of its line.
    template <class Handler>
    std::size_t parse(std::string_view bytes, CsvEnd end, Handler& handler);

private:
#ifdef __SSE2__
    using SeparatorBytes = __m128i;
    static SeparatorBytes separator_bytes(char separator) noexcept { return _mm_set1_epi8(separator); }
#else
    using SeparatorBytes = char;
    static SeparatorBytes separator_bytes(char separator) noexcept { return separator; }
#endif

    // The first separator, LF or CR in [p, end), or end. `separators` is the
    // separator in every byte, made once a parse rather than once a field.
    static const char* find_special(const char* p, const char* end, char separator,
                                    [[maybe_unused]] SeparatorBytes separators) noexcept {
#ifdef __SSE2__
        const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
        for (; end - p >= 16; p += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, separators), _mm_cmpeq_epi8(bytes, lf)),
                                              _mm_cmpeq_epi8(bytes, cr));
            if (const int mask = _mm_movemask_epi8(hits); mask != 0)
                return p + std::countr_zero(static_cast<unsigned>(mask));
        }
#endif
        while (p < end && !ends_unquoted_field(*p, separator)) ++p;
        return p;
    }

    // Stores field `index` of the record; the vector only grows, so that the
    // usual record costs a store per field.
    void keep_field(std::size_t index, CsvField field) {
        if (index < fields_.size()) [[likely]]
            fields_[index] = field;
        else
            add_field(field);
    }
    [[gnu::noinline]] void add_field(CsvField field) { fields_.push_back(field); }

    // Line ends inside a quoted field: LF, CRLF and a lone CR count once each.
    void count_lines(const char* p, const char* end) noexcept {
        for (; p < end; ++p)
            if (counts_a_line(*p, p[-1] == '\r')) ++line_;  // p[-1] is the opening quote at first
    }

    void unescape_doubled_quotes();

    std::uint64_t line_;
    char separator_;
    std::uint64_t record_line_ = 1;
    std::size_t bad_record_end_ = 0;
    std::size_t keep_fields_ = static_cast<std::size_t>(-1);
    std::vector<CsvField> fields_;
    std::vector<std::size_t> doubled_;  // fields whose value holds doubled quotes still
    std::string scratch_;
};

// Not inlined: on its own the loop keeps the read position and the scan's
// constants in registers; inlined into the reader's worker it kept them in
// memory (about 5% slower reading).
template <class Handler>
[[gnu::noinline]] std::size_t CsvParser::parse(std::string_view bytes, CsvEnd end_kind, Handler& handler) {
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    const bool final_end = end_kind != CsvEnd::more;
    const char separator = separator_;  // a local: the handler's stores cannot make it reload
    const SeparatorBytes separators = separator_bytes(separator);
    const char* p = begin;
    const char* consumed = begin;
    while (true) {
        // Blank lines between records.
        while (p < end && is_line_end(*p)) {
            // The lines before a CR that may be half a CRLF are read.
            if (may_be_half_a_crlf(p, end, final_end)) return static_cast<std::size_t>(p - begin);
            ++line_;
            p += line_end_length(p, end);
        }
        consumed = p;
        if (p == end) return static_cast<std::size_t>(consumed - begin);

        const std::uint64_t start_line = line_;
        const std::size_t keep_fields = keep_fields_;
        doubled_.clear();
        std::size_t count = 0;
        bool complete = false;
        bool skipped = false;  // a broken record handed to on_bad_record
        while (true) {  // one field a turn
            const char* const field = p;
            std::string_view value;
            if (*p == csv_quote) {
                const char* q = p + 1;
                bool doubled = false;
                bool cut = false;
                while (true) {
                    const void* found = std::memchr(q, csv_quote, static_cast<std::size_t>(end - q));
                    if (!found) {
                        if (!final_end) {
                            cut = true;
                            break;
                        }
                        throw CsvError{line_, "поле в кавычках, открытое в этой строке, не закрыто"};
                    }
                    q = static_cast<const char*>(found) + 1;
                    if (q == end && !final_end) {  // a second quote may follow in the text to come
                        cut = true;
                        break;
                    }
                    if (q < end && *q == csv_quote) {
                        doubled = true;
                        ++q;
                        continue;
                    }
                    break;
                }
                if (cut) {
                    line_ = start_line;
                    return static_cast<std::size_t>(consumed - begin);
                }
                count_lines(p + 1, q - 1);
                if (q < end && !ends_unquoted_field(*q, separator)) {
                    CsvError broken{line_, "текст после закрывающей кавычки поля (кавычку внутри поля в кавычках "
                                           "нужно удвоить)",
                                    true};
                    if constexpr (requires { handler.on_bad_record(broken); }) {
                        // The rest of the line belongs to the broken record (csv_grammar.h).
                        const char* line_end = q;
                        while (line_end < end && !is_line_end(*line_end)) ++line_end;
                        if (line_end == end ? !final_end : may_be_half_a_crlf(line_end, end, final_end)) {
                            line_ = start_line;
                            return static_cast<std::size_t>(consumed - begin);
                        }
                        p = line_end;
                        if (p < end) {
                            ++line_;
                            p += line_end_length(p, end);
                        }
                        record_line_ = start_line;
                        consumed = p;
                        bad_record_end_ = static_cast<std::size_t>(p - begin);
                        if (!handler.on_bad_record(broken)) return static_cast<std::size_t>(consumed - begin);
                        skipped = true;
                        break;
                    } else {
                        throw broken;
                    }
                }
                value = std::string_view(p + 1, static_cast<std::size_t>(q - 1 - (p + 1)));
                if (doubled && count < keep_fields) doubled_.push_back(count);
                p = q;
            } else {
                p = find_special(p, end, separator, separators);
                value = std::string_view(field, static_cast<std::size_t>(p - field));
            }
            if (count < keep_fields) keep_field(count, {value, std::string_view(field, static_cast<std::size_t>(p - field))});
            ++count;
            if (p == end) {
                complete = final_end;
                break;
            }
            if (*p == separator) {
                ++p;
                if (p == end) {  // an empty last field
                    if (!final_end) break;
                    if (count < keep_fields) keep_field(count, {std::string_view(p, 0), std::string_view(p, 0)});
                    ++count;
                    complete = true;
                    break;
                }
                continue;
            }
            // A line end.
            if (may_be_half_a_crlf(p, end, final_end)) break;
            ++line_;
            p += line_end_length(p, end);
            complete = true;
            break;
        }
        if (skipped) continue;
        if (!complete) {
            line_ = start_line;
            return static_cast<std::size_t>(consumed - begin);
        }
        record_line_ = start_line;
        if (!doubled_.empty()) unescape_doubled_quotes();
        consumed = p;
        const std::span<const CsvField> kept(fields_.data(), std::min(count, keep_fields));
        if (!handler.on_record(kept, count)) return static_cast<std::size_t>(consumed - begin);
    }
}

inline void CsvParser::unescape_doubled_quotes() {
    std::size_t total = 0;
    for (const std::size_t i : doubled_) total += fields_[i].value.size();
    scratch_.clear();
    scratch_.reserve(total);  // no reallocation below: the views stay valid
    for (const std::size_t i : doubled_) {
        const std::size_t start = scratch_.size();
        const std::string_view value = fields_[i].value;
        for (std::size_t k = 0; k < value.size(); ++k) {
            scratch_.push_back(value[k]);
            if (value[k] == '"') ++k;  // the second of a pair
        }
        fields_[i].value = std::string_view(scratch_).substr(start);
    }
}

}  // namespace logview
