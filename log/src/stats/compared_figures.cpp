/*
 * Gathers the figures of one range of rows and subtracts those of another, so that two ranges can
 * be compared. compared_figures takes charge, peaks and temperatures from the range statistics and
 * energy from compute_energy; difference works on two such results and needs no table.
 */
#include "log/stats/compared_figures.h"

#include <algorithm>

#include "log/stats/log_statistics.h"

namespace logview {
namespace {

// A difference exists only when both sides have a value; a missing one is not taken as zero.
std::optional<double> less(const std::optional<double>& a, const std::optional<double>& b) {
    if (!a || !b) return std::nullopt;
    return *a - *b;
}

}  // namespace

ComparedFigures compared_figures(const LogTable& table, std::size_t first, std::size_t end) {
    // An `end` past the table is cut back, and an empty range returns default figures.
    end = std::min(end, table.row_count());
    ComparedFigures out;
    if (first >= end) return out;
    const RangeStatistics range = compute_range_statistics(table, first, end);
    // The duration leaves out row `first`, while the other figures include it: for rows 10 to 12
    // it covers 11 and 12.
    out.duration_s = compute_range_statistics(table, first + 1, end).duration_s;
    out.charge_in_ah = range.statistics.total_in;
    out.charge_out_ah = range.statistics.total_out;
    out.net_ah = range.statistics.net_balance;
    out.peak_charge_a = range.statistics.max_pos;
    out.peak_discharge_a = range.statistics.min_neg;
    out.temp_min = range.statistics.temp_min;
    out.temp_max = range.statistics.temp_max;
    if (const auto energy = compute_energy(table, first, end)) {
        out.wh_in = energy->wh_in;
        out.wh_out = energy->wh_out;
    }
    return out;
}

// Item minus reference, so a positive figure means the item's is greater.
ComparedFigures difference(const ComparedFigures& item, const ComparedFigures& reference) {
    return {.duration_s = item.duration_s - reference.duration_s,
            .charge_in_ah = item.charge_in_ah - reference.charge_in_ah,
            .charge_out_ah = item.charge_out_ah - reference.charge_out_ah,
            .net_ah = item.net_ah - reference.net_ah,
            .peak_charge_a = item.peak_charge_a - reference.peak_charge_a,
            .peak_discharge_a = item.peak_discharge_a - reference.peak_discharge_a,
            .temp_min = less(item.temp_min, reference.temp_min),
            .temp_max = less(item.temp_max, reference.temp_max),
            .wh_in = less(item.wh_in, reference.wh_in),
            .wh_out = less(item.wh_out, reference.wh_out)};
}

}  // namespace logview
