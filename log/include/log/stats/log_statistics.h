#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "log/stats/energy_sums.h"
#include "log/stats/statistics_sums.h"
#include "log/table/log_table.h"

namespace logview {

class RowIntervals;

// Charge in ampere-hours, currents in amperes, temperatures in degrees Celsius.
struct LogStatistics {
    double total_in = 0.0;
    double total_out = 0.0;
    double net_balance = 0.0;
    double max_pos = 0.0;
    double min_neg = 0.0;
    double avg_pos = 0.0;
    double avg_neg = 0.0;
    std::optional<double> temp_min;
    std::optional<double> temp_max;
    std::optional<double> temp_mean;

    bool operator==(const LogStatistics&) const = default;
};

// Charge balance, current extremes and averages, temperature range of a table
// with at least one row. A missing current counts as 0; each row's current is
// weighted by the seconds since the previous row (from timestamp_ms when the
// log has that column, one second per row otherwise).
LogStatistics compute_statistics(const LogTable& table);

// The summary's figures over rows [first, end) only, each row keeping its own
// interval, and the seconds those rows stand for (the sum of their intervals).
struct RangeStatistics {
    LogStatistics statistics;
    double duration_s = 0.0;
};

// RangeStatistics by one plain pass over the rows: the reference that faster
// ways of answering it are checked against. `end` is clamped to the row count;
// an empty range gives the values of "nothing to measure".
RangeStatistics compute_range_statistics(const LogTable& table, std::size_t first, std::size_t end);

// The energy of rows [first, end) (end clamped to the row count) by one plain
// pass, with the summary's currents and intervals; empty for a log without voltage_V.
std::optional<EnergyStatistics> compute_energy(const LogTable& table, std::size_t first, std::size_t end);

// The sums behind compute_range_statistics, kept so that rows appended to a
// log are added without a pass over the rows before: the figures equal those
// of one pass over all the rows added, in the order they were added.
class StatisticsAccumulator {
public:
    // From this many rows added at once, the temperatures are summed on a second thread.
    static constexpr std::size_t second_thread_rows = std::size_t{1} << 18;

    // Adds rows [first, end) of `table` (end clamped to its row count), each
    // with its own interval; the figures are bit for bit the same on one thread or two.
    void add_rows(const LogTable& table, std::size_t first, std::size_t end,
                  std::size_t second_thread_from = second_thread_rows);
    RangeStatistics result() const;
    // The energy of the rows added, when their table has a voltage; equal to compute_energy over them.
    std::optional<EnergyStatistics> energy() const;
    // Rows added so far.
    std::size_t rows() const noexcept { return rows_; }

private:
    void add_currents(std::span<const double> currents, const RowIntervals& intervals, std::size_t first) noexcept;
    void add_temperatures(std::span<const double> temperatures) noexcept;
    void add_energy(const LogTable& table, std::size_t first, std::size_t end) noexcept;

    StatisticsSums sums_;
    std::optional<EnergySums> energy_;
    std::size_t rows_ = 0;
};

}  // namespace logview
