/*
 * Finds in one pass over the text how many lines and rows it has, where each chunk of rows starts,
 * and the first byte that breaks UTF-8. count_records reads the text piece by piece and feeds a
 * Counter, which carries its CSV state, line count and half-read character from one piece to the
 * next. The pieces must therefore come in order and without gaps. Long plain stretches are counted
 * from 64-bit masks, the rest byte by byte, and both ways must leave the same state behind.
 */
#include "record_count.h"

#include <bit>
#include <cstring>
#include <string>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "utf8_validator.h"

namespace logview {
namespace {

// A record or a UTF-8 character may straddle two pieces, as Counter keeps its state between calls.
constexpr std::size_t piece_size = std::size_t{1} << 20;

// The line feeds among 64 bytes, and whether all of them can take the
// 64-byte path: none is a quote, a CR or not ASCII.
struct Block {
    std::uint64_t line_feeds = 0;
    bool plain = true;
};

// Reads exactly 64 bytes at `p`, which need not be aligned. Bit i of line_feeds stands for byte i.
Block scan_block(const char* p) noexcept {
    Block block;
#ifdef __SSE2__
    __m128i others = _mm_setzero_si128();
    for (int shift = 0; shift < 64; shift += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + shift));
        const auto line_feeds = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
        block.line_feeds |= std::uint64_t{line_feeds} << shift;
        // The top bit of a byte marks one that is not ASCII.
        others = _mm_or_si128(others, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                                                _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))),
                                                   bytes));
    }
    // A matching compare gives 0xFF, so one top-bit test covers quotes, CRs and non-ASCII bytes
    // together.
    block.plain = _mm_movemask_epi8(others) == 0;
#else
    for (int i = 0; i < 64; ++i) {
        const auto byte = static_cast<unsigned char>(p[i]);
        block.line_feeds |= std::uint64_t{byte == '\n'} << i;
        block.plain = block.plain && byte != '"' && byte != '\r' && byte < 0x80;
    }
#endif
    return block;
}

// std::popcount is a library call on x86-64 without -mpopcnt; this is a few
// instructions (the classic bit-slice count).
int count_ones(std::uint64_t bits) noexcept {
#ifdef __POPCNT__
    return std::popcount(bits);
#else
    // Counts per pair, then per nibble, then per byte; the multiplication adds the eight byte
    // counts into the top byte. For 1011 the pairs become 1 and 2, and their nibble 3.
    bits -= (bits >> 1) & 0x5555555555555555;
    bits = (bits & 0x3333333333333333) + ((bits >> 2) & 0x3333333333333333);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0F;
    return static_cast<int>((bits * 0x0101010101010101) >> 56);
#endif
}

// The counting pass. Plain text (ASCII without quotes or CR), the usual log,
// goes 64 bytes a step; anything else byte by byte through the same states.
class Counter {
public:
    Counter(const LogSource& source, std::uint64_t data_begin, std::size_t rows_per_chunk)
        : source_(source), rows_per_chunk_(rows_per_chunk) {
        count_.data_begin = data_begin;
    }

    bool failed() const noexcept { return count_.failure.has_value(); }

    void feed(const char* data, std::size_t size, std::uint64_t offset) {
        std::size_t i = 0;
        while (i < size && !failed()) {
            // The block path needs 64 whole bytes, a state it can handle, and a place past the
            // byte-order mark, which is not part of the first field.
            if (size - i >= 64 && plain_state() && offset + i >= count_.data_begin) {
                const Block block = scan_block(data + i);
                if (block.plain) {
                    plain_block(block.line_feeds, data[i + 63], offset + i);
                    i += 64;
                    continue;
                }
            }
            // After a block that is not plain, at most 64 bytes go singly before the fast path is
            // tried again.
            for (const std::size_t stop = std::min(size, i + 64); i < stop && !failed(); ++i)
                step(static_cast<unsigned char>(data[i]), offset + i);
        }
        if (size > 0) last_ = data[size - 1];
        end_ = offset + size;
    }

