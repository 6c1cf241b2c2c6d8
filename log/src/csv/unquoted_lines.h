#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "csv/csv_parser.h"

namespace logview {

// Whether CsvParser reads `bytes` as split_unquoted_lines does: text without a
// quote or a CR, every line ended by an LF.
inline bool is_unquoted_lines(std::string_view bytes) noexcept {
    return !bytes.empty() && bytes.back() == '\n' && std::memchr(bytes.data(), '"', bytes.size()) == nullptr &&
           std::memchr(bytes.data(), '\r', bytes.size()) == nullptr;
}

// Hands `handler.on_record(fields, field_count, line)` each record of text
// for which is_unquoted_lines holds, exactly as CsvParser::parse(bytes,
// CsvEnd::boundary, ...) with set_keep_fields(keep) would, `line` being the
// record's line (the first is `first_line`); on_record returns false to stop.
// Returns the line after the last record handed over. For a tester's export
// of a dozen columns and more: the separators and line feeds of 64 bytes at a
// time are found as one mask, where the parser looks for the end of each
// field on its own (a third of the load of a 15-column log).
template <class Handler>
[[gnu::noinline]] std::uint64_t split_unquoted_lines(std::string_view bytes, char separator, std::size_t keep,
                                   std::uint64_t first_line, std::vector<CsvField>& fields, Handler& handler) {
    fields.resize(keep);
    // Locals, so that the handler's stores cannot make them reload.
    CsvField* const kept = fields.data();
    const char* const base = bytes.data();
    const std::size_t size = bytes.size();
    std::uint64_t line = first_line;
    std::size_t field_start = 0;
    std::size_t count = 0;
    char tail[64];
    for (std::size_t block = 0; block < size; block += 64) {
        const char* p = base + block;
        if (size - block < 64) {
            std::memset(tail, 0, sizeof tail);
            std::memcpy(tail, p, size - block);
            p = tail;
        }
        std::uint64_t separators = 0, feeds = 0;
#ifdef __SSE2__
        const __m128i separator_bytes = _mm_set1_epi8(separator), feed_bytes = _mm_set1_epi8('\n');
        for (int shift = 0; shift < 64; shift += 16) {
            const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + shift));
            separators |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chars, separator_bytes)))}
                          << shift;
            feeds |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chars, feed_bytes)))}
                     << shift;
        }
#else
        for (int i = 0; i < 64; ++i) {
            separators |= std::uint64_t{p[i] == separator} << i;
            feeds |= std::uint64_t{p[i] == '\n'} << i;
        }
#endif
        for (std::uint64_t ends = separators | feeds; ends != 0; ends &= ends - 1) {
            const auto at = static_cast<unsigned>(std::countr_zero(ends));
            const std::size_t end = block + at;
            const std::string_view field(base + field_start, end - field_start);
            field_start = end + 1;
            if (((feeds >> at) & 1) == 0) {
                if (count < keep) kept[count] = {field, field};
                ++count;
                continue;
            }
            // A line feed: a blank line holds no record.
            if (count == 0 && field.empty()) {
                ++line;
                continue;
            }
            if (count < keep) kept[count] = {field, field};
            ++count;
            const bool go_on = handler.on_record(std::span<const CsvField>(kept, std::min(count, keep)), count,
                                                 line);
            ++line;
            count = 0;
            if (!go_on) return line;
        }
    }
    return line;
}

}  // namespace logview
