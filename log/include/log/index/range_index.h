#pragma once
// Answers about any row range of a log in O(log n): summaries of fixed blocks
// of rows kept in a tree (each node summarises up to range_fanout nodes below
// it), plus at most two partial blocks read row by row. Sums live per block,
// not as running totals over all rows: a running total would double the
// memory of a series, and one huge reading (an instrument's 9.9E37 overflow
// code) would leave no precision to every range that starts after it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "log/stats/log_statistics.h"
#include "log/stats/statistics_sums.h"
#include "log/table/log_table.h"
#include "log/table/row_values.h"
#include "log/table/series_values.h"
#include "log/util/shared_tasks.h"

namespace logview {

inline constexpr std::size_t range_block_rows = 128;
// Range statistics are asked for a few ranges at a time, not for every pixel
// column: bigger blocks keep their index at a fraction of a byte a row.
inline constexpr std::size_t statistics_block_rows = 1024;
inline constexpr std::size_t range_fanout = 8;
inline constexpr std::size_t no_row = std::numeric_limits<std::size_t>::max();
// From this many new blocks on, an index reads them on two cores.
inline constexpr std::size_t parallel_blocks = 8192;

namespace detail {

// A tree of block summaries over rows [0, size). `Summary` is a value type
// with a default (empty) state and `static Summary join(const Summary& earlier,
// const Summary& later)`; `read(first, end)` summarises rows one by one;
// blocks hold BlockRows rows.
template <class Summary, std::size_t BlockRows = range_block_rows>
class BlockTree {
public:
    std::size_t size() const noexcept { return rows_; }

    // From this many new blocks on, grow reads them in two halves on two cores.
    void split_from(std::size_t blocks) noexcept { split_from_blocks_ = blocks; }

    // Forgets the rows from `rows` on; the next grow summarises them again.
    void truncate(std::size_t rows) noexcept { rows_ = std::min(rows_, rows); }

    // Summaries of the rows from the first block that `rows_` left incomplete
    // up to `rows`. Many blocks are read on two cores: `read` must be safe to
    // call from two threads at once.
    template <class Read>
    void grow(std::size_t rows, const Read& read) {
        grow_filled(rows, [&](std::size_t first_block, std::span<Summary> summaries) {
            const auto summarise = [&](std::size_t from, std::size_t to) {
                for (std::size_t block = from; block < to; ++block)
                    summaries[block - first_block] =
                        read(block * BlockRows, std::min(rows, (block + 1) * BlockRows));
            };
            const std::size_t blocks = first_block + summaries.size();
            if (summaries.size() >= split_from_blocks_ && !summaries.empty()) {
                const std::size_t middle = first_block + summaries.size() / 2;
                run_both(true, [&] { summarise(first_block, middle); }, [&] { summarise(middle, blocks); });
            } else {
                summarise(first_block, blocks);
            }
        });
    }

    // As grow, for a caller that reads the rows for more than their summaries:
    // fill(first_block, summaries) writes the summaries of the blocks from
    // first_block on, one for each element of `summaries`.
    template <class Fill>
    void grow_filled(std::size_t rows, const Fill& fill) {
        if (levels_.empty()) levels_.emplace_back();
        const std::size_t blocks = (rows + BlockRows - 1) / BlockRows;
        std::size_t dirty = std::min(rows_ / BlockRows, blocks);  // the last, partial block is summarised again
        // An eighth more room, for rows a followed log appends: without it the
        // first append copies every block's summary, and the old copy stays
        // with the allocator.
        if (blocks > levels_[0].capacity()) levels_[0].reserve(blocks + blocks / 8);
        levels_[0].resize(blocks);
        fill(dirty, std::span<Summary>(levels_[0]).subspan(dirty));
        rows_ = rows;
        for (std::size_t level = 0; levels_[level].size() > 1; ++level) {
            if (level + 1 == levels_.size()) levels_.emplace_back();
            const std::vector<Summary>& below = levels_[level];
            std::vector<Summary>& above = levels_[level + 1];
            dirty /= range_fanout;
            above.resize(dirty);
            for (std::size_t first = dirty * range_fanout; first < below.size(); first += range_fanout) {
                Summary node = below[first];
                for (std::size_t i = first + 1; i < std::min(below.size(), first + range_fanout); ++i)
                    node = Summary::join(node, below[i]);
                above.push_back(node);
            }
        }
    }

