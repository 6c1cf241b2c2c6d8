/*
 * Gathers the figures of the rows [first, end) from indexes that the caller has already built, so
 * nothing here loops over rows. One function joins statistics, current, temperature and optional
 * energy; the other describes a single column. A figure whose source has no value in the range
 * keeps the default of its result struct.
 */
#include "log/index/stretch_figures.h"

#include <cmath>
#include <utility>

namespace logview {

StretchFigures stretch_figures(const StatisticsIndex& statistics, const SeriesIndex& current,
                               const SeriesIndex& temperature, const EnergyIndex* energy, std::size_t first,
                               std::size_t end) {
    StretchFigures out = stretch_figures_of(statistics.statistics(first, end));
    // A row's interval reaches back to the row before it, so the first row's lies outside the
    // stretch: rows 5 to 7 take their duration from rows 6 and 7. A single row or an empty range
    // gives 0.
    out.duration_s = first + 1 < end ? statistics.statistics(first + 1, end).duration_s : 0.0;

    // The peak is the larger in magnitude of the first highest and the first
    // lowest current; of two equal magnitudes, the one in the earlier row.
    const SeriesRange currents = current.range(first, end);
    if (currents.max && currents.min) {
        const RowValue high = *currents.max, low = *currents.min;
        const double a = std::abs(high.value), b = std::abs(low.value);
        // The sign is kept: a high of 3 in row 9 and a low of -3 in row 4 tie, the row test fails,
        // and the peak is -3.
        out.peak = a > b || (a == b && high.row < low.row) ? high.value : low.value;
        if (out.peak == 0) out.peak = 0;  // never -0
    }
    const SeriesRange temperatures = temperature.range(first, end);
    if (temperatures.first) out.temp_first = temperatures.first->value;
    if (temperatures.last) out.temp_last = temperatures.last->value;
    if (energy) out.energy = stretch_energy_of(energy->sums(first, end));
    return out;
}

ColumnStretch column_stretch(std::string name, const SeriesIndex& values, const ValueSumIndex& sums,
                             std::size_t first, std::size_t end) {
    ColumnStretch out{.name = std::move(name)};
    const SeriesRange range = values.range(first, end);
    // This one test guards all four reads below, which rely on range() setting last, min and max
    // whenever it sets first.
    if (!range.first) return out;
    out.first = range.first->value;
    out.last = range.last->value;
    out.min = range.min->value;
    out.max = range.max->value;
    out.mean = sums.sums(first, end).mean();
    return out;
}

}  // namespace logview
