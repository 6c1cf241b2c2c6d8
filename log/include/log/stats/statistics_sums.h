#pragma once
// The sums behind the summary's figures, written once: the summary, the range
// index's blocks and the phases all add their rows here, so that their charge,
// means and extremes follow one rule and one rounding.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "log/table/row_values.h"

namespace logview {

struct RangeStatistics;

// x where keep holds, else +0.0, without a branch: in noise the sign of a
// current is a coin toss from row to row, and a mispredicted branch per row
// costs more than the sums. Adding +0.0 leaves a sum of terms of one sign
// (never -0.0, as it starts at +0.0) exactly as it was.
inline double select_or_zero(bool keep, double x) noexcept {
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) & (0 - static_cast<std::uint64_t>(keep)));
}

// Sums over rows in the order they are added. A row brings its current
// reading (missing counts as 0), its interval in seconds and its temperature
// (NaN when missing). The figures are those of one plain pass over the rows in
// row order, whether a row's current and temperature are added together or in
// two passes; join adds the sums of later rows to those of earlier ones.
class StatisticsSums {
public:
    void add_row(double current_reading, double dt, double temperature) noexcept {
        add_current(current_reading, dt);
        add_temperature(temperature);
    }

    void add_current(double current_reading, double dt) noexcept {
        const double current = current_or_zero(current_reading);
        const bool positive = current > 0.0;
        const bool negative = current < 0.0;
        duration_s_ += dt;
        charge_in_ += select_or_zero(positive, current * dt);
        charge_out_ += select_or_zero(negative, -current * dt);
        sum_pos_ += select_or_zero(positive, current);
        sum_neg_ += select_or_zero(negative, current);
        count_pos_ += static_cast<std::size_t>(positive);
        count_neg_ += static_cast<std::size_t>(negative);
        // From 0, so the first positive current is the largest so far and a
        // zero one never is: what "the largest of the positive ones" gives.
        max_pos_ = current > max_pos_ ? current : max_pos_;
        min_neg_ = current < min_neg_ ? current : min_neg_;
    }

    void add_temperature(double temperature) noexcept {
        // A NaN fails every comparison and adds +0.0.
        const bool present = !std::isnan(temperature);
        temp_sum_ += select_or_zero(present, temperature);
        temp_count_ += static_cast<std::size_t>(present);
        temp_min_ = temperature < temp_min_ ? temperature : temp_min_;
        temp_max_ = temperature > temp_max_ ? temperature : temp_max_;
    }

    // The sums of the rows of `earlier`, then those of `later`.
    static StatisticsSums join(const StatisticsSums& earlier, const StatisticsSums& later) noexcept;

    // The temperature sums of `other`, the current ones staying: the two halves
    // of a row are summed apart (on two threads), each in row order.
    void take_temperatures(const StatisticsSums& other) noexcept {
        temp_sum_ = other.temp_sum_;
        temp_count_ = other.temp_count_;
        temp_min_ = other.temp_min_;
        temp_max_ = other.temp_max_;
    }

    // The summary's figures: charge in ampere-hours, means, extremes, and the
    // seconds the rows stand for; "nothing to measure" values where no row counts.
    RangeStatistics to_statistics() const noexcept;

    double duration_s() const noexcept { return duration_s_; }
    // Rows with a temperature.
    std::size_t temperature_rows() const noexcept { return temp_count_; }

private:
    double charge_in_ = 0.0, charge_out_ = 0.0;  // A·s
    double sum_pos_ = 0.0, sum_neg_ = 0.0;
    std::size_t count_pos_ = 0, count_neg_ = 0;
    double max_pos_ = 0.0, min_neg_ = 0.0;
    double duration_s_ = 0.0;
    double temp_sum_ = 0.0;
    std::size_t temp_count_ = 0;
    double temp_min_ = std::numeric_limits<double>::infinity();
    double temp_max_ = -std::numeric_limits<double>::infinity();
};

}  // namespace logview
