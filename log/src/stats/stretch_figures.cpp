/*
 * Works out the figures of a stretch of rows [first, end): charge, time, peak current,
 * temperatures and, where the log has a voltage, energy. compute_stretch_figures() starts from the
 * range statistics and then walks the rows for what those do not give, while
 * compute_column_stretch() makes a similar single pass over one column of numbers. An end past the
 * data is cut back to it.
 */
#include "log/stats/stretch_figures.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "log/stats/log_statistics.h"
#include "log/table/row_values.h"

namespace logview {

StretchEnergy stretch_energy_of(const EnergySums& sums) {
    const EnergyStatistics energy = sums.to_statistics();
    return {.wh_in = energy.wh_in, .wh_out = energy.wh_out, .mean_v = sums.mean_voltage()};
}

StretchFigures stretch_figures_of(const RangeStatistics& range) {
    StretchFigures out;
    out.duration_s = range.duration_s;
    out.total_in = range.statistics.total_in;
    out.total_out = range.statistics.total_out;
    out.net_balance = range.statistics.net_balance;
    // Divides by the time of all rows in the range; compute_stretch_figures() shortens duration_s
    // only afterwards.
    out.mean_current = stretch_mean_current(out.net_balance, out.duration_s);
    out.temp_max = range.statistics.temp_max;
    return out;
}

StretchFigures compute_stretch_figures(const LogTable& table, std::size_t first, std::size_t end) {
    end = std::min(end, table.row_count());
    StretchFigures out = stretch_figures_of(compute_range_statistics(table, first, end));
    // Time from the first row to the last, so the first row's own interval is left out; a single
    // row gives 0.
    out.duration_s = first + 1 < end ? compute_range_statistics(table, first + 1, end).duration_s : 0.0;
    const std::span<const double> current = table.current_A();
    const std::span<const double> temperature = table.temperature_C();
    for (std::size_t row = first; row < end; ++row) {
        const double c = current_or_zero(current[row]);
        // Compared by size but kept with its sign: -8 A replaces 5 A.
        if (std::abs(c) > std::abs(out.peak)) out.peak = c;
        if (!std::isnan(temperature[row])) {
            if (!out.temp_first) out.temp_first = temperature[row];
            out.temp_last = temperature[row];
        }
    }
    if (table.has_voltage()) {
        const RowIntervals intervals(table);
        const std::span<const double> voltage = table.voltage_V();
        EnergySums sums;
        for (std::size_t row = first; row < end; ++row) sums.add_row(current[row], intervals[row], voltage[row]);
        out.energy = stretch_energy_of(sums);
    }
    return out;
}

ColumnStretch compute_column_stretch(std::string name, std::span<const double> values, std::size_t first,
                                     std::size_t end) {
    ColumnStretch out{.name = std::move(name)};
    end = std::min(end, values.size());
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t row = first; row < end; ++row) {
        const double v = values[row];
        if (std::isnan(v)) continue;
        // The first number seeds all three; with nothing but NaN they stay empty, and so does the
        // mean.
        if (!out.first) out.first = out.min = out.max = v;
        out.last = v;
        if (v < *out.min) out.min = v;
        if (v > *out.max) out.max = v;
        sum += v;
        ++count;
    }
    if (count > 0) out.mean = sum / static_cast<double>(count);
    return out;
}

}  // namespace logview