    template <class Read>
    Summary query(std::size_t first, std::size_t end, const Read& read) const {
        end = std::min(end, rows_);
        if (first >= end) return {};
        const std::size_t block_lo = (first + BlockRows - 1) / BlockRows;
        const std::size_t block_hi = end / BlockRows;
        if (block_lo >= block_hi) return read(first, end);
        Summary head = read(first, block_lo * BlockRows);
        const Summary tail = read(block_hi * BlockRows, end);
        Summary right;
        std::size_t lo = block_lo, hi = block_hi;
        for (std::size_t level = 0; lo < hi; ++level) {
            const std::vector<Summary>& nodes = levels_[level];
            for (; lo < hi && lo % range_fanout != 0; ++lo) head = Summary::join(head, nodes[lo]);
            for (; lo < hi && hi % range_fanout != 0; --hi) right = Summary::join(nodes[hi - 1], right);
            lo /= range_fanout;
            hi /= range_fanout;
        }
        return Summary::join(Summary::join(head, right), tail);
    }

    std::size_t memory_bytes() const noexcept {
        std::size_t bytes = 0;
        for (const auto& level : levels_) bytes += level.capacity() * sizeof(Summary);
        return bytes;
    }

private:
    std::vector<std::vector<Summary>> levels_;  // [0] one per block, each above one per range_fanout below
    std::size_t rows_ = 0;
    std::size_t split_from_blocks_ = parallel_blocks + 1;
};

struct SeriesSummary {
    double min = 0, max = 0;  // valid when first != no_row
    std::size_t min_row = no_row, max_row = no_row;
    std::size_t first = no_row, last = no_row;  // first and last row with a value
    // Their values: a drawing asks for both of every piece in view, and
    // reading them from the column costs a cache miss each on a long log.
    double first_value = 0, last_value = 0;
    std::size_t first_missing = no_row;
    std::size_t missing = 0;

    static SeriesSummary join(const SeriesSummary& a, const SeriesSummary& b) noexcept;
};

// The summary of a gap-free piece (no row missing), its rows counted from the
// piece's first row: 48 bytes where a SeriesSummary takes 80, and a logger's
// log has a piece every hundred rows or so.
struct PieceSummary {
    static constexpr std::uint32_t no_offset = std::numeric_limits<std::uint32_t>::max();
    double min = 0, max = 0, first_value = 0, last_value = 0;
    std::uint32_t min_offset = no_offset, max_offset = no_offset;  // no_offset: a piece of no rows
    std::uint32_t first_offset = no_offset, last_offset = no_offset;

    // Of a summary of rows with none missing, from row `begin` on, each fewer than no_offset rows after it.
    static PieceSummary of(const SeriesSummary& s, std::size_t begin) noexcept;
    SeriesSummary at(std::size_t begin) const noexcept;
};

// One block of the running net charge, relative to the block's start: the
// sum of its rows' c*dt/3600 (A·h), and the lowest and highest running sum after
// each of its rows, with the first row (from the block's start) holding each.
struct ChargeBlock {
    double start = 0;  // the running charge before the block's first row
    double total = 0;
    double low = 0, high = 0;
    std::uint32_t low_row = 0, high_row = 0;
};

// The extremes of the running charge over whole blocks, as absolute values
// (start + low, start + high): the same bits a row-by-row pass gives.
struct ChargeExtent {
    double min = 0, max = 0;
    std::size_t min_row = no_row, max_row = no_row;  // no_row: no blocks

    static ChargeExtent join(const ChargeExtent& a, const ChargeExtent& b) noexcept;
};

}  // namespace detail

// One row of a series with its value.
struct RowValue {
    std::size_t row = 0;
    double value = 0;
    friend bool operator==(const RowValue&, const RowValue&) = default;
};

// What a row range of one series holds. Missing values (NaN) take no part in
// the extremes; ties go to the first row.
struct SeriesRange {
    std::optional<RowValue> min, max;      // empty when every row is missing
    std::optional<RowValue> first, last;   // the first and last row with a value
    std::size_t first_missing = no_row;    // the first missing row, no_row if none
    std::size_t missing = 0;               // how many rows are missing
};

// Min/max pyramid over one series of values (NaN = missing).
class SeriesIndex {
public:
    SeriesIndex() = default;
    // The values' column must stay where it is while the index is used.
    explicit SeriesIndex(SeriesValues values) { extend(values); }
    explicit SeriesIndex(std::span<const double> column) : SeriesIndex(SeriesValues::column(column)) {}

