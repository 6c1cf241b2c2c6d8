#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <vector>

#include "log/table/log_table.h"

namespace logview {

// The current a row counts with everywhere (charge, extremes, drawing,
// smoothing, phases): its reading, or 0 where the reading is missing.
inline double current_or_zero(double reading) noexcept { return std::isnan(reading) ? 0.0 : reading; }

// current_or_zero of every row.
std::vector<double> current_series(const LogTable& table);

// Each row's power, voltage_V times current_A as read (NaN where either is
// missing), into rows [first, row_count()) of `into`, which is sized to the
// table's rows (first is clamped to its old size).
void fill_power(const LogTable& table, std::size_t first, NumberColumn& into);

// A step longer than this many times the median positive interval (or step
// of a time axis) is a gap: the logger paused.
inline constexpr double gap_factor = 10.0;

// The seconds each row's reading stands for: the time since the row before.
// With a timestamp_ms column, 0 for the first row, for a step back in time and
// where either stamp is missing, else (ts_i - ts_(i-1)) / 1000; without one,
// 0 for the first row and 1 for every other. A view: the table must outlive it.
class RowIntervals {
public:
    explicit RowIntervals(const LogTable& table) noexcept
        : stamps_(table.numeric(columns::timestamp_ms)), stamped_(table.has_column(columns::timestamp_ms)) {}

    bool from_timestamps() const noexcept { return stamped_; }

    double operator[](std::size_t row) const noexcept {
        if (row == 0) return 0.0;
        if (!stamped_) return 1.0;
        return of_step(stamps_[row] - stamps_[row - 1]);
    }

    // The step in ms from the row before to a row >= 1: ts_i - ts_(i-1), NaN
    // when either stamp is missing; 1000 without a timestamp_ms column.
    double step_ms(std::size_t row) const noexcept { return stamped_ ? stamps_[row] - stamps_[row - 1] : 1000.0; }

    // The interval a step gives: of_step(step_ms(i)) == (*this)[i] for i >= 1.
    static double of_step(double step_ms) noexcept { return step_ms > 0.0 ? step_ms / 1000.0 : 0.0; }

    // The largest step whose interval is at most `seconds` (>= 0): an interval
    // exceeds `seconds` exactly when its step exceeds this, so a pass that only
    // compares intervals divides for none of its rows. Found from seconds * 1000
    // by the few neighbouring doubles that round otherwise (a division rounds
    // monotonically).
    static double longest_step_within(double seconds) noexcept {
        constexpr double infinity = std::numeric_limits<double>::infinity();
        double step = seconds * 1000.0;
        while (step > 0.0 && of_step(step) > seconds) step = std::nextafter(step, 0.0);
        while (step < infinity && of_step(std::nextafter(step, infinity)) <= seconds) step = std::nextafter(step, infinity);
        return step;
    }

private:
    std::span<const double> stamps_;
    bool stamped_;
};

}  // namespace logview
