#include "read/csv_dialect.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "csv/csv_grammar.h"

namespace logview {

CsvDialect detect_dialect(const LogSource& source, std::uint64_t data_begin) {
    // The header record read by the semicolon grammar; blank lines before it
    // are skipped, as the parser skips them.
    CsvState state = CsvState::record_start;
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
            // Text after a closing quote breaks the header, which the parser
            // reports; up to the line end, its other semicolons still separate,
            // so that the error is the one the header's dialect gives.
            if (state == CsvState::broken) {
                if (is_line_end(c)) return separated ? semicolon_dialect : comma_dialect;
                separated = separated || c == ';';
                continue;
            }
            const CsvStep step = csv_step(state, c, ';');
            if (step.record_ends) return separated ? semicolon_dialect : comma_dialect;
            separated = separated || (c == ';' && step.next == CsvState::field_start);
            state = step.next;
        }
    }
    // A quote never closed leaves the header to the comma grammar, which reports it.
    return separated && state != CsvState::quoted ? semicolon_dialect : comma_dialect;
}

}  // namespace logview
