/*
 * Checks that the energy analyse_log gives to phases and cycles is what compute_energy finds over
 * the same rows, and that reports and tables show energy only for a log with a voltage column.
 * Both tests build their log with charge_pause_discharge, whose values can be worked out by hand.
 * The first compares numbers; the second passes the analysis, statistics and energy of a log
 * without and with voltage through the JSON, the text report and the table cells.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "log/analysis/log_analysis.h"
#include "log/stats/log_statistics.h"
#include "log/text/analysis_report.h"
#include "log/text/summary_text.h"
#include "support/test_tables.h"

namespace logview {
namespace {

using test_support::make_table;
using test_support::missing;
using test_support::TestLog;

// Half an hour at +5 A with the voltage rising from 3.6 V, a two-hour pause
// of the logger, half an hour at -5 A from 4.1 V down; stamped every second,
// a voltage missing in every hundred rows (never the first nor the last of a phase).
LogTable charge_pause_discharge(bool with_voltage) {
    TestLog log;
    double stamp = 0;
    for (std::size_t i = 0; i < 3600; ++i) {
        const bool charging = i < 1800;
        // Stamps are in milliseconds. Row 1799 is stamped 1799000 and row 1800 gets 1800000 +
        // 7200000 = 9000000, so a single interval of 7201 s parts the two phases.
        if (i == 1800) stamp += 7200'000;
        log.current.push_back(charging ? 5.0 : -5.0);
        log.stamps.push_back(stamp);
        stamp += 1000;
        const double into_phase = static_cast<double>(charging ? i : i - 1800);
        const double v = charging ? 3.6 + into_phase * 0.0003 : 4.1 - into_phase * 0.0004;
        // Without a voltage the column stays empty instead of being filled with missing values.
        // Rows 50, 150 and so on to 3550 are the missing ones, 18 in each phase.
        if (with_voltage) log.voltage.push_back(i % 100 == 50 ? missing : v);
    }
    return make_table(std::move(log));
}

TEST(PhaseEnergy, PhasesAndCyclesCountEnergyAsTheirCharge) {
    const LogTable table = charge_pause_discharge(true);
    const LogAnalysis analysis = analyse_log(table);
    ASSERT_TRUE(analysis.has_voltage);
    ASSERT_EQ(analysis.phases.size(), 2u);
    const LogPhase& charge = analysis.phases[0];
    const LogPhase& discharge = analysis.phases[1];
    ASSERT_EQ(discharge.first_row, 1800u);  // the row after the pause, its interval set aside

    // A phase without gaps has the energy of its rows; the discharge's gap row adds none.
    const EnergyStatistics charge_rows = *compute_energy(table, 0, 1800);
    // Starts one row after first_row: row 1800 ends the long pause, and its interval must not
    // count as two hours of discharge.
    const EnergyStatistics discharge_rows = *compute_energy(table, 1801, 3600);
    EXPECT_EQ(charge.wh_in, charge_rows.wh_in);
    EXPECT_EQ(charge.wh_out, 0.0);
    EXPECT_EQ(charge.mean_v, charge_rows.mean_v_charge);
    EXPECT_EQ(discharge.wh_out, discharge_rows.wh_out);
    EXPECT_EQ(discharge.wh_in, 0.0);
    EXPECT_EQ(discharge.mean_v, discharge_rows.mean_v_discharge);
    // The voltage climbs evenly, so its mean is the one at mid-phase, 3.6 + 0.27 = 3.87 V. At 5 A
    // for half an hour, with 0.99 of the rows counted, that makes about 9.58 Wh.
    EXPECT_NEAR(charge.wh_in, 0.99 * 5 * 0.5 * (3.6 + 0.00030 * 900), 0.01);  // a voltage in a hundred missing
    EXPECT_EQ(charge.v_start, 3.6);
    // Exact equality holds because the expected value repeats the arithmetic of
    // charge_pause_discharge; writing 4.1397 instead could differ in the last bit.
    EXPECT_EQ(charge.v_end, 3.6 + 1799 * 0.0003);
    EXPECT_EQ(discharge.v_start, 4.1);
    EXPECT_EQ(discharge.v_end, 4.1 - 1799 * 0.0004);

    ASSERT_EQ(analysis.cycles.size(), 1u);
    const LogCycle& cycle = analysis.cycles[0];
    EXPECT_EQ(cycle.wh_in, charge.wh_in);
    EXPECT_EQ(cycle.wh_out, discharge.wh_out);
    ASSERT_TRUE(cycle.energy_efficiency_pct);
    // About 96.6 %, near the ratio of the mean voltages, 3.74 V to 3.87 V, since both phases carry
    // almost the same charge.
    EXPECT_DOUBLE_EQ(*cycle.energy_efficiency_pct, discharge.wh_out / charge.wh_in * 100);
    EXPECT_EQ(analysis.quality.rows_without_voltage, 36u);
}

TEST(PhaseEnergy, ReportsShowEnergyOnlyForALogWithAVoltage) {
    for (const bool with_voltage : {false, true}) {
        SCOPED_TRACE(with_voltage);
        const LogTable table = charge_pause_discharge(with_voltage);
        const LogAnalysis analysis = analyse_log(table);
        const LogStatistics summary = compute_statistics(table);
        const std::optional<EnergyStatistics> energy = compute_energy(table, 0, table.row_count());
        EXPECT_EQ(energy.has_value(), with_voltage);

        const std::string json = report_json(summary, analysis, std::nullopt, energy);
        // Each key must be present with a voltage and absent without one. The comma after 3.6 also
        // pins how the number is written, with no further digits.
        for (const char* key : {"\"energy\":{\"wh_in\":", "\"rows_without_voltage\":36", "\"v_start\":3.6,",
                                "\"mean_v\":", "\"v_end\":", "\"energy_efficiency_pct\":"})
            EXPECT_EQ(json.find(key) != std::string::npos, with_voltage) << key;
        // Catches a Wh field anywhere in the JSON, so a new one written without a voltage fails
        // here even if the list above lacks it.
        EXPECT_EQ(json.find("wh_") != std::string::npos, with_voltage);

        // The text report: the summary's fifteen lines, then the energy's block.
        const std::vector<std::string> lines = report_lines(summary, analysis, energy);
        const std::vector<std::string> fifteen = format_statistics(summary);
        ASSERT_GT(lines.size(), 23u);
        EXPECT_TRUE(std::equal(fifteen.begin(), fifteen.end(), lines.begin()));
        EXPECT_EQ(lines[16] == "🔋 Энергия:", with_voltage);
        if (with_voltage) {
            EXPECT_EQ(std::vector<std::string>(lines.begin() + 16, lines.begin() + 22), format_energy(*energy));
        }
        const auto has_line = [&](const std::string& part) {
            return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != l.npos; });
        };
        EXPECT_EQ(has_line("Строк без напряжения: 36"), with_voltage);
        EXPECT_EQ(has_line("КПД по энергии: "), with_voltage);
        // The charge's last voltage, 3.6 + 1799 * 0.0003 = 4.1397, is rounded to three decimals.
        EXPECT_EQ(has_line("напряжение 3.600 → 4.140 В"), with_voltage);

        // The phases window's tables gain their columns, in both kinds of numbers.
        for (const TableNumbers numbers : {TableNumbers::shown, TableNumbers::exact}) {
            const AnalysisTables tables = analysis_table_cells(analysis, numbers);
            // A voltage adds five phase columns, at 15 to 19, and three cycle columns, at 30 to
            // 32. Header, row and numeric flags must all grow together.
            const std::size_t phase_columns = with_voltage ? 20 : 15, cycle_columns = with_voltage ? 33 : 30;
            EXPECT_EQ(tables.phases.header.size(), phase_columns);
            EXPECT_EQ(tables.phases.numeric.size(), phase_columns);
            EXPECT_EQ(tables.phases.rows[0].size(), phase_columns);
            EXPECT_EQ(tables.cycles.header.size(), cycle_columns);
            EXPECT_EQ(tables.cycles.rows[0].size(), cycle_columns);
            EXPECT_EQ(tables.cycles.numeric.size(), cycle_columns);
            if (with_voltage && numbers == TableNumbers::shown) {
                EXPECT_EQ(tables.phases.header[15], "Получено, Вт·ч");
                // Row 1 is the discharge and column 19 the last one: 4.1 - 1799 * 0.0004 = 3.3804.
                EXPECT_EQ(tables.phases.rows[1][19], "3.380");  // the discharge's last voltage
                EXPECT_EQ(tables.cycles.header.back(), "КПД по энергии, %");
            }
        }
    }
}

}  // namespace
}  // namespace logview
