#include "row_placement.h"

#include <algorithm>
#include <cmath>

#include "data_cursor.h"

namespace logview::chart {

namespace {

// Half a step beside the rows: half a position, or half the median step of a time axis.
double half_step(const TimeAxis* time) {
    return time && time->median_step_s ? *time->median_step_s / 2 : 0.5;
}

}  // namespace

double RowPlacement::last_x() const noexcept {
    if (time_) return time_->last_x();
    return positions_->labels->empty() ? 0.0 : static_cast<double>(positions_->labels->size() - 1);
}

std::span<const std::size_t> RowPlacement::breaks() const noexcept {
    if (!time_) return {};
    return time_->gap_rows;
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
        const auto [low, high] = std::minmax_element(x.begin() + static_cast<std::ptrdiff_t>(first),
                                                     x.begin() + static_cast<std::ptrdiff_t>(last) + 1);
        return {*low - 0.5, *high + 0.5};
    }
    const std::vector<double>& x = time_->x;
    const double half = half_step(time_.get());
    const auto beside = [&](double own, double neighbour) {
        const double between = std::abs(own - neighbour) / 2;
        return between > 0 ? std::min(half, between) : half;
    };
    const double lower = x[first] - (first > 0 ? beside(x[first], x[first - 1]) : half);
    const double upper = x[last] + (last + 1 < x.size() ? beside(x[last], x[last + 1]) : half);
    return {lower, upper};
}

std::optional<std::size_t> RowPlacement::row_near(double at) const {
    if (!positions_ || rows() == 0 || !std::isfinite(at)) return std::nullopt;
    const double half = half_step(time_.get());
    if (at < -half || at > last_x() + half) return std::nullopt;
    if (!time_) {
        const auto position = static_cast<std::size_t>(std::lround(std::clamp(at, 0.0, last_x())));
        return first_row_at(*positions_, position);
    }
    if (time_->gap_around(at)) return std::nullopt;
    const std::vector<double>& x = time_->x;
    const auto after = std::upper_bound(x.begin(), x.end(), at);
    auto nearest = after == x.begin() ? after : after - 1;
    if (after != x.end() && (after == x.begin() || *after - at < at - *nearest)) nearest = after;
    return static_cast<std::size_t>(std::lower_bound(x.begin(), nearest, *nearest) - x.begin());
}

}  // namespace logview::chart
