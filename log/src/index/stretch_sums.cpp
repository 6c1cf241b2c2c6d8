/*
 * Two indexes answer sums over a row range through a tree, handing it read() as the way to add up
 * rows directly. Each extend() points the index at the current data and then brings the tree up to
 * date, so it has to run before sums() and again whenever rows change or are appended.
 */
#include "log/index/stretch_sums.h"

#include <algorithm>
#include <cmath>

#include "log/stats/statistics_sums.h"

namespace logview {

void EnergyIndex::extend(const LogTable& table, std::size_t first_changed) {
    current_ = table.current_A();
    voltage_ = table.voltage_V();
    // Columns and intervals are replaced before the tree grows, because grow() calls read(), which
    // uses them.
    intervals_.emplace(table);
    // With 1000 rows indexed, a first change at 800 and 1200 rows now, the tree is cut back to 800
    // and grown to 1200. A change beyond the indexed rows cuts nothing.
    tree_.truncate(std::min(first_changed, tree_.size()));
    tree_.grow(table.row_count(), [this](std::size_t first, std::size_t end) { return read(first, end); });
}

EnergySums EnergyIndex::read(std::size_t first, std::size_t end) const noexcept {
    EnergySums out;
    const RowIntervals& intervals = *intervals_;
    for (std::size_t row = first; row < end; ++row) out.add_row(current_[row], intervals[row], voltage_[row]);
    return out;
}

EnergySums EnergyIndex::sums(std::size_t first, std::size_t end) const {
    return tree_.query(first, end, [this](std::size_t from, std::size_t to) { return read(from, to); });
}

void ValueSumIndex::extend(std::span<const double> column, std::size_t first_changed) {
    // The span doesn't own the column, whose data must stay in place for as long as sums() may
    // read it.
    values_ = column;
    tree_.truncate(std::min(first_changed, tree_.size()));
    tree_.grow(column.size(), [this](std::size_t first, std::size_t end) { return read(first, end); });
}

ValueSums ValueSumIndex::read(std::size_t first, std::size_t end) const noexcept {
    // A local sum the compiler keeps in a register; a NaN adds +0.0.
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t row = first; row < end; ++row) {
        const double v = values_[row];
        const bool present = !std::isnan(v);
        sum += select_or_zero(present, v);
        // Only present values count, so 2, NaN, 4 gives a sum of 6 and a count of 2, and the gap
        // doesn't pull the mean down.
        count += static_cast<std::size_t>(present);
    }
    return {sum, count};
}

ValueSums ValueSumIndex::sums(std::size_t first, std::size_t end) const {
    return tree_.query(first, end, [this](std::size_t from, std::size_t to) { return read(from, to); });
}

}  // namespace logview
