#include "read/csv_dialect.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace logview {

CsvDialect detect_dialect(const LogSource& source, std::uint64_t data_begin) {
    // The semicolon grammar's states within the header record; a quote opens
    // a field only at its start. Blank lines before the record are skipped, as the parser skips them.
    enum class State { record_start, field_start, unquoted, quoted, quote_closed };
    State state = State::record_start;
    bool separated = false;
    // A header is usually found whole in the first piece; a long one in growing pieces.
    std::size_t piece = std::size_t{4} << 10;
    ReadBuffer buffer;
    for (std::uint64_t offset = data_begin;; piece = std::min(2 * piece, std::size_t{1} << 20)) {
        const std::string_view text = source.view(offset, piece, buffer);
        if (text.empty()) break;  // the header record ends with the text
        offset += text.size();
        for (const char c : text) {
            if (c == ',') return comma_dialect;  // quoted or not
            const bool line_end = c == '\n' || c == '\r';
            switch (state) {
            case State::record_start:
                if (line_end) break;
                [[fallthrough]];
            case State::field_start:
                if (c == '"') {
                    state = State::quoted;
                    break;
                }
                [[fallthrough]];
            case State::unquoted:
                if (line_end) return separated ? semicolon_dialect : comma_dialect;
                separated = separated || c == ';';
                state = c == ';' ? State::field_start : State::unquoted;
                break;
            case State::quoted:
                if (c == '"') state = State::quote_closed;
                break;
            case State::quote_closed:
                if (c == '"') {
                    state = State::quoted;
                } else if (c == ';') {
                    separated = true;
                    state = State::field_start;
                } else if (line_end) {
                    return separated ? semicolon_dialect : comma_dialect;
                } else {
                    return comma_dialect;  // text after a closing quote: no header of this dialect
                }
                break;
            }
        }
    }
    // A quote never closed leaves the header to the comma grammar, which reports it.
    return separated && state != State::quoted ? semicolon_dialect : comma_dialect;
}

}  // namespace logview
