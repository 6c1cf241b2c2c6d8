#pragma once
// Answers about any row range of a log in O(log n): summaries of fixed blocks
// of rows kept in a tree (each node summarises up to range_fanout nodes below
// it), plus at most two partial blocks read row by row. Sums live per block,
// not as running totals over all rows: a running total would double the
// memory of a series, and one huge reading (an instrument's 9.9E37 overflow
// code) would leave no precision to every range that starts after it.

#include <algorithm>
#include <cstddef>
#include <future>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "log/stats/log_statistics.h"
#include "log/table/log_table.h"
#include "log/table/row_values.h"
#include "log/table/series_values.h"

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
        if (levels_.empty()) levels_.emplace_back();
        const std::size_t blocks = (rows + BlockRows - 1) / BlockRows;
        std::size_t dirty = std::min(rows_ / BlockRows, blocks);  // the last, partial block is summarised again
        // An eighth more room, for rows a followed log appends: without it the
        // first append copies every block's summary, and the old copy stays
        // with the allocator.
        if (blocks > levels_[0].capacity()) levels_[0].reserve(blocks + blocks / 8);
        levels_[0].resize(blocks);
        const auto summarise = [&](std::size_t from, std::size_t to) {
            for (std::size_t block = from; block < to; ++block)
                levels_[0][block] =
                    read(block * BlockRows, std::min(rows, (block + 1) * BlockRows));
        };
        if (blocks - dirty >= split_from_blocks_ && blocks > dirty) {
            const std::size_t middle = dirty + (blocks - dirty) / 2;
            std::future<void> later = std::async(std::launch::async, summarise, middle, blocks);
            summarise(dirty, middle);
            later.get();
        } else {
            summarise(dirty, blocks);
        }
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

    // The summaries of the blocks of rows, in row order.
    const std::vector<Summary>& blocks() const noexcept { return levels_.front(); }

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

struct StatisticsSums {
    double charge_in = 0, charge_out = 0;  // A·s
    double sum_pos = 0, sum_neg = 0;
    std::size_t count_pos = 0, count_neg = 0;
    double max_pos = 0, min_neg = 0;  // valid when their count is above 0
    double duration_s = 0;
    double temp_sum = 0;
    std::size_t temp_count = 0;
    double temp_min = 0, temp_max = 0;  // valid when temp_count is above 0

    static StatisticsSums join(const StatisticsSums& a, const StatisticsSums& b) noexcept;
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
    // From this many new blocks on, extend reads them on two cores (more than parallel_blocks by default).
    void split_from(std::size_t blocks) noexcept { tree_.split_from(blocks); }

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

    std::size_t memory_bytes() const noexcept {
        return tree_.memory_bytes() + missing_runs_.capacity() * sizeof(MissingRun) +
               pieces_.capacity() * sizeof(detail::SeriesSummary);
    }

private:
    detail::SeriesSummary read(std::size_t first, std::size_t end) const noexcept;
    // Adds the missing rows among [first, end), which follow every run noted so far.
    void note_missing(std::size_t first, std::size_t end);
    // Summarises the gap-free pieces from the first that ends after `kept` on.
    void update_pieces(std::size_t kept);

    struct MissingRun {
        std::size_t first, end;
    };

    SeriesValues values_;
    detail::BlockTree<detail::SeriesSummary> tree_;
    std::vector<MissingRun> missing_runs_;  // in row order; a log's gaps are few, a series without values is one
    // The summary of each gap-free piece (before the first missing run, between
    // two, after the last), kept while there are fewer pieces than blocks: a
    // drawing asks for every piece in view, and most lie inside a pixel column.
    std::vector<detail::SeriesSummary> pieces_;

    // What range() answers, from a summary.
    SeriesRange range_of(const detail::SeriesSummary& summary) const;
    // Rows [first, end) from the tree, or from piece k's summary when they are exactly that piece.
    detail::SeriesSummary summary(std::size_t first, std::size_t end, std::size_t k) const;
};

template <class Visit>
void SeriesIndex::visit_pieces(std::size_t first, std::size_t end, Visit&& visit) const {
    end = std::min(end, size());
    // Run k is the first missing run that ends after `row`; row lies in it or in piece k before it.
    std::size_t k = static_cast<std::size_t>(
        std::partition_point(missing_runs_.begin(), missing_runs_.end(),
                             [first](const MissingRun& run) { return run.end <= first; }) -
        missing_runs_.begin());
    for (std::size_t row = first; row < end;) {
        if (k < missing_runs_.size() && missing_runs_[k].first <= row) {
            row = missing_runs_[k++].end;
            continue;
        }
        const std::size_t piece_end = std::min(end, k < missing_runs_.size() ? missing_runs_[k].first : size());
        visit(range_of(summary(row, piece_end, k)), piece_end < end ? piece_end : no_row);
        row = piece_end;
    }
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

    // `table` is the log grown by rows at its end: indexes the new rows.
    void extend(const LogTable& table);

    std::size_t size() const noexcept { return tree_.size(); }
    // From this many new blocks on, extend reads them on two cores (more than parallel_blocks by default).
    void split_from(std::size_t blocks) noexcept { tree_.split_from(blocks); }

    // Rows [first, end), end clamped to the rows indexed; agrees with
    // compute_range_statistics to rounding.
    RangeStatistics statistics(std::size_t first, std::size_t end) const;

    std::size_t memory_bytes() const noexcept { return tree_.memory_bytes(); }

private:
    detail::StatisticsSums read(std::size_t first, std::size_t end) const noexcept;

    std::span<const double> current_;
    std::span<const double> temperature_;
    std::optional<RowIntervals> intervals_;
    detail::BlockTree<detail::StatisticsSums, statistics_block_rows> tree_;
};

}  // namespace logview
