#include "read/record_count.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "csv/csv_grammar.h"
#include "log/util/shared_tasks.h"
#include "util/utf8.h"

namespace logview {
namespace {

constexpr std::size_t piece_size = std::size_t{1} << 20;

// The line feeds among 64 bytes, and whether all of them can take the
// 64-byte path: none is a quote, a CR or not ASCII.
struct Block {
    std::uint64_t line_feeds = 0;
    bool plain = true;
};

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
    bits -= (bits >> 1) & 0x5555555555555555;
    bits = (bits & 0x3333333333333333) + ((bits >> 2) & 0x3333333333333333);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0F;
    return static_cast<int>((bits * 0x0101010101010101) >> 56);
#endif
}

// "байт 0xD0 по смещению 12", for failures.
std::string byte_at(unsigned char byte, std::uint64_t offset) {
    static constexpr char hex[] = "0123456789ABCDEF";
    return std::string("байт 0x") + hex[byte >> 4] + hex[byte & 15] + " по смещению " + std::to_string(offset);
}

// The counting pass. Plain text (ASCII without quotes or CR), the usual log,
// goes 64 bytes a step; anything else byte by byte through the same states.
class Counter {
public:
    // `utf8`: the text is checked to be UTF-8 (else it is taken as bytes, a
    // single-byte code page's).
    Counter(const LogSource& source, std::uint64_t data_begin, std::size_t rows_per_chunk, CsvDialect dialect,
            bool utf8 = true)
        : source_(source), rows_per_chunk_(rows_per_chunk), separator_(dialect.separator), utf8_checked_(utf8) {
        count_.data_begin = data_begin;
        count_.dialect = dialect;
    }

    // A counter of the text from `offset`, a record start after a line feed,
    // on: its lines and rows are numbered from 1 and 0 there, and its first
    // chunk begins there.
    static Counter from_record_start(const LogSource& source, std::uint64_t offset, std::size_t rows_per_chunk,
                                     CsvDialect dialect, bool utf8 = true) {
        Counter counter(source, 0, rows_per_chunk, dialect, utf8);
        counter.header_records_ = 0;
        counter.count_.chunks.push_back({offset, 1, 0});
        counter.next_boundary_ = rows_per_chunk;
        return counter;
    }

    bool failed() const noexcept { return count_.failure.has_value(); }
    std::size_t chunks_found() const noexcept { return count_.chunks.size(); }

    // Fed up to a line feed: whether the text after it starts a record, as
    // from_record_start assumes (not inside quotes, nothing left pending), and
    // past the header and a first row, so that every chunk start up to here
    // is found and the rows after it are numbered from rows_so_far() on.
    bool at_record_start() const noexcept {
        return !failed() && state_ == CsvState::record_start && last_ == '\n' && !was_cr_ && !boundary_pending_ &&
               utf8_.complete() && records_ > header_records_;
    }
    std::size_t rows_so_far() const noexcept { return records_ - header_records_; }
    std::uint64_t lines_so_far() const noexcept { return line_ends_; }

    // Takes over the count of the text after this counter's, which began at a
    // record start: its lines and rows, and `chunks` found in it (numbered as
    // in the whole text already). Nothing may be fed after.
    void append(const RecordCount& later, const std::vector<ReadPosition>& chunks) {
        count_.chunks.insert(count_.chunks.end(), chunks.begin(), chunks.end());
        line_ends_ += later.lines;
        records_ += later.rows;
        appended_ = true;
    }

    void feed(const char* data, std::size_t size, std::uint64_t offset) {
        std::size_t i = 0;
        while (i < size && !failed()) {
            if (size - i >= 64 && plain_state() && offset + i >= count_.data_begin) {
                // A plain block leaves the state plain: the blocks after it go on without checking it again.
                while (size - i >= 64) {
                    const Block block = scan_block(data + i);
                    if (!block.plain) break;
                    plain_block(block.line_feeds, data[i + 63], offset + i);
                    i += 64;
                }
            }
            for (const std::size_t stop = std::min(size, i + 64); i < stop && !failed(); ++i)
                step(static_cast<unsigned char>(data[i]), offset + i);
        }
        if (size > 0) last_ = data[size - 1];
        end_ = offset + size;
    }

