#include "log/stats/log_statistics.h"

#include <algorithm>
#include <cstddef>

#include "log/table/row_values.h"
#include "log/util/shared_tasks.h"

namespace logview {

LogStatistics compute_statistics(const LogTable& table) {
    return compute_range_statistics(table, 0, table.row_count()).statistics;
}

RangeStatistics compute_range_statistics(const LogTable& table, std::size_t first, std::size_t end) {
    StatisticsAccumulator sums;
    sums.add_rows(table, first, end);
    return sums.result();
}

void StatisticsAccumulator::add_rows(const LogTable& table, std::size_t first, std::size_t end,
                                     std::size_t second_thread_from) {
    end = std::min(end, table.row_count());
    first = std::min(first, end);
    const std::span<const double> currents = table.current_A().subspan(first, end - first);
    const std::span<const double> temperatures = table.temperature_C().subspan(first, end - first);
    // The current and the temperature figures share nothing: on a long log
    // the temperatures are summed on a second thread, each in its own order.
    if (temperatures.size() >= second_thread_from) {
        StatisticsAccumulator temperature_sums = *this;
        run_both(true, [&] { add_currents(currents, RowIntervals(table), first); },
                 [&] { temperature_sums.add_temperatures(temperatures); });
        sums_.take_temperatures(temperature_sums.sums_);
    } else {
        add_currents(currents, RowIntervals(table), first);
        add_temperatures(temperatures);
    }
    rows_ += end - first;
}

// Both loops sum in a local copy, stored back once: members cannot stay in
// registers, as a store to one might change the table's values.
void StatisticsAccumulator::add_currents(std::span<const double> currents, const RowIntervals& intervals,
                                         std::size_t first) noexcept {
    StatisticsSums s = sums_;
    for (std::size_t i = 0; i < currents.size(); ++i) s.add_current(currents[i], intervals[first + i]);
    sums_ = s;
}

void StatisticsAccumulator::add_temperatures(std::span<const double> temperatures) noexcept {
    StatisticsSums s = sums_;
    for (const double temperature : temperatures) s.add_temperature(temperature);
    sums_ = s;
}

RangeStatistics StatisticsAccumulator::result() const { return sums_.to_statistics(); }

}  // namespace logview
