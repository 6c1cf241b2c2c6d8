/*
 * Checks watt-hours and mean voltages from the log text through to the lines shown. A slow
 * reference, energy_by_definition, is first held to figures worked by hand next to compute_energy,
 * and then serves as the yardstick for a long noisy log. That same log is fed to
 * StatisticsAccumulator in pieces, where the sums must come out equal to the last bit. The
 * remaining tests cover a table without voltages, the parsing of the voltage column and the text
 * made from finished figures.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "log/read/log_reader.h"
#include "log/util/load_failure.h"
#include "log/stats/log_statistics.h"
#include "log/table/row_values.h"
#include "log/text/summary_text.h"
#include "support/test_tables.h"

namespace logview {
namespace {

using test_support::make_table;
using test_support::missing;
using test_support::TestLog;

// The energy by its definition, written out apart from the code under test:
// v·c·dt / 3600 per row by sign of c (a missing current as 0, dt the
// summary's), the time-weighted mean voltages, the rows without a voltage.
EnergyStatistics energy_by_definition(const LogTable& table) {
    // Intervals are in seconds while stamps are in milliseconds. Row 0 has no interval, and a log
    // without stamps counts 1 s for each later row.
    const RowIntervals intervals(table);
    const auto currents = table.current_A();
    const auto voltages = table.voltage_V();
    EnergyStatistics e;
    double charge_v_dt = 0, charge_dt = 0, discharge_v_dt = 0, discharge_dt = 0;
    for (std::size_t i = 0; i < table.row_count(); ++i) {
        const double c = std::isnan(currents[i]) ? 0.0 : currents[i];
        const double v = voltages[i];
        const double dt = intervals[i];
        // This comes before the sign of the current is looked at, so a row without a voltage is
        // counted even at rest, and its time stays out of both means.
        if (std::isnan(v)) {
            ++e.rows_without_voltage;
            continue;
        }
        if (c > 0) {
            // The order v * c * dt matters: the figures are compared exactly, and another grouping
            // could round the last bit differently.
            e.wh_in += v * c * dt;
            charge_v_dt += v * dt;
            charge_dt += dt;
        } else if (c < 0) {
            e.wh_out += -(v * c * dt);
            discharge_v_dt += v * dt;
            discharge_dt += dt;
        }
    }
    // Dividing once, after the sum, rounds once; dividing row by row could give other last bits.
    e.wh_in /= 3600;
    e.wh_out /= 3600;
    e.wh_net = e.wh_in - e.wh_out;
    // Charging rows may all have an interval of 0, as when row 0 is the only one. The mean then
    // stays empty instead of becoming 0 / 0.
    if (charge_dt > 0) e.mean_v_charge = charge_v_dt / charge_dt;
    if (discharge_dt > 0) e.mean_v_discharge = discharge_v_dt / discharge_dt;
    return e;
}

// A logger's rows: noise around charge and discharge, stamps with jitter, a
// step back, missing stamps, currents and voltages.
LogTable noisy_log(std::size_t rows) {
    TestLog log;
    for (std::size_t i = 0; i < rows; ++i) {
        const double x = static_cast<double>(i);
        // Row 0 is a multiple of 97, 53 and 1013 alike, so the log opens with a row that lacks all
        // three readings. The current swings between about -7.2 and 7.4 A.
        log.current.push_back(i % 97 == 0 ? missing : std::sin(x * 0.001) * 7.3 + 0.1);
        log.voltage.push_back(i % 53 == 0 ? missing : 3.7 + std::sin(x * 0.0013) * 0.4);
        // Row 500 is stamped 497003 ms, earlier than row 499 at 499002 ms, which makes the step
        // back.
        log.stamps.push_back(i % 1013 == 0 ? missing : x * 1000.0 + static_cast<double>(i % 7) - (i == 500 ? 3000 : 0));
    }
    return make_table(std::move(log));
}

TEST(Energy, FiguresOfSmallLogsAreTheirDefinition) {
    // In the second case the intervals are 0, 3600 and 7200 s, so the 9 V of row 0 weighs nothing:
    // the mean is (3 * 3600 + 4.5 * 7200) / 10800 = 4 V, and the energy out is 3 + 9 = 12 Wh.
    const struct {
        const char* name;
        TestLog log;
        EnergyStatistics expected;
    } cases[] = {
        {.name = "an hour at +2 A and 4 V, stamped every 10 minutes",
         .log = {.current = {2, 2, 2, 2, 2, 2, 2}, .stamps = {0, 6e5, 12e5, 18e5, 24e5, 30e5, 36e5},
                 .voltage = {4, 4, 4, 4, 4, 4, 4}},
         .expected = {.wh_in = 8, .wh_out = 0, .wh_net = 8, .mean_v_charge = 4, .mean_v_discharge = std::nullopt,
                      .rows_without_voltage = 0}},
        {.name = "discharge with voltages weighted by time",
         .log = {.current = {-1, -1, -1}, .stamps = {0, 1000 * 3600.0, 3000 * 3600.0}, .voltage = {9, 3, 4.5}},
         .expected = {.wh_in = 0, .wh_out = 12, .wh_net = -12, .mean_v_charge = std::nullopt, .mean_v_discharge = 4,
                      .rows_without_voltage = 0}},
        {.name = "a missing voltage adds nothing and is counted; a missing current is 0 A",
         .log = {.current = {1, 3600, missing, -3600}, .voltage = {missing, missing, 5, 2}},
         .expected = {.wh_in = 0, .wh_out = 2, .wh_net = -2, .mean_v_charge = std::nullopt, .mean_v_discharge = 2,
                      .rows_without_voltage = 2}},
        {.name = "rest rows weigh in neither mean",
         .log = {.current = {0, 0, 3600}, .voltage = {1, 1, 2}},
         .expected = {.wh_in = 2, .wh_out = 0, .wh_net = 2, .mean_v_charge = 2, .mean_v_discharge = std::nullopt,
                      .rows_without_voltage = 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LogTable table = make_table(c.log);
        EXPECT_EQ(compute_energy(table, 0, table.row_count()), c.expected);
        // Holding the reference to the same hand-worked figures is what lets the next test rely on
        // it.
        EXPECT_EQ(energy_by_definition(table), c.expected);
    }
}

// The summary's sums give the energy of one plain pass over the rows, however
// they are added (in pieces, on a second thread) and whatever the rows lack.
TEST(Energy, SummarysSumsEqualADirectSumBitForBit) {
    const LogTable table = noisy_log(20'000);
    const std::optional<EnergyStatistics> direct = compute_energy(table, 0, table.row_count());
    // Stops the test here if there is no energy, since the next lines dereference it.
    ASSERT_TRUE(direct);
    EXPECT_EQ(*direct, energy_by_definition(table));
    // Guards the test data: without rows lacking a voltage, the equality above would not cover
    // that path.
    EXPECT_GT(direct->rows_without_voltage, 0u);
    // A threshold of 0 rows forces the second thread; the largest size_t keeps the work on one.
    for (const std::size_t second_thread_from : {std::size_t{0}, std::numeric_limits<std::size_t>::max()}) {
        SCOPED_TRACE(second_thread_from);
        StatisticsAccumulator pieces;
        // Seven pieces, the last asking for rows 18006 to 21007 of 20000, so add_rows has to stop
        // at the table's end.
        for (std::size_t first = 0; first < table.row_count(); first += 3001)
            pieces.add_rows(table, first, first + 3001, second_thread_from);
        EXPECT_EQ(pieces.energy(), direct);
    }
}

TEST(Energy, NoneWithoutAVoltageColumn) {
    const LogTable table = make_table({.current = {1, -1}, .temperature = {20, 21}});
    EXPECT_FALSE(table.has_voltage());
    // No column means no energy at all, not an energy of zero; single missing cells are counted in
    // rows_without_voltage instead.
    EXPECT_EQ(compute_energy(table, 0, 2), std::nullopt);
    StatisticsAccumulator sums;
    sums.add_rows(table, 0, 2);
    EXPECT_EQ(sums.energy(), std::nullopt);
}

// voltage_V is read as current_A is: the log's decimal point, blanks, quotes,
// the missing markers; a log without one reads as before.
TEST(Energy, VoltageIsReadAsNumbersInTheLogsDialect) {
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"commas", "elapsed_hms,current_A,voltage_V\n0:00:00,1,3.5\n0:00:01,1,\" 4.25 \"\n0:00:02,1,N/A\n0:00:03,1,3.6V\n"},
        {"semicolons and decimal commas",
         "elapsed_hms;voltage_V;current_A\n0:00:00;3,5;1\n0:00:01;4.25;1\n0:00:02;Error;1\n0:00:03;3,6 V;1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LogTable table = read_log(LogText{c.text}, {});
        ASSERT_TRUE(table.has_voltage());
        const auto v = table.voltage_V();
        // Asserted before indexing, as a shorter column would be read past its end.
        ASSERT_EQ(v.size(), 4u);
        // Exact comparison works because 3.5 and 4.25 have exact binary forms. With semicolons,
        // both 3,5 and 4.25 are read as numbers.
        EXPECT_EQ(v[0], 3.5);
        EXPECT_EQ(v[1], 4.25);
        EXPECT_TRUE(std::isnan(v[2]));
        // A number with its unit attached, such as 3.6V, reads as missing and not as 3.6.
        EXPECT_TRUE(std::isnan(v[3]));
        EXPECT_EQ(table.text_cell(0, 0), "0:00:00");
    }
    // The row has a cell for each of the four headers, so the repeated voltage_V is what makes the
    // load fail.
    EXPECT_THROW(read_log(LogText{"elapsed_hms,current_A,voltage_V,voltage_V\n0:00:00,1,2,3\n"}, {}), LoadFailure);
}

TEST(Energy, LinesOfTheSidePanel) {
    // Values have more digits than are shown, so rounding is tested too: 3.9876 becomes 3.988. The
    // empty discharge mean must show as a dash, not as 0.
    const EnergyStatistics energy{.wh_in = 12.3454, .wh_out = 2, .wh_net = 10.3454, .mean_v_charge = 3.9876,
                                  .mean_v_discharge = std::nullopt, .rows_without_voltage = 0};
    EXPECT_EQ(format_energy(energy), (std::vector<std::string>{
                                         "🔋 Энергия:",
                                         "  • Получено: 12.345 Вт·ч",
                                         "  • Отдано: 2.000 Вт·ч",
                                         "  • Чисто: 10.345 Вт·ч",
                                         "  • Ср. напряжение (заряд): 3.988 В",
                                         "  • Ср. напряжение (разряд): —",
                                     }));
}

}  // namespace
}  // namespace logview
