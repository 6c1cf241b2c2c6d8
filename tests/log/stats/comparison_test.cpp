// Comparing items: a cycle copied out of its log starts at its own time 0,
// each item's figures are its rows' own, and the table sets each one beside
// its difference to the first.
#include "log/index/time_axis.h"
#include "log/index/time_positions.h"
#include "log/stats/compared_figures.h"
#include "log/table/row_copy.h"
#include "log/text/comparison_text.h"

#include <gtest/gtest.h>

#include "support/test_tables.h"

namespace logview {
namespace {

using test_support::make_table;
using test_support::missing;

// Six rows a second apart from 10 s on; a charge, then a discharge.
LogTable stamped_log() {
    // The stamps are milliseconds, giving row intervals of 0, 1, 1, 1.5, 0.5 and 2 s. The figures
    // expected below are worked out from these.
    return make_table({.current = {1, 2, missing, -1, -3, -2},
                       .stamps = {10'000, 11'000, 12'000, 13'500, 14'000, 16'000},
                       .temperature = {20, missing, 22, 25, 24, missing}});
}

TEST(ComparisonTest, ACopiedStretchStartsAtItsOwnTimeZero) {
    const LogTable log = stamped_log();
    // The end may lie past the log: 99 is cut to the row count, leaving rows 3 to 5.
    const LogTable cycle = copy_rows(log, 3, 99);
    ASSERT_EQ(cycle.row_count(), 3u);
    EXPECT_EQ(cycle.column_names(), log.column_names());
    EXPECT_EQ(cycle.text("elapsed_hms")->operator[](0), "3");
    EXPECT_DOUBLE_EQ(cycle.current_A()[1], -3);
    EXPECT_TRUE(std::isnan(cycle.temperature_C()[2]));

    const auto positions = std::make_shared<TimePositions>(compute_time_positions(*cycle.text("elapsed_hms")));
    const TimeAxis axis = compute_time_axis(cycle, positions);
    // The copy's stamps are 13.5, 14 and 16 s; less the first they give 0, 0.5 and 2.5.
    EXPECT_DOUBLE_EQ(axis.x(0), 0.0);
    EXPECT_DOUBLE_EQ(axis.x(1), 0.5);
    EXPECT_DOUBLE_EQ(axis.x(2), 2.5);
    // An end before the start gives an empty table.
    EXPECT_EQ(copy_rows(log, 4, 2).row_count(), 0u);
}

TEST(ComparisonTest, FiguresAreTheRowsOwnAndDifferencesAgainstTheFirst) {
    const LogTable log = stamped_log();
    const ComparedFigures whole = compared_figures(log, 0, log.row_count());
    EXPECT_DOUBLE_EQ(whole.duration_s, 6.0);
    // Only row 1 adds charge, 2 A over 1 s. Row 2 has no current and adds nothing.
    EXPECT_DOUBLE_EQ(whole.charge_in_ah, 2.0 / 3600);  // the first row's interval is 0
    EXPECT_DOUBLE_EQ(whole.charge_out_ah, (1.5 + 1.5 + 4.0) / 3600);
    EXPECT_DOUBLE_EQ(whole.peak_charge_a, 2);
    EXPECT_DOUBLE_EQ(whole.peak_discharge_a, -3);
    EXPECT_EQ(whole.temp_min, 20);
    EXPECT_EQ(whole.temp_max, 25);

    // A discharge cut out of the log keeps its first row's interval, as its phase counts it.
    const ComparedFigures discharge = compared_figures(log, 3, 6);
    // The duration runs from the first stamp to the last, 16 - 13.5 s, and leaves out the 1.5 s
    // leading up to row 3. The charge does count that interval, which is why it equals the whole
    // log's.
    EXPECT_DOUBLE_EQ(discharge.duration_s, 2.5);
    EXPECT_DOUBLE_EQ(discharge.charge_out_ah, whole.charge_out_ah);
    EXPECT_DOUBLE_EQ(discharge.charge_in_ah, 0);

    // The first argument less the second: 2.5 - 6 = -3.5 s.
    const ComparedFigures less = difference(discharge, whole);
    EXPECT_DOUBLE_EQ(less.duration_s, -3.5);
    EXPECT_DOUBLE_EQ(less.peak_charge_a, -2);
    EXPECT_EQ(less.temp_min, 4);
    // Row 5 has no temperature, and a figure missing on one side leaves no difference.
    EXPECT_EQ(difference(discharge, compared_figures(log, 5, 6)).temp_max, std::nullopt);
    EXPECT_EQ(compared_figures(log, 6, 6), ComparedFigures{});
}

TEST(ComparisonTest, TheTableSetsEachItemBesideItsDifferenceToTheFirst) {
    const LogTable log = stamped_log();
    const TextTable table =
        comparison_cells({"a.csv", "b.csv"}, {compared_figures(log, 0, 6), compared_figures(log, 3, 6)});
    // The first item gets no difference column, being what the others are compared with.
    EXPECT_EQ(table.header, (std::vector<std::string>{"Показатель", "a.csv", "b.csv", "Δ b.csv"}));
    ASSERT_EQ(table.rows.size(), 8u);
    // The difference is taken before rounding: -3.5 s shows as -0:00:04, though the rounded
    // durations are only three seconds apart. Halves round away from zero, so 2.5 s shows as 3.
    EXPECT_EQ(table.rows[0], (std::vector<std::string>{"Длительность", "0:00:06", "0:00:03", "-0:00:04"}));
    // 7 / 3600 is 0.0019, shown as 0.002. A zero difference carries no sign, while a positive one
    // gets a plus, as in the temperature row below.
    EXPECT_EQ(table.rows[2], (std::vector<std::string>{"Отдано, А·ч", "0.002", "0.002", "0.000"}));
    EXPECT_EQ(table.rows[4], (std::vector<std::string>{"Макс (+), А", "2.00", "0.00", "-2.00"}));
    EXPECT_EQ(table.rows[6], (std::vector<std::string>{"Темп. min, °C", "20.0", "24.0", "+4.0"}));
    EXPECT_EQ(comparison_cells({"a.csv"}, {ComparedFigures{}}).rows.back(),
              (std::vector<std::string>{"Темп. max, °C", "—"}));
}

TEST(ComparisonTest, EnergyRowsWhereAnItemHasAVoltage) {
    LogTable log = stamped_log();
    log.add_column("voltage_V", std::vector<double>{3.5, 3.6, 3.7, 3.4, missing, 3.2});
    const ComparedFigures whole = compared_figures(log, 0, log.row_count());
    ASSERT_TRUE(whole.wh_in && whole.wh_out);
    EXPECT_DOUBLE_EQ(*whole.wh_in, 3.6 * 2 * 1 / 3600);
    // Row 4 has a current but no voltage, so its half second adds no energy; rows 3 and 5 give 5.1
    // + 12.8 watt-seconds.
    EXPECT_DOUBLE_EQ(*whole.wh_out, (3.4 * 1 * 1.5 + 3.2 * 2 * 2) / 3600);
    const TextTable table = comparison_cells({"v.csv", "plain.csv"}, {whole, compared_figures(stamped_log(), 0, 6)});
    // One item with a voltage is enough to add the two energy rows to the eight.
    ASSERT_EQ(table.rows.size(), 10u);
    // The item without a voltage shows a dash, and so does its difference.
    EXPECT_EQ(table.rows[8], (std::vector<std::string>{"Энергия получено, Вт·ч", "0.002", "—", "—"}));
}

}  // namespace
}  // namespace logview
