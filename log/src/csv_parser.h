#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace logview {

// Why the CSV text was rejected; `line` is the 1-based line where it was found.
struct CsvError {
    std::uint64_t line;
    std::string what;
};

// A streaming RFC 4180 parser: comma separator, fields optionally in double
// quotes (commas, line breaks and doubled quotes inside), records ending at LF,
// CRLF or a lone CR, blank lines skipped. Text arrives in pieces of any size
// through feed(), then finish(); the handler receives
//   on_field(std::string_view text, std::string* owned)
//   on_record_end()
// with every text view valid only during the call. `owned` is null exactly
// when the text lies inside the piece passed to feed() (or is empty); else it
// is the parser's own copy (a quoted field, or one split between pieces),
// which the handler may move from. Errors throw CsvError. A handler may also offer
//   on_record(const char* first, const char* const* cuts, std::size_t commas, const char* stop)
// for a whole record inside the piece, with the commas at cuts[0..commas) and
// its line end at `stop`; it then takes the place of the calls above for that
// record, and every piece must have 64 readable bytes after its end.
//
// Hand-written rather than a library: the usual record (no quotes, inside the
// current piece) is split with 16-byte compares and handed over without a
// copy; bench/log_bench measures what that buys on a 10-million-row log.
template <class Handler>
class CsvParser {
public:
    explicit CsvParser(Handler& handler) : handler_(handler) {}

    // Line where the current record started (1-based), for the handler's messages.
    std::uint64_t record_line() const noexcept { return record_line_; }

    void feed(const char* p, const char* const end) {
        if (pending_cr_ && p < end) {
            pending_cr_ = false;
            if (*p == '\n') ++p;
        }
        while (p < end) {
            switch (state_) {
            case State::record_start:
                if (*p == '\n' || *p == '\r') {  // blank line
                    p = line_end(p, end);
                    break;
                }
                if constexpr (requires(const char* const* cuts) { handler_.on_record(p, cuts, 0, p); }) {
                    if (const char* next = whole_records(p, end); next != p) {
                        p = next;
                        break;
                    }
                }
                record_line_ = line_;
                if (const char* next = whole_record(p, end)) {
                    p = next;
                    break;
                }
                state_ = State::field_start;
                [[fallthrough]];
            case State::field_start: {
                if (*p == '"') {
                    ++p;
                    scratch_.clear();
                    quote_line_ = line_;
                    last_was_cr_ = false;
                    state_ = State::quoted;
                    break;
                }
                const char* q = scan(p, end);
                if (q == end || *q == '"') {  // field goes on past this buffer, or holds a literal quote
                    scratch_.assign(p, q);
                    p = q;
                    state_ = State::unquoted;
                    break;
                }
                handler_.on_field(std::string_view(p, static_cast<std::size_t>(q - p)), nullptr);
                p = delimiter(q, end);
                break;
            }
            case State::unquoted: {
                const char* q = p;
                while (q < end && (!special(*q) || *q == '"')) ++q;
                scratch_.append(p, q);
                p = q;
                if (q == end) break;
                handler_.on_field(scratch_, &scratch_);
                p = delimiter(q, end);
                break;
            }
            case State::quoted: {
                const void* found = std::memchr(p, '"', static_cast<std::size_t>(end - p));
                const char* q = found ? static_cast<const char*>(found) : end;
                count_quoted_lines(p, q);
                scratch_.append(p, q);
                p = q;
                if (q == end) break;
                ++p;
                state_ = State::quote_in_quoted;
                break;
            }
            case State::quote_in_quoted:
                if (*p == '"') {  // a doubled quote stands for one
                    scratch_.push_back('"');
                    ++p;
                    state_ = State::quoted;
                } else if (*p == ',' || *p == '\n' || *p == '\r') {
                    handler_.on_field(scratch_, &scratch_);
                    p = delimiter(p, end);
                } else {
                    throw CsvError{line_, "text after the closing quote of a field (a quote inside a quoted "
                                          "field must be doubled)"};
                }
                break;
            }
        }
    }

