#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "log/index/time_axis.h"
#include "log/index/time_positions.h"

namespace logview::chart {

// Where the chart puts each row on its time axis: at the position of its
// elapsed_hms label (0, 1, 2, ... for the distinct labels), or, with a time
// axis, at its seconds since the first row. Every x the chart draws, indexes
// or reads back comes from here, so a panel added later places its rows alike.
class RowPlacement {
public:
    RowPlacement() = default;
    explicit RowPlacement(std::shared_ptr<const TimePositions> positions,
                          std::shared_ptr<const TimeAxis> time = nullptr)
        : positions_(std::move(positions)), time_(std::move(time)) {}

    bool empty() const noexcept { return !positions_; }
    bool in_time() const noexcept { return time_ != nullptr; }
    const TimePositions& positions() const noexcept { return *positions_; }
    // The time axis, or null in the labels' positions.
    const TimeAxis* time() const noexcept { return time_.get(); }
    const std::shared_ptr<const TimeAxis>& shared_time() const noexcept { return time_; }

    std::size_t rows() const noexcept { return positions_->x.size(); }
    double x(std::size_t row) const noexcept {
        return time_ ? time_->x(row) : static_cast<double>(positions_->x[row]);
    }
    // The largest x of any row (0 without rows).
    double last_x() const noexcept;
    // x never goes back from one row to the next (a graph can draw the curve).
    bool non_decreasing() const noexcept { return time_ || positions_->non_decreasing; }
    // Rows after which the curves break: the gaps of a time axis.
    std::span<const std::size_t> breaks() const noexcept;

    // The rows whose x lies in [lower, upper], one range per run of rows whose x never goes back.
    std::vector<RowRange> rows_between(double lower, double upper) const;
    // The x range that shows rows first..last (inclusive) and no row beside them
    // whose x differs: half a step to the neighbours either side.
    std::pair<double, double> range_of_rows(std::size_t first, std::size_t last) const;

    // The first row at the x nearest to `at` (the last one when `last`);
    // nothing beyond half a step outside the rows. With a time axis, nothing
    // either where `at` lies inside a gap.
    std::optional<std::size_t> row_near(double at, bool last = false) const;

private:
    std::shared_ptr<const TimePositions> positions_;
    std::shared_ptr<const TimeAxis> time_;
};

}  // namespace logview::chart