    // `values` is the series grown at its end, or changed from row
    // `first_changed` on (its column may have moved): indexes the rows that
    // are new or changed.
    void extend(SeriesValues values, std::size_t first_changed = no_row);
    void extend(std::span<const double> column) { extend(SeriesValues::column(column)); }

    std::size_t size() const noexcept { return values_.size(); }
    const SeriesValues& values() const noexcept { return values_; }
    // From this many new blocks on, extend reads them in shares on every core
    // (more than parallel_blocks by default).
    void split_from(std::size_t blocks) noexcept { split_from_blocks_ = blocks; }

    // Rows [first, end), end clamped to size(); O(log n).
    SeriesRange range(std::size_t first, std::size_t end) const;

    // The first missing row at or after `row`, or no_row; the first row with
    // a value at or after `row`, or size(). O(log of the runs of missing rows).
    std::size_t next_missing(std::size_t row) const noexcept;
    std::size_t next_present(std::size_t row) const noexcept;

    // Rows [first, end) as gap-free pieces in row order: calls
    // visit(range, gap_after) for each, with the first missing row after it
    // inside [first, end), or no_row. One search for the first piece, then a
    // step per piece.
    template <class Visit>
    void visit_pieces(std::size_t first, std::size_t end, Visit&& visit) const;

    // Rows [first, end) (one pixel column of a drawing) when they hold three
    // gap-free pieces or more and the pieces' summaries are kept: visit(range,
    // gap_after) as visit_pieces gives them for the first and the last piece,
    // and between those two strokes(lowest, highest) for each interval of
    // values that the pieces of two rows or more cover, each drawn as a line
    // from its lowest to its highest value, those that overlap joined, and
    // lone(row, value) for each piece of one row, in row order (drawn as a
    // dot, joined to nothing). Pieces whose strokes overlap, as a noisy
    // reading's do, cost O(log pieces) in all, not a step each; a piece of
    // one row a step of its own. False, having visited nothing, otherwise.
    template <class Visit, class Strokes, class Lone>
    bool visit_ends_and_strokes(std::size_t first, std::size_t end, Visit&& visit, Strokes&& strokes,
                                Lone&& lone) const;

    std::size_t memory_bytes() const noexcept {
        return tree_.memory_bytes() + missing_runs_.capacity() * sizeof(MissingRun) +
               pieces_.capacity() * sizeof(detail::PieceSummary) + spans_bytes();
    }

private:
    std::size_t spans_bytes() const noexcept {
        std::size_t bytes = 0;
        for (const auto& level : span_levels_) bytes += level.capacity() * sizeof(StrokeSpan);
        return bytes;
    }
    detail::SeriesSummary read(std::size_t first, std::size_t end) const noexcept;

    struct MissingRun {
        std::size_t first, end;
    };
    // What one share of the rows read by extend holds besides its blocks' summaries.
    struct Share;
    struct PieceBudget;
    // Reads blocks [first_block, end_block) once: their summaries into
    // `summaries`, their missing runs and gap-free pieces into `share`.
    void read_share(std::size_t first_block, std::size_t end_block, detail::SeriesSummary* summaries,
                    Share& share, PieceBudget& budget) const;
    // Joins the shares' runs and pieces to those of the rows before `kept`.
    void join_shares(std::size_t kept, std::vector<Share>& shares);

    SeriesValues values_;
    detail::BlockTree<detail::SeriesSummary> tree_;
    std::size_t split_from_blocks_ = parallel_blocks + 1;
    std::vector<MissingRun> missing_runs_;  // in row order; a log's gaps are few, a series without values is one
    // The summary of each gap-free piece (before the first missing run, between
    // two, after the last), kept while pieces are not too short (see join_shares): a
    // drawing asks for every piece in view, and most lie inside a pixel column.
    std::vector<detail::PieceSummary> pieces_;