    // The end of the text: completes a last record without a line end.
    void finish() {
        switch (state_) {
        case State::record_start:
            return;
        case State::field_start:
            handler_.on_field(std::string_view(), nullptr);
            break;
        case State::unquoted:
        case State::quote_in_quoted:
            handler_.on_field(scratch_, &scratch_);
            break;
        case State::quoted:
            throw CsvError{quote_line_, "a quoted field opened here is never closed"};
        }
        handler_.on_record_end();
        state_ = State::record_start;
    }

private:
    enum class State : std::uint8_t { record_start, field_start, unquoted, quoted, quote_in_quoted };

    static constexpr std::array<bool, 256> special_table = [] {
        std::array<bool, 256> table{};
        table[static_cast<unsigned char>(',')] = true;
        table[static_cast<unsigned char>('"')] = true;
        table[static_cast<unsigned char>('\n')] = true;
        table[static_cast<unsigned char>('\r')] = true;
        return table;
    }();
    static bool special(char c) noexcept { return special_table[static_cast<unsigned char>(c)]; }

    // The next comma, quote, LF or CR at or after p, or end.
    static const char* scan(const char* p, const char* end) noexcept {
#ifdef __SSE2__
        const __m128i comma = _mm_set1_epi8(',');
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i cr = _mm_set1_epi8('\r');
        while (end - p >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, comma), _mm_cmpeq_epi8(bytes, quote)),
                                              _mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr)));
            if (const int mask = _mm_movemask_epi8(hits)) return p + __builtin_ctz(static_cast<unsigned>(mask));
            p += 16;
        }
#endif
        while (end - p >= 4) {
            if (special(p[0])) return p;
            if (special(p[1])) return p + 1;
            if (special(p[2])) return p + 2;
            if (special(p[3])) return p + 3;
            p += 4;
        }
        while (p < end && !special(*p)) ++p;
        return p;
    }

    // The usual record: no quotes, at most max_cuts commas, its line end
    // inside this buffer. It is split with one 16-byte comparison per block
    // and handed over field by field; returns what follows its line end, or
    // nullptr (having done nothing) for any other record, which then goes
    // through the state machine.
    const char* whole_record(const char* p, const char* end) {
#ifdef __SSE2__
        constexpr std::size_t max_cuts = 64;
        std::array<const char*, max_cuts> cuts;
        std::size_t count = 0;
        const __m128i comma = _mm_set1_epi8(',');
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i cr = _mm_set1_epi8('\r');
        const char* stop = nullptr;
        for (const char* block = p; end - block >= 16; block += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
            auto commas = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, comma)));
            const auto stops = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
                _mm_cmpeq_epi8(bytes, quote), _mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr)))));
            if (stops != 0) {
                const int at = __builtin_ctz(stops);
                commas &= (1u << at) - 1;
                stop = block + at;
            }
            for (; commas != 0; commas &= commas - 1) {
                if (count == max_cuts) return nullptr;
                cuts[count++] = block + __builtin_ctz(commas);
            }
            if (stop) break;
        }
        if (!stop || *stop == '"') return nullptr;
        const char* field = p;
        for (std::size_t i = 0; i < count; ++i) {
            handler_.on_field(std::string_view(field, static_cast<std::size_t>(cuts[i] - field)), nullptr);
            field = cuts[i] + 1;
        }
        handler_.on_field(std::string_view(field, static_cast<std::size_t>(stop - field)), nullptr);
        handler_.on_record_end();
        return line_end(stop, end);
#else
        (void)p;
        (void)end;
        return nullptr;
#endif
    }

    // Bits of the commas, LFs, CRs and quotes among the 64 bytes at p.
    struct BlockMasks {
        std::uint64_t commas = 0, lfs = 0, crs = 0, quotes = 0;
    };
    static BlockMasks block_masks(const char* p) noexcept {
        BlockMasks masks;
#ifdef __SSE2__
        const __m128i comma = _mm_set1_epi8(',');
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i quote = _mm_set1_epi8('"');
        const auto bits = [](__m128i bytes, __m128i wanted, int shift) {
            return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)))}
                   << shift;
        };
        for (int shift = 0; shift < 64; shift += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + shift));
            masks.commas |= bits(bytes, comma, shift);
            masks.lfs |= bits(bytes, lf, shift);
            masks.crs |= bits(bytes, cr, shift);
            masks.quotes |= bits(bytes, quote, shift);
        }
