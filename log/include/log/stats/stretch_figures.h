#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "log/stats/energy_sums.h"
#include "log/stats/log_statistics.h"
#include "log/table/log_table.h"

namespace logview {

// What the voltage of a stretch of rows gives: energy in and out (W·h) as
// the summary counts it, and the mean voltage as a phase's, over the rows
// with a voltage, weighted by their intervals (empty over no time).
struct StretchEnergy {
    double wh_in = 0, wh_out = 0;
    std::optional<double> mean_v;
    bool operator==(const StretchEnergy&) const = default;
};
StretchEnergy stretch_energy_of(const EnergySums& sums);

// What the rows of one stretch of a log (between two markers) amount to.
struct StretchFigures {
    // From the first row's time to the last's: the intervals of the rows after
    // the first (the first row's own interval leads up to it).
    double duration_s = 0;
    double total_in = 0, total_out = 0, net_balance = 0;  // A·h, as the summary counts them, every row's interval
    double mean_current = 0;  // net_balance * 3600 over the rows' intervals, 0 when they are 0
    double peak = 0;          // the current of largest magnitude, sign kept, the first on ties; 0 if none
    std::optional<double> temp_first, temp_last;  // the first and last present temperature
    std::optional<double> temp_max;
    std::optional<StretchEnergy> energy = std::nullopt;  // of a log with a voltage
};

// One more column over a stretch of rows, by its present values: the first
// and the last, the lowest and the highest, and their mean; all empty when
// none is present.
struct ColumnStretch {
    std::string name;
    std::optional<double> first{}, last{}, min{}, max{}, mean{};
    bool operator==(const ColumnStretch&) const = default;
};

// Rows [first, end) (end clamped to the values) of a column by one plain pass
// (NaN missing): the reference the indexed answer is checked against.
ColumnStretch compute_column_stretch(std::string name, std::span<const double> values, std::size_t first,
                                     std::size_t end);

// Rows [first, end) (end clamped to the row count) by one plain pass: the
// reference a range index is checked against. A missing current counts as 0;
// the energy is there when the table has a voltage.
StretchFigures compute_stretch_figures(const LogTable& table, std::size_t first, std::size_t end);

// The figures that the summary's sums give (charge, mean current, highest
// temperature, and the duration as the rows' intervals); the peak, the first
// and last temperature and the duration from the first row are left for the caller.
StretchFigures stretch_figures_of(const RangeStatistics& range);

// The mean current of a stretch: net A·h over its seconds, 0 for no seconds.
inline double stretch_mean_current(double net_balance, double duration_s) noexcept {
    return duration_s > 0 ? net_balance * 3600.0 / duration_s : 0.0;
}

}  // namespace logview