    // The values a run of pieces covers as strokes: one interval, or several apart.
    struct StrokeSpan {
        double low = 0, high = 0;
        enum class Kind : std::uint8_t { none, joined, apart } kind = Kind::none;
        bool holds_lone = false;  // a piece of one row lies under it
    };
    static StrokeSpan join_spans(const StrokeSpan& a, const StrokeSpan& b) noexcept;
    StrokeSpan piece_span(std::size_t k) const noexcept;
    // A tree over the pieces' strokes: level L holds one span per 2^(L+1) pieces.
    std::vector<std::vector<StrokeSpan>> span_levels_;
    void update_spans(std::size_t valid);
    template <class Strokes, class Lone>
    void visit_spans(std::size_t level, std::size_t index, std::size_t first, std::size_t end, Strokes& strokes,
                     Lone& lone) const;
    // The first missing run that ends after `row` (their count when none does):
    // `row` lies in it, or in the piece of that number before it.
    std::size_t run_after(std::size_t row) const noexcept {
        return static_cast<std::size_t>(
            std::partition_point(missing_runs_.begin(), missing_runs_.end(),
                                 [row](const MissingRun& run) { return run.end <= row; }) -
            missing_runs_.begin());
    }
    std::size_t piece_begin(std::size_t k) const noexcept { return k == 0 ? 0 : missing_runs_[k - 1].end; }
    std::size_t piece_end(std::size_t k) const noexcept {
        return k < missing_runs_.size() ? missing_runs_[k].first : size();
    }

    // What range() answers, from a summary.
    static SeriesRange range_of(const detail::SeriesSummary& summary);
    // Rows [first, end) that lie in piece k or the missing run after it: from
    // the tree, or from the piece's summary when they are exactly that piece.
    SeriesRange range_in_piece(std::size_t first, std::size_t end, std::size_t k) const;
};

template <class Visit>
void SeriesIndex::visit_pieces(std::size_t first, std::size_t end, Visit&& visit) const {
    end = std::min(end, size());
    std::size_t k = run_after(first);
    for (std::size_t row = first; row < end;) {
        if (k < missing_runs_.size() && missing_runs_[k].first <= row) {
            row = missing_runs_[k++].end;
            continue;
        }
        const std::size_t piece_end = std::min(end, k < missing_runs_.size() ? missing_runs_[k].first : size());
        visit(range_in_piece(row, piece_end, k), piece_end < end ? piece_end : no_row);
        row = piece_end;
    }
}

template <class Visit, class Strokes, class Lone>
bool SeriesIndex::visit_ends_and_strokes(std::size_t first, std::size_t end, Visit&& visit, Strokes&& strokes,
                                         Lone&& lone) const {
    end = std::min(end, size());
    if (pieces_.empty() || first >= end) return false;
    std::size_t first_piece = run_after(first);
    if (first_piece < missing_runs_.size() && missing_runs_[first_piece].first <= first) ++first_piece;
    const std::size_t last_piece = run_after(end - 1);  // the piece of end - 1, or the one before its run
    if (last_piece < first_piece + 2) return false;
    const std::size_t head_end = piece_end(first_piece);
    visit(range_in_piece(std::max(first, piece_begin(first_piece)), head_end, first_piece), head_end);
    visit_spans(span_levels_.size(), 0, first_piece + 1, last_piece, strokes, lone);
    const std::size_t tail_end = std::min(end, piece_end(last_piece));
    visit(range_in_piece(piece_begin(last_piece), tail_end, last_piece), tail_end < end ? tail_end : no_row);
    return true;
}

template <class Strokes, class Lone>
void SeriesIndex::visit_spans(std::size_t level, std::size_t index, std::size_t first, std::size_t end,
                              Strokes& strokes, Lone& lone) const {
    const std::size_t begin = index << level;
    const std::size_t stop = std::min(pieces_.size(), (index + 1) << level);
    if (stop <= first || begin >= end || begin >= stop) return;
    const StrokeSpan span = level == 0 ? piece_span(index) : span_levels_[level - 1][index];
    if (level == 0 && span.holds_lone) {
        lone(piece_begin(index), pieces_[index].first_value);
        return;
    }
    if (first <= begin && stop <= end && span.kind != StrokeSpan::Kind::apart && !span.holds_lone) {
        if (span.kind == StrokeSpan::Kind::joined) strokes(span.low, span.high);
        return;
    }
    visit_spans(level - 1, 2 * index, first, end, strokes, lone);
    visit_spans(level - 1, 2 * index + 1, first, end, strokes, lone);
}

// The summary's figures over any row range (what compute_range_statistics
// answers by a pass over the rows) in O(log n): charge in and out with the
// rows' intervals, counts and sums of positive and negative currents, the
// temperature's count, sum, min and max, and the sum of intervals.
class StatisticsIndex {
public:
    StatisticsIndex() = default;
    // The table must stay where it is while the index is used.
    explicit StatisticsIndex(const LogTable& table) { extend(table); }

