/*
 * Converts rows to x values and back on one of two scales: label positions one unit apart, or the
 * time axis when there is one. Nearly every method branches on time_, and half_step sets how far
 * beyond the outer rows an x still counts.
 */
#include "row_placement.h"

#include <algorithm>
#include <cmath>

#include "data_cursor.h"

namespace logview::chart {

namespace {

// Half a step beside the rows: half a position, or half the median step of a time axis.
double half_step(const TimeAxis* time) {
    return time && time->median_step_s() ? *time->median_step_s() / 2 : 0.5;
}

}  // namespace

double RowPlacement::last_x() const noexcept {
    if (time_) return time_->last_x();
    return positions_->labels->empty() ? 0.0 : static_cast<double>(positions_->labels->size() - 1);
}

std::span<const std::size_t> RowPlacement::breaks() const noexcept {
    if (!time_) return {};
    return time_->gap_rows();
}

std::vector<RowRange> RowPlacement::rows_between(double lower, double upper) const {
    if (!time_) return logview::rows_between(*positions_, lower, upper);
    const RowRange range = logview::rows_between(*time_, lower, upper);
    if (range.first == range.end) return {};
    return {range};
}

std::pair<double, double> RowPlacement::range_of_rows(std::size_t first, std::size_t last) const {
    if (!time_) {
        const auto& x = positions_->x;
        // Label positions may go back, so the extremes can lie anywhere among the rows, not just
        // at the ends. Rows at 3, 4 and 2 give 1.5 to 4.5.
        const auto [low, high] = std::minmax_element(x.begin() + static_cast<std::ptrdiff_t>(first),
                                                     x.begin() + static_cast<std::ptrdiff_t>(last) + 1);
        return {*low - 0.5, *high + 0.5};
    }
    const TimeAxis& axis = *time_;
    const double half = half_step(time_.get());
    // Half the distance to the neighbour, capped at half a median step. With a median of 10, a
    // neighbour 4 away gives 2 and one 60 away gives 5; a neighbour at the same x gives the full
    // 5.
    const auto beside = [&](double own, double neighbour) {
        const double between = std::abs(own - neighbour) / 2;
        return between > 0 ? std::min(half, between) : half;
    };
    const double lower = axis.x(first) - (first > 0 ? beside(axis.x(first), axis.x(first - 1)) : half);
    const double upper = axis.x(last) + (last + 1 < axis.size() ? beside(axis.x(last), axis.x(last + 1)) : half);
    return {lower, upper};
}

std::optional<std::size_t> RowPlacement::row_near(double at, bool last) const {
    if (!positions_ || rows() == 0 || !std::isfinite(at)) return std::nullopt;
    const double half = half_step(time_.get());
    if (at < -half || at > last_x() + half) return std::nullopt;
    if (!time_) {
        // The clamp keeps the margin's values on a real position: -0.3 becomes 0.
        const auto position = static_cast<std::size_t>(std::lround(std::clamp(at, 0.0, last_x())));
        return last ? last_row_at(*positions_, position) : first_row_at(*positions_, position);
    }
    if (time_->gap_around(at)) return std::nullopt;
    const TimeAxis& axis = *time_;
    const std::size_t after = axis.upper_bound(at);
    std::size_t nearest = after == 0 ? 0 : after - 1;
    // A tie stays with the earlier row. For rows at 0, 10 and 20, 14 gives after = 2 and nearest =
    // 1, kept because 6 is not less than 4.
    if (after < axis.size() && (after == 0 || axis.x(after) - at < at - axis.x(nearest))) nearest = after;
    // x never goes back on a time axis: the rows at one x stand side by side.
    return last ? axis.upper_bound(axis.x(nearest)) - 1 : axis.lower_bound(axis.x(nearest));
}

}  // namespace logview::chart