    RecordCount finish() {
        if (appended_) {
            count_.lines = line_ends_;
            count_.rows = records_ - header_records_;
            return std::move(count_);
        }
        if (!failed()) {
                if (boundary_pending_ || ends_in_open_record(state_))
                ++records_;  // a last record without a line end: no chunk starts after it, as its text may go on
            if (!utf8_.complete()) {
                const std::uint64_t lead_offset = end_ - utf8_.taken();
                fail(end_, "текст не в кодировке UTF-8: файл обрывается посреди символа (" +
                               byte_at(utf8_.lead(), lead_offset) + "); сохраните журнал в кодировке UTF-8");
            }
        }
        const bool open_last_line = end_ > 0 && last_ != '\n' && last_ != '\r';
        count_.lines = line_ends_ + (open_last_line ? 1 : 0);
        count_.rows = records_ > header_records_ ? records_ - header_records_ : 0;
        return std::move(count_);
    }

private:
    bool plain_state() const noexcept {
        return (state_ == CsvState::record_start || state_ == CsvState::field_start || state_ == CsvState::unquoted) &&
               !was_cr_ && !boundary_pending_ && utf8_.complete();
    }

    // 64 plain bytes from `offset`, the last of them `last`.
    void plain_block(std::uint64_t line_feeds, char last, std::uint64_t offset) {
        const std::uint64_t line_starts = (line_feeds << 1) | (state_ == CsvState::record_start ? 1 : 0);
        const std::uint64_t record_ends = line_feeds & ~line_starts;  // a line feed at a line start ends a blank line
        const auto feeds = static_cast<std::size_t>(count_ones(line_feeds));
        const std::uint64_t blank = line_feeds & line_starts;  // rare: counted only when there is one
        const std::size_t ends = blank == 0 ? feeds : feeds - static_cast<std::size_t>(count_ones(blank));
        if (records_ + ends < next_boundary_) {
            records_ += ends;
            line_ends_ += feeds;
        } else {
            for (std::uint64_t bits = line_feeds; bits != 0; bits &= bits - 1) {
                const int at = std::countr_zero(bits);
                ++line_ends_;
                if ((record_ends >> at) & 1) record_ended(offset + static_cast<std::uint64_t>(at) + 1);
            }
        }
        // csv_step of the last byte, which is neither a quote nor a CR.
        state_ = last == '\n' ? CsvState::record_start : last == separator_ ? CsvState::field_start : CsvState::unquoted;
    }

    void step(unsigned char byte, std::uint64_t offset) {
        if (utf8_checked_ && !utf8_.accept(byte)) {
            fail(offset, "текст не в кодировке UTF-8 (" + byte_at(byte, offset) + "); сохраните журнал в кодировке UTF-8");
            return;
        }
        if (boundary_pending_) {  // the record ended at a CR: its line end takes an LF after it too
            boundary_pending_ = false;
            if (byte == '\n') {
                was_cr_ = false;
                record_ended(offset + 1);
                return;
            }
            record_ended(offset);
        }
        const char c = static_cast<char>(byte);
        if (counts_a_line(c, was_cr_)) ++line_ends_;
        was_cr_ = c == '\r';
        if (offset < count_.data_begin) return;
        const CsvStep next = csv_step(state_, c, separator_);
        state_ = next.next;
        if (!next.record_ends) return;
        if (c == '\r')
            boundary_pending_ = true;
        else
            record_ended(offset + 1);
    }

    // A record ended; the next begins at `next` (or blank lines do).
    void record_ended(std::uint64_t next) {
        ++records_;
        if (records_ != next_boundary_) return;
        count_.chunks.push_back({next, line_ends_ + 1, records_ - header_records_});
        next_boundary_ += rows_per_chunk_;
    }

    void fail(std::uint64_t offset, const std::string& what) {
        count_.failure = LoadFailure::in_file(FailureKind::encoding, source_.name(), line_ends_ + 1, what);
        count_.stop = offset;
    }

