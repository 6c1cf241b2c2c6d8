#include "log/stats/log_statistics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>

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
        temp_sum_ = temperature_sums.temp_sum_;
        temp_count_ = temperature_sums.temp_count_;
        temp_min_ = temperature_sums.temp_min_;
        temp_max_ = temperature_sums.temp_max_;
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
    StatisticsAccumulator s = *this;
    for (std::size_t i = 0; i < currents.size(); ++i) {
        const double current = current_or_zero(currents[i]);
        const double dt = intervals[first + i];
        s.duration_s_ += dt;
        if (current > 0.0) {
            s.charge_in_ += current * dt;
            s.sum_pos_ += current;
            s.max_pos_ = s.count_pos_ == 0 ? current : std::max(s.max_pos_, current);
            ++s.count_pos_;
        } else if (current < 0.0) {
            s.charge_out_ += -current * dt;
            s.sum_neg_ += current;
            s.min_neg_ = s.count_neg_ == 0 ? current : std::min(s.min_neg_, current);
            ++s.count_neg_;
        }  // zero or missing: counts in none of the current figures
    }
    *this = s;
}

void StatisticsAccumulator::add_temperatures(std::span<const double> temperatures) noexcept {
    StatisticsAccumulator s = *this;
    for (const double temperature : temperatures) {
        if (std::isnan(temperature)) continue;
        s.temp_min_ = s.temp_count_ == 0 ? temperature : std::min(s.temp_min_, temperature);
        s.temp_max_ = s.temp_count_ == 0 ? temperature : std::max(s.temp_max_, temperature);
        s.temp_sum_ += temperature;
        ++s.temp_count_;
    }
    *this = s;
}

RangeStatistics StatisticsAccumulator::result() const {
    RangeStatistics range;
    range.duration_s = duration_s_;
    LogStatistics& statistics = range.statistics;
    statistics.total_in = charge_in_ / 3600.0;
    statistics.total_out = charge_out_ / 3600.0;
    statistics.net_balance = statistics.total_in - statistics.total_out;
    statistics.max_pos = max_pos_;
    statistics.min_neg = min_neg_;
    statistics.avg_pos = count_pos_ > 0 ? sum_pos_ / static_cast<double>(count_pos_) : 0.0;
    statistics.avg_neg = count_neg_ > 0 ? sum_neg_ / static_cast<double>(count_neg_) : 0.0;
    if (temp_count_ > 0) {
        statistics.temp_min = temp_min_;
        statistics.temp_max = temp_max_;
        statistics.temp_mean = temp_sum_ / static_cast<double>(temp_count_);
    }
    return range;
}

}  // namespace logview
