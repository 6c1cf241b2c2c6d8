#pragma once

#include <cstddef>
#include <cstdint>

namespace logview {

// The record and line-end rules of a log's CSV, written once for the parser
// (csv_parser.h), the counting pass (read/record_count.cpp) and the follower:
//
// - records end at LF, CRLF or a lone CR; a CR followed by LF is one line end;
// - blank lines between records are no records;
// - a field that starts with a double quote runs to the quote that closes it
//   (separators and line ends inside are text, a doubled quote is one quote),
//   and only a separator or a line end may follow that quote;
// - a quote inside an unquoted field is a character: it opens nothing;
// - a last record without a line end is a record all the same.

inline constexpr char csv_quote = '"';

constexpr bool is_line_end(char c) noexcept { return c == '\n' || c == '\r'; }

// What ends an unquoted field: the separator or a line end.
constexpr bool ends_unquoted_field(char c, char separator) noexcept { return c == separator || is_line_end(c); }

// Whether the line-end byte `c` starts a line end of its own: a CR does, an
// LF unless a CR came just before it (`after_cr`). How lines are counted.
constexpr bool counts_a_line(char c, bool after_cr) noexcept { return c == '\r' || (c == '\n' && !after_cr); }

// The bytes of the line end at `p` (p < end, is_line_end(*p)): 2 for CRLF, else 1.
constexpr std::size_t line_end_length(const char* p, const char* end) noexcept {
    return *p == '\r' && p + 1 < end && p[1] == '\n' ? 2 : 1;
}

// A CR as the last byte of a text that goes on may be the first half of a
// CRLF: the line end is whole only once the next byte is known.
constexpr bool may_be_half_a_crlf(const char* p, const char* end, bool text_ends) noexcept {
    return *p == '\r' && p + 1 == end && !text_ends;
}

// Where a byte-at-a-time reader of the grammar stands.
enum class CsvState : std::uint8_t {
    record_start,  // at a line start outside quotes: a record or a blank line follows
    field_start,   // after a separator
    unquoted,      // inside an unquoted field
    quoted,        // inside a quoted field
    quote_closed,  // after a quote inside a quoted field: it closed the field, or a second quote follows
    broken,        // text after a closing quote: the record is not CSV; it ends at its line's end
};

struct CsvStep {
    CsvState next;
    bool record_ends;  // `byte` was the line end that ended a record
};

// The state after `byte` (a CR ends the record; whether an LF after it
// belongs to the same line end is the reader's to see, with counts_a_line).
constexpr CsvStep csv_step(CsvState state, char byte, char separator) noexcept {
    switch (state) {
    case CsvState::record_start:
        if (is_line_end(byte)) return {CsvState::record_start, false};  // a blank line
        return {byte == csv_quote ? CsvState::quoted : byte == separator ? CsvState::field_start : CsvState::unquoted,
                false};
    case CsvState::field_start:
    case CsvState::unquoted:
        if (state == CsvState::field_start && byte == csv_quote) return {CsvState::quoted, false};
        if (is_line_end(byte)) return {CsvState::record_start, true};
        return {byte == separator ? CsvState::field_start : CsvState::unquoted, false};
    case CsvState::quoted:
        return {byte == csv_quote ? CsvState::quote_closed : CsvState::quoted, false};
    case CsvState::quote_closed:
        if (byte == csv_quote) return {CsvState::quoted, false};  // a doubled quote
        if (byte == separator) return {CsvState::field_start, false};
        if (is_line_end(byte)) return {CsvState::record_start, true};
        return {CsvState::broken, false};
    case CsvState::broken:
        // A broken record runs to the end of its line: a reader may skip it whole.
        if (is_line_end(byte)) return {CsvState::record_start, true};
        break;
    }
    return {CsvState::broken, false};
}

// Whether a text that ends in `state` ends with a record without a line end.
constexpr bool ends_in_open_record(CsvState state) noexcept {
    return state == CsvState::field_start || state == CsvState::unquoted || state == CsvState::quote_closed;
}

}  // namespace logview