    RecordCount finish() {
        if (!failed()) {
            // An open quoted field or broken text is not counted as a record here. A pending
            // boundary means that the text ended with a CR.
            if (boundary_pending_ || state_ == State::field_start || state_ == State::unquoted ||
                state_ == State::quote_closed)
                record_ended(end_);  // a last record without a line end
            if (!utf8_.complete())
                fail(end_, "файл обрывается посреди символа UTF-8; сохраните журнал в кодировке UTF-8");
        }
        // "a\nb" has one line end but two lines. Empty text has none.
        const bool open_last_line = end_ > 0 && last_ != '\n' && last_ != '\r';
        count_.lines = line_ends_ + (open_last_line ? 1 : 0);
        // The header is record 1, so it is taken off; without any record the subtraction would
        // wrap round.
        count_.rows = records_ > 0 ? records_ - 1 : 0;
        // Moves the result out, so finish may be called only once.
        return std::move(count_);
    }

private:
    enum class State : std::uint8_t { record_start, field_start, unquoted, quoted, quote_closed, broken };

    // Inside quotes a line feed is data, and after a CR it belongs to a line end already counted;
    // the masks of plain_block can express neither. An unfinished character needs its next byte
    // checked by step.
    bool plain_state() const noexcept {
        return (state_ == State::record_start || state_ == State::field_start || state_ == State::unquoted) &&
               !was_cr_ && !boundary_pending_ && utf8_.complete();
    }

    // 64 plain bytes from `offset`, the last of them `last`.
    void plain_block(std::uint64_t line_feeds, char last, std::uint64_t offset) {
        // Bit i is set when byte i begins a line; bit 0 comes from the state before the block. For
        // "a\n\nb" at a record start, line_feeds is 0110 and line_starts 1101, so record_ends is
        // 0010: two line ends, one record.
        const std::uint64_t line_starts = (line_feeds << 1) | (state_ == State::record_start ? 1 : 0);
        const std::uint64_t record_ends = line_feeds & ~line_starts;  // a line feed at a line start ends a blank line
        const auto feeds = static_cast<std::size_t>(count_ones(line_feeds));
        const std::uint64_t blank = line_feeds & line_starts;  // rare: counted only when there is one
        const std::size_t ends = blank == 0 ? feeds : feeds - static_cast<std::size_t>(count_ones(blank));
        // Totals are enough while no chunk boundary falls in this block. Reaching one needs its
        // exact offset and line, hence the walk over single bits.
        if (records_ + ends < next_boundary_) {
            records_ += ends;
            line_ends_ += feeds;
        } else {
            for (std::uint64_t bits = line_feeds; bits != 0; bits &= bits - 1) {
                const int at = std::countr_zero(bits);
                // Counted before record_ended, which takes line_ends_ + 1 as the line of the next
                // record.
                ++line_ends_;
                if ((record_ends >> at) & 1) record_ended(offset + static_cast<std::uint64_t>(at) + 1);
            }
        }
        // Without quotes in the block, its last byte alone decides the state.
        state_ = last == '\n' ? State::record_start : last == ',' ? State::field_start : State::unquoted;
    }

