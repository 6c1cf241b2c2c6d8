#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "log/index/time_positions.h"
#include "log/table/row_values.h"
#include "log/table/log_table.h"

namespace logview {

// Where the steps of a time axis come from.
enum class TimeAxisSteps {
    timestamps,          // the summary's intervals, from timestamp_ms
    labels,              // a log without timestamp_ms whose labels all read as H:MM:SS[.fff], never going back
    one_second_per_row,  // any other log without timestamp_ms
};

// 2000-01-01 00:00:00 UTC in ms: an earlier first stamp is a counter, not a date.
inline constexpr double first_dated_stamp_ms = 946'684'800'000.0;

// Rows placed by time as logged: x_0 = 0 and x_i = x_(i-1) + step_i, in
// seconds, with step_i the summary's interval of row i (RowIntervals) or, for
// TimeAxisSteps::labels, the step from the label of the row before to its own
// (0 when its label is missing). x never decreases.
//
// x is not stored: between the rows where a stamp is missing or goes back,
// x_i = x_first + (ts_i - ts_first) / 1000, so the axis keeps one stretch per
// such row and reads the stamps of the table (or the labels of the
// positions) it was made from, which must outlive it unchanged. A log of ten
// million rows then costs a few kilobytes, not 80 MB.
class TimeAxis {
public:
    TimeAxisSteps steps() const noexcept { return steps_; }
    std::size_t size() const noexcept { return rows_; }
    // Seconds since the first row; row < size().
    double x(std::size_t row) const noexcept;
    double last_x() const noexcept { return rows_ == 0 ? 0.0 : x(rows_ - 1); }
    // The median of the positive steps of rows i >= 1 (the mean of the two
    // middle ones for an even count); none when no step is positive.
    const std::optional<double>& median_step_s() const noexcept { return median_step_s_; }
    // The rows i >= 1 whose step is longer than gap_factor x the median, in row order.
    const std::vector<std::size_t>& gap_rows() const noexcept { return gap_rows_; }
    // The first present stamp, when it is a date (not before first_dated_stamp_ms).
    const std::optional<double>& start_ms() const noexcept { return start_ms_; }

    // The step of x into `row` >= 1, from x of the row before.
    double step_into(std::size_t row) const noexcept { return x(row) - x(row - 1); }
    // The gap row whose step spans `t` (x of the row before < t < x of the row), if any.
    std::optional<std::size_t> gap_around(double t) const noexcept;
    // The first row whose x is not below `t` (size() when none), and the first above it.
    std::size_t lower_bound(double t) const noexcept;
    std::size_t upper_bound(double t) const noexcept;
    // The first row from `from` on whose x makes `past` true (size() when
    // none), for a `past` false up to some x and true from there on. Looked
    // for among the first rows' x of the blocks of rows, which lie side by
    // side, then among one block's rows: a search over the rows themselves
    // reads stamps megabytes apart, a cache miss each.
    template <class Past>
    std::size_t first_row_past(std::size_t from, const Past& past) const;

private:
    friend TimeAxis compute_time_axis(const LogTable& table, std::shared_ptr<const TimePositions> positions);

    // Rows from first_row on, up to the next stretch, stand at base_x plus their
    // stamp's distance from base_stamp, or all at base_x when their stamps are missing.
    struct Stretch {
        std::size_t first_row;
        double base_x;
        double base_stamp;
        bool held;
        // The x of a row of the stretch whose stamp is `stamp`.
        double x_at(double stamp) const noexcept { return held ? base_x : base_x + (stamp - base_stamp) / 1000.0; }
    };
    double label_seconds(std::size_t position) const noexcept;
    void index_blocks();

    TimeAxisSteps steps_ = TimeAxisSteps::one_second_per_row;
    std::size_t rows_ = 0;
    std::span<const double> stamps_;
    std::vector<Stretch> stretches_;
    // Per block of stretch_block_rows rows, the stretch its first row lies in: x looks only from there.
    static constexpr std::size_t stretch_block_rows = 256;
    std::vector<std::size_t> first_stretch_of_block_;
    std::vector<double> block_first_x_;  // x of each block's first row (any steps)
    std::shared_ptr<const TimePositions> positions_;  // for the labels' steps
    bool absent_first_label_ = false;
    double first_seconds_ = 0;
    std::optional<double> median_step_s_;
    std::vector<std::size_t> gap_rows_;
    std::optional<double> start_ms_;
};

template <class Past>
std::size_t TimeAxis::first_row_past(std::size_t from, const Past& past) const {
    constexpr std::size_t block_rows = stretch_block_rows;
    const std::size_t blocks = block_first_x_.size();
    // The first block past, of those starting after `from`: in widening steps, then by halving.
    std::size_t low = from / block_rows + 1, high = low;
    for (std::size_t step = 1; high < blocks && !past(block_first_x_[high]); step *= 2) {
        low = high + 1;
        high += step;
    }
    high = std::min(high, blocks);
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (past(block_first_x_[middle]))
            high = middle;
        else
            low = middle + 1;
    }
    // The row is in the block before it, not before `from`.
    std::size_t first = std::max(from, (low - 1) * block_rows);
    std::size_t end = std::min(low * block_rows, rows_);
    while (first < end) {
        const std::size_t middle = first + (end - first) / 2;
        if (past(x(middle)))
            end = middle;
        else
            first = middle + 1;
    }
    return first;
}

// The seconds of an H:MM:SS[.fff] label (hours of any number of digits,
// minutes and seconds of two digits below 60, a fraction of any number of
// digits), its whole seconds below hms_seconds_limit; none for any other text.
std::optional<double> hms_fraction_seconds(std::string_view label) noexcept;

// Which steps the time axis of `table` (with the positions of its rows) takes.
TimeAxisSteps time_axis_steps(const LogTable& table, const TimePositions& positions);

// Whether some step is positive: without one a time axis shows nothing and is
// not offered. Stops at the first positive step found; needs no memory.
bool has_positive_time_step(const LogTable& table, const TimePositions& positions);

// The time axis of `table`, whose rows `positions` places (kept by the axis for
// the labels' steps). One pass over the rows for most logs (the median is
// bracketed by a sample of the steps first); memory of a few bytes per row
// only when the sample misled, for a second pass.
TimeAxis compute_time_axis(const LogTable& table, std::shared_ptr<const TimePositions> positions);

// `table` and its positions grew, or their rows from some row on were read
// again: the axis made anew for them, as the median (so the gaps) is one of all rows.
void extend_time_axis(TimeAxis& axis, const LogTable& table, std::shared_ptr<const TimePositions> positions);

// The rows whose x lies in [lower, upper]: one range, empty when none.
RowRange rows_between(const TimeAxis& axis, double lower, double upper);

}  // namespace logview
