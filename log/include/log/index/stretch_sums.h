#pragma once
// Sums over any row range in O(log n) for the lines on rows in view and
// between markers, each from blocks of statistics_block_rows rows kept in a
// tree, as StatisticsIndex keeps the charge: the energy of a log with a
// voltage, and the sum of a column's present values for its mean.

#include <cstddef>
#include <optional>
#include <span>

#include "log/index/range_index.h"
#include "log/stats/energy_sums.h"
#include "log/table/log_table.h"
#include "log/table/row_values.h"

namespace logview {

// The energy of any row range: what compute_energy answers by a pass over the
// rows, to rounding.
class EnergyIndex {
public:
    EnergyIndex() = default;
    // The table must have a voltage and stay where it is while the index is used.
    explicit EnergyIndex(const LogTable& table) { extend(table); }

    // `table` grew at its end, or its rows from `first_changed` on were read
    // again: indexes the rows that are new or changed.
    void extend(const LogTable& table, std::size_t first_changed = no_row);

    std::size_t size() const noexcept { return tree_.size(); }
    // From this many new blocks on, extend reads them on two cores (more than parallel_blocks by default).
    void split_from(std::size_t blocks) noexcept { tree_.split_from(blocks); }

    // Rows [first, end), end clamped to the rows indexed.
    EnergySums sums(std::size_t first, std::size_t end) const;

    std::size_t memory_bytes() const noexcept { return tree_.memory_bytes(); }

private:
    EnergySums read(std::size_t first, std::size_t end) const noexcept;

    std::span<const double> current_;
    std::span<const double> voltage_;
    std::optional<RowIntervals> intervals_;
    detail::BlockTree<EnergySums, statistics_block_rows> tree_;
};

// The present values of a row range of a column (NaN missing): their sum and count.
struct ValueSums {
    double sum = 0;
    std::size_t count = 0;

    static ValueSums join(const ValueSums& earlier, const ValueSums& later) noexcept {
        return {earlier.sum + later.sum, earlier.count + later.count};
    }
    std::optional<double> mean() const noexcept {
        if (count == 0) return std::nullopt;
        return sum / static_cast<double>(count);
    }
};

class ValueSumIndex {
public:
    ValueSumIndex() = default;
    // The column must stay where it is while the index is used.
    explicit ValueSumIndex(std::span<const double> column) { extend(column); }

    // `column` grew at its end (it may have moved), or its rows from
    // `first_changed` on changed: indexes the rows that are new or changed.
    void extend(std::span<const double> column, std::size_t first_changed = no_row);

    std::size_t size() const noexcept { return tree_.size(); }
    void split_from(std::size_t blocks) noexcept { tree_.split_from(blocks); }

    // Rows [first, end), end clamped to the rows indexed.
    ValueSums sums(std::size_t first, std::size_t end) const;

    std::size_t memory_bytes() const noexcept { return tree_.memory_bytes(); }

private:
    ValueSums read(std::size_t first, std::size_t end) const noexcept;

    std::span<const double> values_;
    detail::BlockTree<ValueSums, statistics_block_rows> tree_;
};

}  // namespace logview