    void step(unsigned char byte, std::uint64_t offset) {
        if (!utf8_.accept(byte)) {
            static constexpr char hex[] = "0123456789ABCDEF";
            fail(offset, std::string("текст не в кодировке UTF-8 (байт 0x") + hex[byte >> 4] + hex[byte & 15] +
                             " по смещению " + std::to_string(offset) + "); сохраните журнал в кодировке UTF-8");
            return;
        }
        if (boundary_pending_) {  // the record ended at a CR: its line end takes an LF after it too
            boundary_pending_ = false;
            if (byte == '\n') {
                // The LF completes a CRLF whose line was counted at the CR, so only the record is
                // closed: in "a\r\nb" the next one begins at 3, not 2.
                was_cr_ = false;
                record_ended(offset + 1);
                return;
            }
            // Must come before this byte is counted: it may be a line end itself, and would shift
            // the line number of the new start.
            record_ended(offset);
        }
        if (byte == '\r') {
            ++line_ends_;
        } else if (byte == '\n' && !was_cr_) {
            ++line_ends_;
        }
        was_cr_ = byte == '\r';
        // The bytes of a byte-order mark are checked as UTF-8 but kept from the CSV states.
        if (offset < count_.data_begin) return;
        const bool line_end = byte == '\n' || byte == '\r';
        switch (state_) {
        case State::record_start:
            // A line end here is a blank line, which makes no record.
            if (!line_end) state_ = byte == '"' ? State::quoted : byte == ',' ? State::field_start : State::unquoted;
            break;
        case State::field_start:
        case State::unquoted:
            if (state_ == State::field_start && byte == '"')
                state_ = State::quoted;
            else if (line_end)
                end_record(byte, offset);
            else
                state_ = byte == ',' ? State::field_start : State::unquoted;
            break;
        case State::quoted:
            // Commas and line ends in quotes are data. The quote may be the closing one or the
            // first of a doubled pair; the next byte tells.
            if (byte == '"') state_ = State::quote_closed;
            break;
        case State::quote_closed:
            if (byte == '"')
                state_ = State::quoted;
            else if (byte == ',')
                state_ = State::field_start;
            else if (line_end)
                end_record(byte, offset);
            else
                state_ = State::broken;
            break;
        // Never left again: lines and UTF-8 are still checked, but no more records are counted.
        case State::broken:
            break;
        }
    }

    void end_record(unsigned char byte, std::uint64_t offset) {
        state_ = State::record_start;
        // Whether the next record starts after this CR or after an LF behind it is known only at
        // the next byte, so step or finish closes the record.
        if (byte == '\r')
            boundary_pending_ = true;
        else
            record_ended(offset + 1);
    }

    // A record ended; the next begins at `next` (or blank lines do).
    void record_ended(std::uint64_t next) {
        ++records_;
        // With 1000 rows per chunk, records 1, 1001 and 2001 give chunks that start with rows 0,
        // 1000 and 2000.
        if (records_ != next_boundary_) return;
        count_.chunks.push_back({next, line_ends_ + 1, records_ - 1});
        next_boundary_ += rows_per_chunk_;
    }

    // Sets the failure that stops feed. The line named is the one being read, as line_ends_ counts
    // only finished ones.
    void fail(std::uint64_t offset, const std::string& what) {
        count_.failure.emplace("EncodingError",
                               source_.quoted_name() + ", строка " + std::to_string(line_ends_ + 1) + ": " + what);
        count_.stop = offset;
    }

    // Held by reference for the name in error messages, so the source must outlive the counter.
    const LogSource& source_;
    const std::size_t rows_per_chunk_;
    RecordCount count_;
    Utf8Validator utf8_;
    State state_ = State::record_start;
    std::uint64_t line_ends_ = 0;
    std::size_t records_ = 0;
    std::size_t next_boundary_ = 1;  // the header line is record 1
    bool was_cr_ = false;
    bool boundary_pending_ = false;
    char last_ = '\n';
    std::uint64_t end_ = 0;
};

}  // namespace

RecordCount count_records(const LogSource& source, std::size_t rows_per_chunk) {
    ReadBuffer buffer;
    std::string_view piece = source.view(0, piece_size, buffer);
    const bool bom = piece.size() >= 3 && std::memcmp(piece.data(), "\xEF\xBB\xBF", 3) == 0;
    Counter counter(source, bom ? 3 : 0, rows_per_chunk);
    std::uint64_t offset = 0;
    while (!piece.empty()) {
        counter.feed(piece.data(), piece.size(), offset);
        if (counter.failed()) break;
        // Advances by the bytes received, not by piece_size, so a short piece leaves no gap.
        offset += piece.size();
        piece = source.view(offset, piece_size, buffer);
    }
    return counter.finish();
}

}  // namespace logview
