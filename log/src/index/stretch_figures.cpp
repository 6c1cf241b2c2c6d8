#include "log/index/stretch_figures.h"

#include <cmath>

namespace logview {

StretchFigures stretch_figures(const StatisticsIndex& statistics, const SeriesIndex& current,
                               const SeriesIndex& temperature, std::size_t first, std::size_t end) {
    const RangeStatistics range = statistics.statistics(first, end);
    StretchFigures out;
    out.duration_s = range.duration_s;
    out.total_in = range.statistics.total_in;
    out.total_out = range.statistics.total_out;
    out.net_balance = range.statistics.net_balance;
    out.mean_current = stretch_mean_current(out.net_balance, out.duration_s);
    out.temp_max = range.statistics.temp_max;

    // The peak is the larger in magnitude of the first highest and the first
    // lowest current; of two equal magnitudes, the one in the earlier row.
    const SeriesRange currents = current.range(first, end);
    if (currents.max && currents.min) {
        const RowValue high = *currents.max, low = *currents.min;
        const double a = std::abs(high.value), b = std::abs(low.value);
        out.peak = a > b || (a == b && high.row < low.row) ? high.value : low.value;
        if (out.peak == 0) out.peak = 0;  // never -0
    }
    const SeriesRange temperatures = temperature.range(first, end);
    if (temperatures.first) out.temp_first = temperatures.first->value;
    if (temperatures.last) out.temp_last = temperatures.last->value;
    return out;
}

}  // namespace logview
