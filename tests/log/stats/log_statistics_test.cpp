#include "log/stats/log_statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <clocale>
#include <cstdint>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "log/read/log_reader.h"
#include "log/stats/statistics_sums.h"
#include "log/text/summary_text.h"
#include "same_statistics.h"
#include "support/test_tables.h"

namespace logview {
namespace {

using test_support::missing;

LogTable table_of(std::vector<double> currents, std::vector<double> temperatures = {}, std::vector<double> stamps = {}) {
    return test_support::make_table(
        {.current = std::move(currents), .stamps = std::move(stamps), .temperature = std::move(temperatures)});
}

// Lines 4..10 and 13..15 without their labels and units: the numbers as shown.
std::vector<std::string> shown(const LogTable& table) {
    const std::vector<std::string> lines = format_statistics(compute_statistics(table));
    std::vector<std::string> numbers;
    for (std::size_t i : {3u, 4u, 5u, 6u, 7u, 8u, 9u, 12u, 13u, 14u}) {
        const std::string& line = lines.at(i);
        const std::size_t start = line.find(": ") + 2;
        std::size_t end = line.find(' ', start);
        if (end == std::string::npos) end = line.find("°C", start);
        numbers.push_back(line.substr(start, end - start));
    }
    return numbers;
}

using Shown = std::vector<std::string>;

TEST(FormatStatistics, FifteenExactLines) {
    LogStatistics s;
    s.total_in = 12.3456;
    s.total_out = 2.0004;
    s.net_balance = 10.3452;
    s.max_pos = 5.555;
    s.min_neg = -7.125;
    s.avg_pos = 2.5;
    s.avg_neg = -3.0;
    s.temp_min = 19.96;
    s.temp_max = 25.0;
    s.temp_mean = 22.45;
    const std::vector<std::string> expected{
        "📊 Статистика:",
        "",
        "⚡ Ток:",
        "  \u2022 Получено: 12.346 \u0410\u00B7ч",
        "  \u2022 Отдано: 2.000 \u0410\u00B7ч",
        "  \u2022 Чисто: 10.345 \u0410\u00B7ч",
        "  \u2022 Макс (+): 5.55 \u0410",  // 5.555 is stored just below, so to nearest gives 5.55
        "  \u2022 Мин (\u2212): -7.12 \u0410",  // a tie, to even as the exact value 7.125 is
        "  \u2022 Ср. (+): 2.50 \u0410",
        "  \u2022 Ср. (\u2212): -3.00 \u0410",
        "",
        "🌡 Температура:",
        "  \u2022 Min: 20.0°C",
        "  \u2022 Max: 25.0°C",
        "  \u2022 Средн.: 22.4°C",  // 22.45 is stored just below
    };
    EXPECT_EQ(format_statistics(s), expected);

    const std::vector<std::string> no_temperature = format_statistics(LogStatistics{});
    EXPECT_EQ(no_temperature[12], "  \u2022 Min: \u2014");
    EXPECT_EQ(no_temperature[13], "  \u2022 Max: \u2014");
    EXPECT_EQ(no_temperature[14], "  \u2022 Средн.: \u2014");
}

// A negative value that rounds to zero still shows it was negative; a zero,
// even a negative zero from a "-0" reading, shows no sign.
TEST(FormatStatistics, SignOfValuesThatRoundToZero) {
    LogStatistics s;
    s.net_balance = -0.0004;
    s.avg_neg = -0.004;
    s.min_neg = -0.0;
    s.temp_mean = -0.04;
    const std::vector<std::string> lines = format_statistics(s);
    EXPECT_EQ(lines[5], "  \u2022 Чисто: -0.000 \u0410\u00B7ч");
    EXPECT_EQ(lines[7], "  \u2022 Мин (\u2212): 0.00 \u0410");
    EXPECT_EQ(lines[9], "  \u2022 Ср. (\u2212): -0.00 \u0410");
    EXPECT_EQ(lines[14], "  \u2022 Средн.: -0.0°C");
    s.net_balance = -0.0005000001;
    EXPECT_EQ(format_statistics(s)[5], "  \u2022 Чисто: -0.001 \u0410\u00B7ч");
}

// Charges past a double's range: both overflow, and their difference is not a number.
TEST(FormatStatistics, ValuesThatAreNotFiniteShowWithoutASignOnNan) {
    const LogStatistics s = compute_statistics(table_of({1e308, 1e308, 1e308, -1e308, -1e308, -1e308}));
    const std::vector<std::string> lines = format_statistics(s);
    EXPECT_EQ(lines[3], "  \u2022 Получено: inf \u0410\u00B7ч");
    EXPECT_EQ(lines[4], "  \u2022 Отдано: inf \u0410\u00B7ч");
    EXPECT_EQ(lines[5], "  \u2022 Чисто: nan \u0410\u00B7ч");
    LogStatistics negative;
    negative.avg_neg = -std::numeric_limits<double>::infinity();
    negative.net_balance = -std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(format_statistics(negative)[9], "  \u2022 Ср. (\u2212): -inf \u0410");
    EXPECT_EQ(format_statistics(negative)[5], "  \u2022 Чисто: nan \u0410\u00B7ч");
}

TEST(ComputeStatistics, CasesThatShowInTheSummary) {
    // intervals 0, 1, 1: 4 A·s in
    EXPECT_EQ(shown(table_of({2, 2, 2})), (Shown{"0.001", "0.000", "0.001", "2.00", "0.00", "2.00", "0.00", "—", "—", "—"}));
    // the second stamp an hour later
    EXPECT_EQ(shown(table_of({1, 1}, {}, {0, 3'600'000}))[0], "1.000");
    // a step back counts 0 s, not a negative interval
    EXPECT_EQ(shown(table_of({-3600, -3600, -3600}, {}, {0, 2000, 1000}))[1], "2.000");
    // a missing stamp zeroes its own interval and the next one
    EXPECT_EQ(shown(table_of({3600, 3600, 3600, 3600}, {}, {0, 1000, missing, 3000}))[0], "1.000");
    // all stamps missing: every interval is 0, not a second
    EXPECT_EQ(shown(table_of({5, -5}, {}, {missing, missing})),
              (Shown{"0.000", "0.000", "0.000", "5.00", "-5.00", "5.00", "-5.00", "—", "—", "—"}));
    // all currents missing
    EXPECT_EQ(shown(table_of({missing, missing})),
              (Shown{"0.000", "0.000", "0.000", "0.00", "0.00", "0.00", "0.00", "—", "—", "—"}));
    // temperatures with gaps
    const Shown temperatures = shown(table_of({0, 0, 0}, {19.96, missing, 25}));
    EXPECT_EQ(Shown(temperatures.begin() + 7, temperatures.end()), (Shown{"20.0", "25.0", "22.5"}));
}

TEST(ComputeStatistics, AveragesCountRowsAndIgnoreZeroCurrent) {
    const LogStatistics s = compute_statistics(table_of({4, 0, missing, -1, 2, -3, 0}));
    EXPECT_DOUBLE_EQ(s.avg_pos, 3.0);
    EXPECT_DOUBLE_EQ(s.avg_neg, -2.0);
    EXPECT_DOUBLE_EQ(s.max_pos, 4.0);
    EXPECT_DOUBLE_EQ(s.min_neg, -3.0);
    EXPECT_DOUBLE_EQ(s.total_in, 2.0 / 3600);  // row 0 has no interval
    EXPECT_DOUBLE_EQ(s.total_out, 4.0 / 3600);
    EXPECT_DOUBLE_EQ(s.net_balance, -2.0 / 3600);
}

// A long log's temperatures are summed on a second thread: every figure must
// equal, bit for bit, that of the same rows added in short pieces on one.
TEST(ComputeStatistics, LongLogEqualsTheSameRowsAddedInPieces) {
    constexpr std::size_t rows = (std::size_t{1} << 20) + 4321;
    std::vector<double> currents(rows), temperatures(rows), stamps(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        currents[i] = i % 97 == 0 ? missing : std::sin(static_cast<double>(i) * 0.001) * 7.3 + 0.1;
        temperatures[i] = i % 89 == 0 ? missing : 25.0 + std::cos(static_cast<double>(i) * 0.0007) * 6.1;
        stamps[i] = i % 1013 == 0 ? missing : static_cast<double>(i) * 1000.0 + static_cast<double>(i % 7);
    }
    const LogTable table = table_of(currents, temperatures, stamps);
    StatisticsAccumulator pieces;
    for (std::size_t first = 0; first < rows; first += 100'000) pieces.add_rows(table, first, first + 100'000);
    StatisticsAccumulator head_then_rest;  // the long part added to sums already begun
    head_then_rest.add_rows(table, 0, 10);
    head_then_rest.add_rows(table, 10, rows);
    const RangeStatistics many = pieces.result();
    for (const RangeStatistics& one : {compute_range_statistics(table, 0, rows), head_then_rest.result()}) {
        EXPECT_EQ(one.duration_s, many.duration_s);
        EXPECT_EQ(one.statistics, many.statistics);
        ASSERT_TRUE(one.statistics.temp_mean.has_value());
    }
    EXPECT_EQ(head_then_rest.rows(), rows);
    EXPECT_EQ(pieces.rows(), rows);
}

// The temperatures summed on a second thread (forced on by a threshold of 0
// rows) against all on one: every figure bit for bit the same, whatever the
// pieces the rows are added in and whatever they lack.
TEST(StatisticsAccumulatorSplit, SecondThreadGivesBitForBitTheFiguresOfOne) {
    constexpr std::size_t one_thread = std::numeric_limits<std::size_t>::max();
    const struct {
        const char* name;
        LogTable table;
        std::vector<std::size_t> cuts;  // rows are added in pieces [cut_k, cut_k+1); the last piece runs past the end
    } cases[] = {
        {"empty", table_of({}, {}), {0, 0}},
        {"one row", table_of({2.5}, {30.0}), {0}},
        {"one row without its readings", table_of({missing}, {missing}), {0}},
        {"no temperature column", table_of({1, -2, 3}), {0, 1}},
        {"a blank first piece: no temperatures, zero and missing currents",
         table_of({0, missing, 0, 4, -1, 0}, {missing, missing, missing, 20.5, 19.5, 25}), {0, 3}},
        {"temperatures before the currents start", table_of({missing, missing, 3, -3}, {21, 22, missing, 20}),
         {0, 2}},
        {"an empty piece between two", table_of({1, 2, -3, 4}, {30, missing, 10, 20}, {0, 1000, missing, 500}),
         {0, 2, 2}},
        {"pieces of one row", table_of({1, -2, 0, 4}, {-5, 5, missing, -0.0}, {0, 1500, 3000, 2000}),
         {0, 1, 2, 3}},
        {"an overflow code", table_of({9.9e37, 1, -9.9e37}, {9.9e37, 20, -9.9e37}), {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StatisticsAccumulator split, serial;
        for (std::size_t k = 0; k < c.cuts.size(); ++k) {
            const std::size_t end = k + 1 < c.cuts.size() ? c.cuts[k + 1] : c.table.row_count() + 3;
            split.add_rows(c.table, c.cuts[k], end, 0);
            serial.add_rows(c.table, c.cuts[k], end, one_thread);
        }
        EXPECT_EQ(split.rows(), c.table.row_count());
        EXPECT_EQ(split.rows(), serial.rows());
        const RangeStatistics one = split.result(), two = serial.result();
        expect_bit_for_bit(one, two);
        const LogStatistics& a = one.statistics;
        // And both are the figures of one plain pass.
        EXPECT_EQ(format_statistics(a), format_statistics(compute_statistics(c.table)));
    }
}

// The one kernel of the sums adds every row without a branch: its figures
// must be those of the definitions, bit for bit, on the rows a branch would
// treat apart (zeros of either sign, missing readings, overflow codes, ties).
TEST(StatisticsSums, EveryFigureIsItsDefinitionBitForBit) {
    constexpr double huge = 9.9e37;
    const struct {
        const char* name;
        std::vector<double> currents, intervals, temperatures;
    } cases[] = {
        {"no rows", {}, {}, {}},
        {"only zeros, of both signs", {0.0, -0.0, 0.0}, {0, 1, 1}, {-0.0, 0.0, -0.0}},
        {"missing readings", {missing, 2, missing, -3}, {0, 1, 1, 1}, {missing, missing, 21, missing}},
        {"equal extremes and a negative zero temperature", {2, 2, -1, -1}, {0, 1.5, 2.5, 0}, {0.0, -0.0, 5, 5}},
        {"overflow codes", {huge, -huge, 1, -huge}, {0, 1e300, 1e300, 1}, {huge, -huge, 20, huge}},
        {"intervals of 0", {4, -4, 4}, {0, 0, 0}, {30, 31, 29}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StatisticsSums together, currents_then_temperatures, temperatures_apart;
        for (std::size_t i = 0; i < c.currents.size(); ++i) {
            together.add_row(c.currents[i], c.intervals[i], c.temperatures[i]);
            currents_then_temperatures.add_current(c.currents[i], c.intervals[i]);
            temperatures_apart.add_temperature(c.temperatures[i]);
        }
        currents_then_temperatures.take_temperatures(temperatures_apart);
        const RangeStatistics want = plain_statistics(c.currents, c.intervals, c.temperatures, 0, c.currents.size());
        expect_bit_for_bit(together.to_statistics(), want);
        expect_bit_for_bit(currents_then_temperatures.to_statistics(), want);
        // No rows on either side change nothing.
        expect_bit_for_bit(StatisticsSums::join(together, StatisticsSums{}).to_statistics(), want);
        expect_bit_for_bit(StatisticsSums::join(StatisticsSums{}, together).to_statistics(), want);
        EXPECT_EQ(together.duration_s(), want.duration_s);
    }
}

// The window runs with the user's locale; under ru_RU a C-library conversion would use a decimal comma.
TEST(Locale, ReadingAndWritingIgnoreADecimalCommaLocale) {
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "ru_RU.UTF-8")) GTEST_SKIP() << "the ru_RU.UTF-8 locale is not installed";
    const LogTable table =
        read_log(LogText{"elapsed_hms,current_A,temperature_C\n0:00:00,1.5,20.25\n0:00:01,-2.5,\"21,5\"\n"}, {});
    const std::vector<std::string> lines = format_statistics(compute_statistics(table));
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(table.current_A()[0], 1.5);
    EXPECT_TRUE(std::isnan(table.temperature_C()[1])) << "a decimal comma is not a number in a log";
    EXPECT_EQ(lines[5], "  \u2022 Чисто: -0.001 \u0410\u00B7ч");
    EXPECT_EQ(lines[6], "  \u2022 Макс (+): 1.50 \u0410");
    EXPECT_EQ(lines[12], "  \u2022 Min: 20.2°C");
}

TEST(JoinLines, SingleLineFeedsAndNoneAtTheEnd) {
    EXPECT_EQ(join_lines({"a", "", "b"}), "a\n\nb");
    EXPECT_EQ(join_lines({}), "");
    EXPECT_EQ(join_lines(format_statistics({})).size(),
              [] {
                  std::size_t size = 14;
                  for (const std::string& line : format_statistics({})) size += line.size();
                  return size;
              }());
}

}  // namespace
}  // namespace logview
