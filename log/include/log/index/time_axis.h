#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "log/index/time_positions.h"
#include "log/table/log_table.h"

namespace logview {

// Where the steps of a time axis come from.
enum class TimeAxisSteps {
    timestamps,          // the summary's intervals, from timestamp_ms
    labels,              // a log without timestamp_ms whose labels all read as H:MM:SS[.fff], never going back
    one_second_per_row,  // any other log without timestamp_ms
};

// A step of x longer than this many times the median positive step is a gap.
inline constexpr double gap_factor = 10.0;
// 2000-01-01 00:00:00 UTC in ms: an earlier first stamp is a counter, not a date.
inline constexpr double first_dated_stamp_ms = 946'684'800'000.0;

// Rows placed by time as logged: x_0 = 0 and x_i = x_(i-1) + step_i, in
// seconds, with step_i the summary's interval of row i (RowIntervals) or, for
// TimeAxisSteps::labels, the step from the last present label before row i to
// its own (0 when its label is missing). x never decreases.
struct TimeAxis {
    std::vector<double> x;  // one per row
    TimeAxisSteps steps = TimeAxisSteps::one_second_per_row;
    // The median of the positive steps of rows i >= 1 (the mean of the two
    // middle ones for an even count); none when no step is positive.
    std::optional<double> median_step_s;
    // The rows i >= 1 whose step is longer than gap_factor x the median, in row order.
    std::vector<std::size_t> gap_rows;
    // The first present stamp, when it is a date (not before first_dated_stamp_ms).
    std::optional<double> start_ms;

    std::size_t size() const noexcept { return x.size(); }
    double last_x() const noexcept { return x.empty() ? 0.0 : x.back(); }
    // The step of x into gap row `row` (from x of the row before it).
    double step_into(std::size_t row) const noexcept { return x[row] - x[row - 1]; }
    // The gap row whose step spans `t` (x of the row before < t < x of the row), if any.
    std::optional<std::size_t> gap_around(double t) const noexcept;
};

// The seconds of an H:MM:SS[.fff] label (hours of any number of digits,
// minutes and seconds of two digits below 60, a fraction of any number of
// digits); none for any other text.
std::optional<double> hms_fraction_seconds(std::string_view label) noexcept;

// Which steps the time axis of `table` (with the positions of its rows) takes.
TimeAxisSteps time_axis_steps(const LogTable& table, const TimePositions& positions);

// Whether some step is positive: without one a time axis shows nothing and is
// not offered. Stops at the first positive step found; needs no memory.
bool has_positive_time_step(const LogTable& table, const TimePositions& positions);

// The time axis of `table`. Needs no memory beyond its own.
TimeAxis compute_time_axis(const LogTable& table, const TimePositions& positions);

// `table` and `positions` grew, or their rows from `first_changed` on were
// read again: brings `axis` up to date with them, as compute_time_axis would
// give it. The median, so the gaps, are found again over all rows.
void extend_time_axis(TimeAxis& axis, const LogTable& table, const TimePositions& positions,
                      std::size_t first_changed);

// The rows whose x lies in [lower, upper]: one range, empty when none.
RowRange rows_between(const TimeAxis& axis, double lower, double upper);

}  // namespace logview