#else
        for (int i = 0; i < 64; ++i) {
            masks.commas |= std::uint64_t{p[i] == ','} << i;
            masks.lfs |= std::uint64_t{p[i] == '\n'} << i;
            masks.crs |= std::uint64_t{p[i] == '\r'} << i;
            masks.quotes |= std::uint64_t{p[i] == '"'} << i;
        }
#endif
        return masks;
    }

    // A run of usual records (no quotes, line ends LF or CRLF, no blank line,
    // at most max_cuts commas, the line end inside this piece), split with a
    // bitmask index of 64-byte blocks and handed over a record at a time
    // through on_record(first, cuts, commas, stop). Needs 64 readable bytes
    // after `end`. Returns where the first record it leaves to the state machine starts.
    const char* whole_records(const char* p, const char* end) {
        constexpr std::size_t max_cuts = 64;
        std::array<const char*, max_cuts> cuts;
        std::size_t count = 0;
        const char* record = p;
        for (const char* block = p; block < end; block += 64) {
            const auto left = static_cast<std::size_t>(end - block);
            const std::uint64_t in_piece = left >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << left) - 1;
            const BlockMasks masks = block_masks(block);
            const std::uint64_t commas = masks.commas & in_piece;
            const std::uint64_t lfs = masks.lfs & in_piece;
            const std::uint64_t crs = masks.crs & in_piece;
            const std::uint64_t crlfs = crs & (lfs >> 1);  // a CR in the last byte counts as lone
            // A quote or a lone CR ends the run before it; the LF of a CRLF is no mark of its own.
            const std::uint64_t stops = (masks.quotes & in_piece) | (crs & ~crlfs);
            const std::uint64_t before_stop = stops == 0 ? ~std::uint64_t{0} : (stops & (0 - stops)) - 1;
            const std::uint64_t ends = (crlfs | (lfs & ~(crlfs << 1))) & before_stop;
            std::uint64_t marks = (commas & before_stop) | ends;
            while (marks != 0) {
                const std::uint64_t bit = marks & (0 - marks);
                marks ^= bit;
                const char* q = block + __builtin_ctzll(bit);
                if ((ends & bit) == 0) {
                    if (count == max_cuts) return record;
                    cuts[count++] = q;
                    continue;
                }
                if (q == record) return record;  // a blank line
                record_line_ = line_;
                handler_.on_record(record, cuts.data(), count, q);
                ++line_;
                record = q + (*q == '\r' ? 2 : 1);
                count = 0;
            }
            if (stops != 0) break;
        }
        return record;
    }

    // p points at a field's terminator (',' or a line end); returns what follows it.
    const char* delimiter(const char* p, const char* end) {
        if (*p == ',') {
            state_ = State::field_start;
            return p + 1;
        }
        handler_.on_record_end();
        state_ = State::record_start;
        return line_end(p, end);
    }

    // p points at '\n' or '\r'; counts one line end (CRLF is one) and steps past it.
    const char* line_end(const char* p, const char* end) {
        ++line_;
        if (*p++ == '\r') {
            if (p == end)
                pending_cr_ = true;
            else if (*p == '\n')
                ++p;
        }
        return p;
    }

    void count_quoted_lines(const char* p, const char* end) noexcept {
        for (; p < end; ++p) {
            if (*p == '\n') {
                if (!last_was_cr_) ++line_;
                last_was_cr_ = false;
            } else if (*p == '\r') {
                ++line_;
                last_was_cr_ = true;
            } else {
                last_was_cr_ = false;
            }
        }
    }

    Handler& handler_;
    State state_ = State::record_start;
    std::string scratch_;             // the current field when it is quoted or crosses a buffer end
    std::uint64_t line_ = 1;          // line of the next unread byte
    std::uint64_t record_line_ = 1;
    std::uint64_t quote_line_ = 1;    // where the open quoted field started
    bool pending_cr_ = false;         // a CR ended the last buffer: skip an LF that starts the next
    bool last_was_cr_ = false;        // inside quotes: the previous byte was a CR
};

}  // namespace logview