    // `table` grew at its end, or its rows from `first_changed` on were read
    // again: indexes the rows that are new or changed.
    void extend(const LogTable& table, std::size_t first_changed = no_row);

    std::size_t size() const noexcept { return tree_.size(); }
    // From this many new blocks on, extend reads them on two cores (more than parallel_blocks by default).
    void split_from(std::size_t blocks) noexcept { tree_.split_from(blocks); }

    // Rows [first, end), end clamped to the rows indexed; agrees with
    // compute_range_statistics to rounding.
    RangeStatistics statistics(std::size_t first, std::size_t end) const;

    std::size_t memory_bytes() const noexcept { return tree_.memory_bytes(); }

private:
    StatisticsSums read(std::size_t first, std::size_t end) const noexcept;

    std::span<const double> current_;
    std::span<const double> temperature_;
    std::optional<RowIntervals> intervals_;
    detail::BlockTree<StatisticsSums, statistics_block_rows> tree_;
};

// The running net charge of a log, Q_i = sum over k <= i of c_k * dt_k / 3600
// (A·h), with the summary's current (missing as 0) and intervals, answered
// for any row range without a value per row: each block of range_block_rows
// rows keeps the charge before it and the extremes of its running sum
// relative to that, and a tree over the blocks finds the extremes of many.
// Q_i is always start of its block + the block's running sum up to i, so every
// way of asking gives the same bits.
class ChargeIndex {
public:
    ChargeIndex() = default;
    // The table must stay where it is while the index is used.
    explicit ChargeIndex(const LogTable& table) { extend(table); }

    // `table` grew at its end, or its rows from `first_changed` on were read
    // again: indexes the rows that are new or changed.
    void extend(const LogTable& table, std::size_t first_changed = no_row);

    std::size_t size() const noexcept { return rows_; }
    // From this many new blocks on, extend sums them on two cores (more than parallel_blocks by default).
    void split_from(std::size_t blocks) noexcept {
        split_from_blocks_ = blocks;
        tree_.split_from(blocks);
    }

    // Q of one row, in A·h; O(range_block_rows).
    double charge_at(std::size_t row) const noexcept;

    // Rows [first, end) of Q, end clamped to size(); ties go to the first row.
    // Never missing: a missing current counts 0. O(log n + range_block_rows).
    SeriesRange range(std::size_t first, std::size_t end) const;

    // What a SeriesIndex answers for drawing: Q has no missing rows, so one piece.
    std::size_t next_missing(std::size_t) const noexcept { return no_row; }
    std::size_t next_present(std::size_t row) const noexcept { return row; }
    // A column is one piece: there are never strokes between pieces to join.
    template <class Visit, class Strokes, class Lone>
    bool visit_ends_and_strokes(std::size_t, std::size_t, Visit&&, Strokes&&, Lone&&) const noexcept {
        return false;
    }
    template <class Visit>
    void visit_pieces(std::size_t first, std::size_t end, Visit&& visit) const {
        end = std::min(end, size());
        if (first < end) visit(range(first, end), no_row);
    }

    std::size_t memory_bytes() const noexcept {
        return blocks_.capacity() * sizeof(detail::ChargeBlock) + tree_.memory_bytes();
    }

private:
    // c*dt/3600 of a row, A·h.
    double step(std::size_t row) const noexcept;
    // Rows [first, end) into `out`, each block read from its start.
    void scan(std::size_t first, std::size_t end, SeriesRange& out) const noexcept;
    // Block `block` without its start.
    detail::ChargeBlock summarise(std::size_t block) const noexcept;
    // The extremes of blocks [from, to) as absolute values.
    detail::ChargeExtent extent_of(std::size_t from, std::size_t to) const noexcept;

    std::span<const double> current_;
    std::optional<RowIntervals> intervals_;
    std::size_t rows_ = 0;
    std::vector<detail::ChargeBlock> blocks_;
    std::size_t split_from_blocks_ = parallel_blocks + 1;
    // Over blocks: its "rows" are blocks, range_fanout of them a leaf.
    detail::BlockTree<detail::ChargeExtent, range_fanout> tree_;
};

}  // namespace logview
