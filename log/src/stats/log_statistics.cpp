/*
 * Sums current, temperature and energy figures over rows [first, end) of a log table.
 * StatisticsAccumulator does this in add_rows, which may be called for one stretch after another
 * before result and energy read the totals. compute_range_statistics is one such call, while
 * compute_energy runs its own loop for callers that need energy alone.
 */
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

// No value means that the table has no voltage; an empty range still gives statistics, made from
// empty sums.
std::optional<EnergyStatistics> compute_energy(const LogTable& table, std::size_t first, std::size_t end) {
    if (!table.has_voltage()) return std::nullopt;
    end = std::min(end, table.row_count());
    const RowIntervals intervals(table);
    const std::span<const double> currents = table.current_A();
    const std::span<const double> voltages = table.voltage_V();
    EnergySums sums;
    for (std::size_t row = first; row < end; ++row) sums.add_row(currents[row], intervals[row], voltages[row]);
    return sums.to_statistics();
}

void StatisticsAccumulator::add_rows(const LogTable& table, std::size_t first, std::size_t end,
                                     std::size_t second_thread_from) {
    end = std::min(end, table.row_count());
    // Cut to the already limited `end`, so the subspans stay inside the table: first 12 with end
    // 10 becomes an empty range.
    first = std::min(first, end);
    const std::span<const double> currents = table.current_A().subspan(first, end - first);
    const std::span<const double> temperatures = table.temperature_C().subspan(first, end - first);
    // The current and the temperature figures share nothing: on a long log
    // the temperatures (and the energy) are summed on a second thread, each in its own order.
    if (temperatures.size() >= second_thread_from) {
        // The copy starts with the totals so far and gives the second thread members of its own,
        // so neither thread writes what the other uses.
        StatisticsAccumulator temperature_sums = *this;
        run_both(true, [&] { add_currents(currents, RowIntervals(table), first); },
                 [&] {
                     temperature_sums.add_temperatures(temperatures);
                     temperature_sums.add_energy(table, first, end);
                 });
        // Taken over, not added: the copy already includes the earlier rows, and adding would
        // count them twice.
        sums_.take_temperatures(temperature_sums.sums_);
        energy_ = temperature_sums.energy_;
    } else {
        add_currents(currents, RowIntervals(table), first);
        add_temperatures(temperatures);
        add_energy(table, first, end);
    }
    rows_ += end - first;
}

// Both loops sum in a local copy, stored back once: members cannot stay in
// registers, as a store to one might change the table's values.
void StatisticsAccumulator::add_currents(std::span<const double> currents, const RowIntervals& intervals,
                                         std::size_t first) noexcept {
    StatisticsSums s = sums_;
    // The currents are cut to the range but the intervals cover the whole table: with first 100,
    // currents[2] belongs to intervals[102].
    for (std::size_t i = 0; i < currents.size(); ++i) s.add_current(currents[i], intervals[first + i]);
    sums_ = s;
}

void StatisticsAccumulator::add_temperatures(std::span<const double> temperatures) noexcept {
    StatisticsSums s = sums_;
    for (const double temperature : temperatures) s.add_temperature(temperature);
    sums_ = s;
}

void StatisticsAccumulator::add_energy(const LogTable& table, std::size_t first, std::size_t end) noexcept {
    // Leaves energy_ unset, which energy() reports as no value.
    if (!table.has_voltage()) return;
    const RowIntervals intervals(table);
    const std::span<const double> currents = table.current_A();
    const std::span<const double> voltages = table.voltage_V();
    // Continues from the sums of earlier calls, or from new ones on the first call.
    EnergySums s = energy_.value_or(EnergySums());
    // These spans are not cut, so `row` is the table's own row number.
    for (std::size_t row = first; row < end; ++row) s.add_row(currents[row], intervals[row], voltages[row]);
    energy_ = s;
}

RangeStatistics StatisticsAccumulator::result() const { return sums_.to_statistics(); }

std::optional<EnergyStatistics> StatisticsAccumulator::energy() const {
    if (!energy_) return std::nullopt;
    return energy_->to_statistics();
}

}  // namespace logview