    const LogSource& source_;
    const std::size_t rows_per_chunk_;
    const char separator_;
    const bool utf8_checked_;
    RecordCount count_;
    Utf8Validator utf8_;
    CsvState state_ = CsvState::record_start;
    std::uint64_t line_ends_ = 0;
    std::size_t records_ = 0;
    std::size_t header_records_ = 1;  // records before the first row: the header line
    std::size_t next_boundary_ = 1;   // the header line is record 1
    bool appended_ = false;
    bool was_cr_ = false;
    bool boundary_pending_ = false;
    char last_ = '\n';
    std::uint64_t end_ = 0;
};

// Feeds `counter` the text [from, end) piece by piece, or until it has found
// `enough` chunks; false when it failed.
bool feed_range(Counter& counter, const LogSource& source, std::uint64_t from, std::uint64_t end,
                std::size_t piece = piece_size, std::size_t enough = std::numeric_limits<std::size_t>::max()) {
    ReadBuffer buffer;
    for (std::uint64_t offset = from; offset < end && counter.chunks_found() < enough;) {
        const std::string_view text =
            source.view(offset, static_cast<std::size_t>(std::min<std::uint64_t>(piece, end - offset)), buffer);
        if (text.empty()) break;
        counter.feed(text.data(), text.size(), offset);
        if (counter.failed()) return false;
        offset += text.size();
    }
    return true;
}

// Where the second half of a text of `size` bytes is counted from: just after
// the first line feed from `middle` on; nothing when there is none near.
std::optional<std::uint64_t> second_half_start(const LogSource& source, std::uint64_t middle, std::uint64_t size) {
    ReadBuffer buffer;
    const std::string_view near = source.view(middle, piece_size, buffer);
    const std::size_t line_feed = near.find('\n');
    if (line_feed == std::string_view::npos || middle + line_feed + 1 >= size) return std::nullopt;
    return middle + line_feed + 1;
}

// The second half records where every grid_rows-th of its rows begins; a
// chunk start between two of them is found by counting on from the one before.
constexpr std::size_t grid_rows = 64;

// The starts of rows first_row + k * rows_per_chunk (k >= 1) within the
// second half, numbered in the whole text, from the grid of `later`, whose
// first row is row first_row of the text and whose first line follows `lines` lines.
// Nothing when the text no longer has them (it changed since it was counted).
std::optional<std::vector<ReadPosition>> chunks_after(const LogSource& source, const RecordCount& later,
                                                      std::size_t first_row, std::uint64_t lines,
                                                      std::size_t rows_per_chunk, CsvDialect dialect, bool utf8) {
    std::vector<ReadPosition> chunks;
    for (std::size_t row = (first_row / rows_per_chunk + 1) * rows_per_chunk; row <= first_row + later.rows;
         row += rows_per_chunk) {
        const std::size_t local = row - first_row;
        // After a last row without a line end no chunk starts.
        const bool last = row == first_row + later.rows;
        if (local / grid_rows >= later.chunks.size()) {
            if (last) break;
            return std::nullopt;
        }
        const ReadPosition& grid = later.chunks[local / grid_rows];
        ReadPosition at = grid;
        if (const std::size_t more = local % grid_rows; more > 0) {
            Counter on = Counter::from_record_start(source, grid.offset, more, dialect, utf8);
            feed_range(on, source, grid.offset, std::numeric_limits<std::uint64_t>::max(), 4096, 2);
            const RecordCount found = on.finish();
            if (found.chunks.size() < 2) {
                if (last) break;
                return std::nullopt;
            }
            at = {found.chunks[1].offset, grid.line + found.chunks[1].line - 1, local};
        }
        chunks.push_back({at.offset, lines + at.line, row});
    }
    return chunks;
}

// Whether a count joined from two halves holds together as one pass's does:
// a chunk start every rows_per_chunk rows from the header on, in file order,
// on ascending lines, none past the last row or line.
bool counted_alike(const RecordCount& count, std::size_t rows_per_chunk) {
    // A last row without a line end that completes a chunk starts none after it.
    const std::size_t chunks = count.rows / rows_per_chunk + 1;
    if (count.chunks.size() != chunks && (count.chunks.size() + 1 != chunks || count.rows % rows_per_chunk != 0))
        return false;
    for (std::size_t k = 0; k < count.chunks.size(); ++k) {
        const ReadPosition& chunk = count.chunks[k];
        if (chunk.row != k * rows_per_chunk || chunk.line > count.lines + 1) return false;
        if (k > 0 && (chunk.offset <= count.chunks[k - 1].offset || chunk.line <= count.chunks[k - 1].line))
            return false;
    }
    return true;
}

// The count of `source` from the counter `first_counter()` makes on: in one
// pass, or for a large text in two halves on two cores.
template <class MakeCounter>
RecordCount count_from(const LogSource& source, std::size_t rows_per_chunk, std::uint64_t parallel_bytes,
                       std::uint64_t from, CsvDialect dialect, bool utf8, const MakeCounter& first_counter) {
    Counter counter = first_counter();
    constexpr std::uint64_t to_the_end = std::numeric_limits<std::uint64_t>::max();
    const auto count_in_one_pass = [&] {
        Counter again = first_counter();
        feed_range(again, source, from, to_the_end);
        return again.finish();
    };

    // A large text is counted in two halves on two cores. The second half is
    // counted as if it began at a record start after its first line feed; it
    // is taken when the first half ends there as assumed (no quoted field
    // runs across), else the first half's counter goes on through it.
    const std::uint64_t size = source.size_now();
    std::optional<std::uint64_t> middle;
    if (size >= parallel_bytes && size > from && task_threads() > 1)
        middle = second_half_start(source, from + (size - from) / 2, size);
    if (!middle) {
        feed_range(counter, source, from, to_the_end);
        return counter.finish();
    }
    bool fed = false;
    std::optional<RecordCount> second;
    run_both(true, [&] { fed = feed_range(counter, source, from, *middle); }, [&] {
        Counter later = Counter::from_record_start(source, *middle, grid_rows, dialect, utf8);
        if (feed_range(later, source, *middle, to_the_end)) second = later.finish();
    });
    if (fed && second && !second->failure && counter.at_record_start()) {
        if (const auto chunks = chunks_after(source, *second, counter.rows_so_far(), counter.lines_so_far(),
                                             rows_per_chunk, dialect, utf8)) {
            counter.append(*second, *chunks);
            RecordCount joined = counter.finish();
            if (counted_alike(joined, rows_per_chunk)) return joined;
            // Never expected: the halves disagree, so the text is counted again in one pass.
            return count_in_one_pass();
        }
    }
    if (fed && feed_range(counter, source, *middle, to_the_end)) return counter.finish();
    // Text that is not UTF-8: counted again in one pass, so that the failure
    // reads exactly as one pass tells it (where its last piece ended included).
    return count_in_one_pass();
}

}  // namespace

RecordCount count_records(const LogSource& source, std::size_t rows_per_chunk, std::uint64_t parallel_bytes) {
    ReadBuffer buffer;
    const std::string_view start = source.view(0, 3, buffer);
    const bool bom = start.size() == 3 && std::memcmp(start.data(), "\xEF\xBB\xBF", 3) == 0;
    const CsvDialect dialect = detect_dialect(source, bom ? 3 : 0);
    return count_from(source, rows_per_chunk, parallel_bytes, 0, dialect, true,
                      [&] { return Counter(source, bom ? 3 : 0, rows_per_chunk, dialect); });
}

RecordCount count_rows_from(const LogSource& source, std::size_t rows_per_chunk, const RowsStart& start,
                            std::uint64_t parallel_bytes) {
    RecordCount count = count_from(source, rows_per_chunk, parallel_bytes, start.offset, start.dialect, start.utf8, [&] {
        return Counter::from_record_start(source, start.offset, rows_per_chunk, start.dialect, start.utf8);
    });
    count.data_begin = start.offset;
    count.lines += start.lines_before;
    for (ReadPosition& chunk : count.chunks) chunk.line += start.lines_before;
    return count;
}

}  // namespace logview
