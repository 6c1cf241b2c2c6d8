// The cycle table's figures against a computation straight from the rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log/analysis/log_analysis.h"
#include "log/text/analysis_report.h"
#include "support/test_tables.h"

namespace logview {
namespace {

using test_support::missing;

// A stretch of rows: a current held for `rows` rows `step_s` apart, the
// temperature rising from `temp` by `warming` a row (missing every
// `temp_missing_every`th row when that is set).
struct Stretch {
    double current;
    std::size_t rows;
    double step_s = 1.0;
    double temp = 25.0;
    double warming = 0.0;
    // Row i of a stretch loses its reading when i % temp_missing_every is 1: a value of 7 blanks
    // rows 1, 8, 15 and so on. The first row of a stretch keeps its reading, and a value of 1
    // blanks nothing.
    std::size_t temp_missing_every = 0;
};

struct CycleCase {
    std::string_view name;
    std::vector<Stretch> stretches;
    bool stamped = true;
    bool with_temperature = true;
    bool with_voltage = false;
    // Asserted before the figures are compared. direct_cycles walks the cycles the analysis itself
    // found, so a cycle lost or added by the analysis shows up only against this count.
    std::size_t cycles;
    // A pause of the logger: the interval before this row (0: none).
    std::size_t pause_row = 0;
    // Seconds that replace the stretch's step before pause_row, not seconds added to it. Both
    // fields have to be set, as build ignores a pause_s of 0 and row 0 has no interval to replace.
    double pause_s = 0.0;
};

struct Log {
    std::vector<double> current;
    std::vector<double> stamps;
    std::vector<double> temperature;
    std::vector<double> voltage;
};

Log build(const CycleCase& c) {
    Log log;
    double stamp = 1.7e12;
    for (const Stretch& s : c.stretches)
        for (std::size_t i = 0; i < s.rows; ++i) {
            const std::size_t row = log.current.size();
            // Row 0 keeps the starting stamp. A later row comes after its own stretch's step, also
            // where a stretch begins. With pause_row 300, pause_s 3600 and step_s 2, row 300 is
            // stamped 3,600,000 ms after row 299 instead of 2000 ms.
            if (row > 0) stamp += 1000.0 * (row == c.pause_row && c.pause_s > 0 ? c.pause_s : s.step_s);
            log.current.push_back(s.current);
            log.stamps.push_back(stamp);
            const bool gone = s.temp_missing_every > 0 && i % s.temp_missing_every == 1;
            log.temperature.push_back(gone ? missing : s.temp + s.warming * static_cast<double>(i));
            // The voltage follows the current, about 3.8 V at 2 A and 3.4 V at -2 A, so energy
            // efficiency differs from charge efficiency and one cannot pass for the other.
            log.voltage.push_back(3.6 + 0.1 * s.current + 0.0001 * static_cast<double>(i));
        }
    return log;
}

// Each row's interval as the phases count it: a pause above ten times the median interval as 0.
std::vector<double> phase_intervals(const Log& log, bool stamped) {
    const std::size_t n = log.current.size();
    std::vector<double> dt(n, 0.0);
    for (std::size_t i = 1; i < n; ++i) dt[i] = stamped ? (log.stamps[i] - log.stamps[i - 1]) / 1000.0 : 1.0;
    std::vector<double> positive;
    for (std::size_t i = 1; i < n; ++i)
        if (dt[i] > 0) positive.push_back(dt[i]);
    std::sort(positive.begin(), positive.end());
    if (positive.empty()) return dt;
    const std::size_t m = positive.size();
    const double median = m % 2 ? positive[m / 2] : (positive[m / 2 - 1] + positive[m / 2]) / 2;
    // The limit is strict. In the case with a pause the median is 2 s, so 20 s would still count,
    // while the 3600 s before row 300 become 0.
    for (double& interval : dt)
        if (interval > 10 * median) interval = 0.0;
    return dt;
}

// No value stands for a figure that cannot be formed, such as an efficiency with no charge taken
// in. A scale of 100 gives per cent: ratio(750, 800, 100) is 93.75.
std::optional<double> ratio(double numerator, double denominator, double scale = 1.0) {
    if (denominator == 0.0) return std::nullopt;
    return numerator / denominator * scale;
}

// The cycles' figures from the rows, the cycles' phases being the analysis's.
std::vector<LogCycle> direct_cycles(const Log& log, const std::vector<double>& dt, const LogAnalysis& analysis,
                                    bool with_temperature, bool with_voltage, std::optional<double> nominal) {
    // Only the phases and their grouping come from the analysis; the sums are taken afresh from
    // the rows. Phase finding itself is therefore not tested here.
    std::vector<LogCycle> cycles;
    const std::vector<LogPhase>& phases = analysis.phases;
    double throughput = 0.0;
    std::optional<double> first_complete_out;
    for (std::size_t k = 0; k < analysis.cycles.size(); ++k) {
        const LogCycle& found = analysis.cycles[k];
        LogCycle c{.charge_phases = found.charge_phases, .discharge_phase = found.discharge_phase};
        const LogPhase& out = phases[found.discharge_phase];
        // A cycle runs from its first charge phase to the end of its discharge, so the rests and
        // top-up charges in between count in it, while a rest after the discharge is left out.
        const std::size_t first = found.charge_phases.empty() ? found.discharge_phase : found.charge_phases.front();
        c.number = k + 1;
        c.first_row = phases[first].first_row;
        c.last_row = out.last_row;
        c.start = std::to_string(c.first_row);
        double charge_sum = 0.0, discharge_sum = 0.0, temp_weighted = 0.0, temp_seconds = 0.0;
        // The extremes start at infinities of the wrong sign, so the first reading replaces both.
        // Until one is seen temp_high stays below temp_low, which the test after the loop uses to
        // leave temp_min and temp_max unset.
        double temp_low = std::numeric_limits<double>::infinity(), temp_high = -temp_low;
        double peak_in = -std::numeric_limits<double>::infinity(), peak_out = temp_low;
        for (std::size_t p = first; p <= found.discharge_phase; ++p) {
            const LogPhase& phase = phases[p];
            for (std::size_t r = phase.first_row; r <= phase.last_row; ++r) {
                const double a = log.current[r];
                const double interval = dt[r];
                const double full = r == 0 ? 0.0 : (log.stamps[r] - log.stamps[r - 1]) / 1000.0;
                // A row whose counted interval is 0 adds its true interval to the gaps. For a
                // pause that is the whole pause; for a repeated stamp it is 0 s and changes
                // nothing.
                if (interval == 0.0 && r > 0) c.gap_s += full;
                if (phase.state == RowState::charge) {
                    c.charge_s += interval;
                    // The phase's state decides where a row counts, since a merged phase can hold
                    // rows of the other sign. Such a row adds its time and its signed current to
                    // the mean, but nothing to the charge taken in.
                    c.charge_in_ah += std::max(a, 0.0) * interval / 3600;
                    if (with_voltage) c.wh_in += std::max(a, 0.0) * log.voltage[r] * interval / 3600;
                    charge_sum += a * interval;
                    peak_in = std::max(peak_in, a);
                } else if (phase.state == RowState::discharge) {
                    c.discharge_s += interval;
                    c.charge_out_ah += std::max(-a, 0.0) * interval / 3600;
                    if (with_voltage) c.wh_out += std::max(-a, 0.0) * log.voltage[r] * interval / 3600;
                    discharge_sum += a * interval;
                    peak_out = std::min(peak_out, a);
                } else {
                    c.rest_s += interval;
                }
                // The mean weighs each reading by its counted interval, whereas the lowest and
                // highest also take readings of rows that count 0 s. A cycle can thus have
                // extremes and no mean.
                if (const double t = log.temperature[r]; with_temperature && !std::isnan(t)) {
                    temp_low = std::min(temp_low, t);
                    temp_high = std::max(temp_high, t);
                    temp_weighted += t * interval;
                    temp_seconds += interval;
                }
            }
        }
        c.duration_s = c.charge_s + c.discharge_s + c.rest_s;
        c.efficiency_pct = ratio(c.charge_out_ah, c.charge_in_ah, 100.0);
        if (with_voltage) c.energy_efficiency_pct = ratio(c.wh_out, c.wh_in, 100.0);
        // The log must show both ends of a cycle: the first cycle fails if the log opens in a
        // charge phase, and a cycle fails if its discharge is the last phase. With phases charge,
        // discharge, rest, charge, discharge both cycles are incomplete.
        c.complete = !(k == 0 && phases.front().state == RowState::charge) && found.discharge_phase + 1 < phases.size();
        // Set before the retention is taken, so the reference cycle itself gets 100 %. Cycles
        // before it have none.
        if (!first_complete_out && c.complete) first_complete_out = c.charge_out_ah;
        if (first_complete_out) c.retention_pct = ratio(c.charge_out_ah, *first_complete_out, 100.0);
        // Loss compares with the cycle just before, complete or not. In the fading case the
        // discharges give 640, 565 and 480 A·s: the third loses 85 of 565, about 15 %, and keeps
        // 480 of 640, 75 %.
        if (k > 0) {
            const double before = cycles.back().charge_out_ah;
            c.loss_ah = before - c.charge_out_ah;
            c.loss_pct = ratio(*c.loss_ah, before, 100.0);
        }
        throughput += c.charge_in_ah + c.charge_out_ah;
        c.throughput_ah = throughput;
        c.mean_charge_a = ratio(charge_sum, c.charge_s);
        c.mean_discharge_a = ratio(discharge_sum, c.discharge_s);
        if (!found.charge_phases.empty()) c.peak_charge_a = peak_in;
        c.peak_discharge_a = peak_out;
        if (temp_seconds > 0) c.temp_mean = temp_weighted / temp_seconds;
        if (temp_high >= temp_low) {
            c.temp_min = temp_low;
            c.temp_max = temp_high;
        }
        if (with_temperature) {
            // The rise runs between the first and last readings of the discharge, found by
            // stepping inwards over missing ones. A single reading gives 0, and none at all leaves
            // a and b on a missing row and the rise unset.
            std::size_t a = out.first_row, b = out.last_row;
            while (a < b && std::isnan(log.temperature[a])) ++a;
            while (b > a && std::isnan(log.temperature[b])) --b;
            if (!std::isnan(log.temperature[a])) c.temp_rise = log.temperature[b] - log.temperature[a];
        }
        if (nominal) {
            // A full cycle moves the nominal capacity in and out again, hence the half. In
            // one_complete 800 A·s in and 750 out make 0.431 A·h, so at 2.5 A·h efc is about
            // 0.086; the C rates are 0.8 and -0.6, the discharge keeping its sign.
            c.efc = c.throughput_ah / 2 / *nominal;
            if (c.mean_charge_a) c.c_rate_charge = *c.mean_charge_a / *nominal;
            if (c.mean_discharge_a) c.c_rate_discharge = *c.mean_discharge_a / *nominal;
        }
        cycles.push_back(c);
    }
    return cycles;
}

// The ASSERT leaves only this helper, before a value that is not there is read. The tolerance is
// 1e-9 absolute up to a magnitude of 1 and relative above, so 3600 s may differ by 3.6e-6.
void expect_near(const std::optional<double>& got, const std::optional<double>& want, const char* what) {
    ASSERT_EQ(got.has_value(), want.has_value()) << what;
    if (!want) return;
    EXPECT_NEAR(*got, *want, 1e-9 * std::max(1.0, std::abs(*want))) << what;
}

void expect_same(const LogCycle& got, const LogCycle& want) {
    SCOPED_TRACE("cycle " + std::to_string(want.number));
    EXPECT_EQ(got.charge_phases, want.charge_phases);
    EXPECT_EQ(got.discharge_phase, want.discharge_phase);
    EXPECT_EQ(got.number, want.number);
    EXPECT_EQ(got.first_row, want.first_row);
    EXPECT_EQ(got.last_row, want.last_row);
    EXPECT_EQ(got.start, want.start);
    EXPECT_EQ(got.complete, want.complete);
    // Plain doubles turn into filled optionals here, so figures that may be missing and those that
    // may not go through one comparison. A figure added to LogCycle has to be listed here to be
    // checked.
    const std::vector<std::pair<const char*, std::pair<std::optional<double>, std::optional<double>>>> figures{
        {"charge_s", {got.charge_s, want.charge_s}},
        {"discharge_s", {got.discharge_s, want.discharge_s}},
        {"rest_s", {got.rest_s, want.rest_s}},
        {"gap_s", {got.gap_s, want.gap_s}},
        {"duration_s", {got.duration_s, want.duration_s}},
        {"charge_in_ah", {got.charge_in_ah, want.charge_in_ah}},
        {"charge_out_ah", {got.charge_out_ah, want.charge_out_ah}},
        {"efficiency_pct", {got.efficiency_pct, want.efficiency_pct}},
        {"retention_pct", {got.retention_pct, want.retention_pct}},
        {"loss_ah", {got.loss_ah, want.loss_ah}},
        {"loss_pct", {got.loss_pct, want.loss_pct}},
        {"throughput_ah", {got.throughput_ah, want.throughput_ah}},
        {"mean_charge_a", {got.mean_charge_a, want.mean_charge_a}},
        {"mean_discharge_a", {got.mean_discharge_a, want.mean_discharge_a}},
        {"peak_charge_a", {got.peak_charge_a, want.peak_charge_a}},
        {"peak_discharge_a", {got.peak_discharge_a, want.peak_discharge_a}},
        {"temp_min", {got.temp_min, want.temp_min}},
        {"temp_max", {got.temp_max, want.temp_max}},
        {"temp_mean", {got.temp_mean, want.temp_mean}},
        {"temp_rise", {got.temp_rise, want.temp_rise}},
        {"wh_in", {got.wh_in, want.wh_in}},
        {"wh_out", {got.wh_out, want.wh_out}},
        {"energy_efficiency_pct", {got.energy_efficiency_pct, want.energy_efficiency_pct}},
        {"efc", {got.efc, want.efc}},
        {"c_rate_charge", {got.c_rate_charge, want.c_rate_charge}},
        {"c_rate_discharge", {got.c_rate_discharge, want.c_rate_discharge}},
    };
    for (const auto& [name, pair] : figures) expect_near(pair.first, pair.second, name);
}

class CycleTable : public testing::TestWithParam<CycleCase> {};

TEST_P(CycleTable, AgreesWithTheRows) {
    const CycleCase& c = GetParam();
    const Log log = build(c);
    std::vector<double> stamps = log.stamps;
    std::vector<double> temperature = log.temperature;
    if (!c.stamped) stamps.clear();
    if (!c.with_temperature) temperature.clear();
    const LogTable table = test_support::make_table({.current = log.current,
                                                     .stamps = stamps,
                                                     .temperature = temperature,
                                                     .voltage = c.with_voltage ? log.voltage : std::vector<double>{}});
    for (const std::optional<double> nominal : {std::optional<double>(), std::optional<double>(2.5)}) {
        SCOPED_TRACE(nominal ? "nominal 2.5 А·ч" : "no nominal capacity");
        LogAnalysis analysis = analyse_log(table);
        rate_cycles(analysis.cycles, nominal);
        ASSERT_EQ(analysis.cycles.size(), c.cycles);
        const std::vector<LogCycle> want =
            direct_cycles(log, phase_intervals(log, c.stamped), analysis, c.with_temperature, c.with_voltage, nominal);
        for (std::size_t k = 0; k < want.size(); ++k) expect_same(analysis.cycles[k], want[k]);
        // The table keeps one row per cycle and writes every figure.
        const AnalysisTables cells = analysis_table_cells(analysis);
        ASSERT_EQ(cells.cycles.rows.size(), c.cycles);
        for (const auto& row : cells.cycles.rows) EXPECT_EQ(row.size(), cells.cycles.header.size());
    }
}

// The numbers of a stretch are, in order, current, rows, step, first temperature, warming a row
// and the spacing of missing readings. A case's name becomes part of the test's name, where
// GoogleTest allows only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Logs, CycleTable,
    testing::Values(
        CycleCase{.name = "none_charge_only", .stretches = {{0, 100}, {2, 300}, {0, 100}}, .cycles = 0},
        CycleCase{.name = "none_discharge_before_any_charge", .stretches = {{-2, 300}, {0, 100}}, .cycles = 0},
        CycleCase{.name = "one_complete",
                  .stretches = {{0, 100}, {2, 400, 1, 25, 0.01}, {0, 200}, {-1.5, 500, 1, 29, 0.02}, {0, 100}},
                  .cycles = 1},
        CycleCase{.name = "incomplete_first_and_last",
                  .stretches = {{3, 200, 1, 20, 0.05}, {-2, 250}, {0, 100}, {3, 200}, {-2.5, 180, 1, 30, -0.01}},
                  .cycles = 2},
        CycleCase{.name = "gaps_missing_temperatures_and_a_voltage",
                  .stretches = {{0, 80}, {2, 400, 2, 22, 0.01, 7}, {-2, 400, 2, 24, 0.02, 5}, {0, 80}},
                  .with_voltage = true,
                  .cycles = 1,
                  .pause_row = 300,
                  .pause_s = 3600},
        CycleCase{.name = "fading_with_top_ups_and_a_voltage",
                  .stretches = {{0, 100},
                                {2, 300},
                                {0, 100},
                                {1, 100},
                                {-2, 320},
                                {0, 90},
                                {2, 300},
                                {-2, 280},
                                {-0.5, 10},
                                {2, 300},
                                {-2, 240},
                                {0, 90}},
                  .with_voltage = true,
                  .cycles = 3},
        CycleCase{.name = "no_stamps_no_temperature",
                  .stretches = {{0, 70}, {4, 200}, {-3, 200}, {4, 200}, {-3, 150}, {0, 70}},
                  .stamped = false,
                  .with_temperature = false,
                  .cycles = 2}),
    [](const testing::TestParamInfo<CycleCase>& row) { return std::string(row.param.name); });

// The discharges give 400, 360 and 288 A·s. Against the second, the third keeps 80 % and loses 20
// %; measured from the first it would keep 72 %. The closing rest lets the third cycle count as
// complete.
TEST(CycleTable, RetentionCountsFromTheFirstCompleteCycle) {
    // The first cycle starts the log inside its charge: the second is the reference.
    const CycleCase fading{.name = "fading", .stretches = {{2, 200}, {-2, 200}, {2, 200}, {-2, 180}, {2, 200}, {-2, 144}, {0, 100}},
                           .cycles = 3};
    const Log log = build(fading);
    const LogAnalysis analysis = analyse_log(test_support::make_table({.current = log.current, .stamps = log.stamps}));
    ASSERT_EQ(analysis.cycles.size(), 3u);
    EXPECT_FALSE(analysis.cycles[0].complete);
    EXPECT_EQ(analysis.cycles[0].retention_pct, std::nullopt);
    EXPECT_TRUE(analysis.cycles[1].complete);
    EXPECT_DOUBLE_EQ(analysis.cycles[1].retention_pct.value_or(0), 100.0);
    EXPECT_NEAR(analysis.cycles[2].retention_pct.value_or(0), 80.0, 1e-9);
    EXPECT_NEAR(analysis.cycles[2].loss_pct.value_or(0), 20.0, 1e-9);
    EXPECT_EQ(analysis.cycles[0].loss_ah, std::nullopt);
}

TEST(CycleTable, ANominalCapacityThatIsNoneClearsTheRates) {
    const CycleCase one{.name = "one", .stretches = {{0, 100}, {2, 400}, {-2, 400}, {0, 100}}, .cycles = 1};
    const Log log = build(one);
    LogAnalysis analysis = analyse_log(test_support::make_table({.current = log.current, .stamps = log.stamps}));
    // Rates are filled in first, so that the loop shows them being cleared and not merely absent.
    rate_cycles(analysis.cycles, 4.0);
    ASSERT_TRUE(analysis.cycles.at(0).efc);
    for (const std::optional<double> none : {std::optional<double>(), std::optional<double>(0.0),
                                             std::optional<double>(-1.0), std::optional<double>(missing)}) {
        LogAnalysis cleared = analysis;
        rate_cycles(cleared.cycles, none);
        EXPECT_FALSE(cleared.cycles[0].efc || cleared.cycles[0].c_rate_charge || cleared.cycles[0].c_rate_discharge);
    }
}

}  // namespace
}  // namespace logview
