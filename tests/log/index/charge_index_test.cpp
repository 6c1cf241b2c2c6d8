// The running net charge from its block index against a direct running sum,
// and the stretch figures from the range indexes against a plain pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "log/index/range_index.h"
#include "log/index/stretch_figures.h"
#include "log/stats/log_statistics.h"
#include "log/stats/stretch_figures.h"
#include "log/table/row_values.h"
#include "support/test_tables.h"

namespace logview {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t block = range_block_rows;

// An empty vector stands for a column the log does not have. Without stamps the tests below count
// one second from row to row.
LogTable table_of(std::vector<double> current, std::vector<double> temperature, std::vector<double> stamps) {
    return test_support::make_table(
        {.current = std::move(current), .stamps = std::move(stamps), .temperature = std::move(temperature)});
}

// Currents that change sign, some missing, some 0; stamps that sometimes go back or are missing.
// With `voltage`, a voltage_V column too, some of it missing.
LogTable random_table(std::size_t rows, bool stamped, std::mt19937_64& random, bool voltage = false) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> current(rows), temperature(rows), stamps, voltages;
    double stamp = 1.7e12;
    for (std::size_t i = 0; i < rows; ++i) {
        // About one row in twenty is missing and a tenth of the others are 0. The rest are whole
        // numbers from -9 to 11: a draw below 1, less 0.45, times 20, rounded.
        current[i] = unit(random) < 0.05 ? nan : unit(random) < 0.1 ? 0.0 : std::round((unit(random) - 0.45) * 20);
        temperature[i] = unit(random) < 0.1 ? nan : 15 + unit(random) * 30;
        // The clock goes on by 500 to 2000 ms, or in about one row of fifty back by 500 ms, to
        // reach the handling of negative steps.
        stamp += unit(random) < 0.02 ? -500 : 500 + unit(random) * 1500;
        // A missing stamp does not stop the clock, so the next row carries on from the right time.
        // Without stamps no number is drawn here, so one seed gives different currents for stamped
        // and unstamped logs.
        if (stamped) stamps.push_back(unit(random) < 0.01 ? nan : stamp);
        if (voltage) voltages.push_back(unit(random) < 0.03 ? nan : 3 + unit(random));
    }
    if (voltage && rows > 0)
        return test_support::make_table({.current = std::move(current), .stamps = std::move(stamps),
                                         .temperature = std::move(temperature), .voltage = std::move(voltages)});
    return table_of(std::move(current), std::move(temperature), std::move(stamps));
}

// Q of every row by one running sum in row order.
std::vector<double> direct_charge(const LogTable& table) {
    const RowIntervals intervals(table);
    std::vector<double> out;
    double sum = 0;
    for (std::size_t row = 0; row < table.row_count(); ++row) {
        // Amperes times seconds over 3600 gives ampere-hours. The interval belongs to the row that
        // ends it, so a row's current counts for the time since the row before; a missing current
        // adds nothing.
        sum += current_or_zero(table.current_A()[row]) * intervals[row] / 3600.0;
        out.push_back(sum);
    }
    return out;
}

// What range() answers, by a walk over the index's own values of each row.
SeriesRange walk(const ChargeIndex& index, std::size_t first, std::size_t end) {
    SeriesRange out;
    // The end is cut to the number of rows, as range() has to do: ranges_of also asks for five
    // rows past the end.
    for (std::size_t row = first; row < std::min(end, index.size()); ++row) {
        const double value = index.charge_at(row);
        if (!out.first) out.first = RowValue{row, value};
        out.last = RowValue{row, value};
        // The strict comparison keeps the first row among equal values, which is the rule range()
        // must follow across its blocks. With <= the last of them would win.
        if (!out.min || value < out.min->value) out.min = RowValue{row, value};
        if (!out.max || value > out.max->value) out.max = RowValue{row, value};
    }
    return out;
}

// Ranges around the block edges and the tree's, and some at random.
std::vector<std::pair<std::size_t, std::size_t>> ranges_of(std::size_t rows, std::mt19937_64& random) {
    // The whole log, an empty range, one row, and an end beyond the last row. For a log without
    // rows the last two both run past the end.
    std::vector<std::pair<std::size_t, std::size_t>> out{{0, rows}, {0, 0}, {0, 1}, {0, rows + 5}};
    // Ends and starts fall on, just before and just after these edges, so a range takes whole
    // blocks, parts of blocks or a mix. An error of one row in joining them shows here rather than
    // in the random ranges.
    for (const std::size_t edge : {block - 1, block, block + 1, 8 * block, 64 * block + 1})
        for (const std::size_t first : {std::size_t{0}, edge - 1, edge, edge + 1})
            for (const std::size_t end : {edge, edge + 1, rows, rows - std::min(rows, block)}) {
                // Drops the ranges that do not fit a small log; for the smallest ones just the
                // four fixed ranges and the random ones are left.
                if (first < end && end <= rows) out.emplace_back(first, end);
            }
    // Both ends are inclusive here, so an end equal to rows can come up, and two equal draws make
    // an empty range.
    std::uniform_int_distribution<std::size_t> row(0, rows);
    for (int i = 0; i < 200 && rows > 0; ++i) {
        // Drawn first: std::minmax of two temporaries would hand back references to them.
        const std::size_t a = row(random), b = row(random);
        out.emplace_back(std::min(a, b), std::max(a, b));
    }
    return out;
}

// Exact comparison, rows included, so a tie given to the wrong row fails as well. The running
// charge has a value in each row, as missing currents count as 0, so no row may be reported
// missing.
void expect_same(const SeriesRange& got, const SeriesRange& want) {
    EXPECT_EQ(got.first, want.first);
    EXPECT_EQ(got.last, want.last);
    EXPECT_EQ(got.min, want.min);
    EXPECT_EQ(got.max, want.max);
    EXPECT_EQ(got.missing, 0u);
    EXPECT_EQ(got.first_missing, no_row);
}

// Sizes at and next to the points where the index takes another shape: a partial block, a full
// one, a new one just begun, and further levels of the tree. Some have stamps and some do not.
const struct SizeCase {
    const char* name;
    std::size_t rows;
    bool stamped;
} size_cases[] = {
    {.name = "no rows", .rows = 0, .stamped = false},
    {.name = "one row", .rows = 1, .stamped = true},
    {.name = "a block less a row", .rows = block - 1, .stamped = true},
    {.name = "one block", .rows = block, .stamped = false},
    {.name = "a block and a row", .rows = block + 1, .stamped = true},
    {.name = "a leaf of the tree and a row", .rows = 8 * block + 1, .stamped = false},
    {.name = "three levels of the tree", .rows = 64 * block * 3 + 17, .stamped = true},
};

TEST(ChargeIndexTest, RunningSumAgreesWithADirectOne) {
    // A fixed seed, so that a failing table comes up again on the next run.
    std::mt19937_64 random(11);
    for (const SizeCase& c : size_cases) {
        SCOPED_TRACE(c.name);
        const LogTable table = random_table(c.rows, c.stamped, random);
        const ChargeIndex index(table);
        ASSERT_EQ(index.size(), c.rows);
        const std::vector<double> direct = direct_charge(table);
        // The tolerance follows the largest charge reached, and is at least 1e-12. Sums by blocks
        // round differently from one long sum, and the error grows with the values: with a peak of
        // 50 Ah, 5e-11 is allowed.
        double scale = 1;
        for (const double q : direct) scale = std::max(scale, std::abs(q));
        for (std::size_t row = 0; row < c.rows; ++row)
            ASSERT_NEAR(index.charge_at(row), direct[row], 1e-12 * scale) << "row " << row;
        // Without rows there is no last one, and c.rows - 1 would wrap round.
        if (c.rows > 0) {
            EXPECT_NEAR(index.charge_at(c.rows - 1), compute_statistics(table).net_balance, 1e-12 * scale)
                << "Q ends at the summary's net charge";
        }
    }
}

TEST(ChargeIndexTest, AnyRangeIsWhatTheRowsHoldToTheBit) {
    std::mt19937_64 random(12);
    for (const SizeCase& c : size_cases) {
        SCOPED_TRACE(c.name);
        const LogTable table = random_table(c.rows, c.stamped, random);
        const ChargeIndex index(table);
        for (const auto& [first, end] : ranges_of(c.rows, random)) {
            SCOPED_TRACE("rows " + std::to_string(first) + ".." + std::to_string(end));
            // The walk reads the index's own charge_at, not the direct sum, so no rounding stands
            // between the two sides and they can be compared exactly.
            expect_same(index.range(first, end), walk(index, first, end));
            // Ends the test at the first bad range; the couple of hundred others would likely
            // repeat the same failure.
            if (::testing::Test::HasFailure()) return;
        }
    }
}

TEST(ChargeIndexTest, TiesGoToTheFirstRowAcrossBlocks) {
    // +1, -1, +1, ... one second a row: Q is 0, 1/3600, 0, 1/3600, ... exactly (row 0 has no interval).
    std::vector<double> current(5 * block + 3);
    // Row 0 has no interval, so its -1 adds nothing. Row 1 adds 1/3600 and row 2 takes the same
    // amount away, which gives exactly 0 again, so each of the two values repeats through all the
    // blocks.
    for (std::size_t i = 0; i < current.size(); ++i) current[i] = i % 2 == 0 ? -1.0 : 1.0;
    const LogTable table = table_of(current, {}, {});
    const ChargeIndex index(table);
    for (const std::size_t first : {std::size_t{0}, std::size_t{1}, block, block + 1, 2 * block + 7}) {
        const SeriesRange range = index.range(first, table.row_count());
        ASSERT_TRUE(range.min && range.max);
        // Even rows hold the 0 and odd rows the 1/3600. From 2 * block + 7, an odd row, the
        // highest value is at that row and the lowest at the next one; later blocks hold the same
        // values and must not win.
        EXPECT_EQ(range.min->row, first % 2 == 0 ? first : first + 1) << first;
        EXPECT_EQ(range.max->row, first % 2 == 1 ? first : first + 1) << first;
    }
}

TEST(ChargeIndexTest, MissingCurrentsCountAsZero) {
    // Stamps one hour apart, in milliseconds. The 2 of row 0 has no interval before it, the two
    // missing currents add 0, and row 3 adds 4 A for 3600 s, which is 4 Ah.
    const LogTable table = table_of({2, nan, nan, 4}, {}, {0, 3600e3, 7200e3, 10800e3});
    const ChargeIndex index(table);
    EXPECT_EQ(index.charge_at(0), 0.0);
    EXPECT_EQ(index.charge_at(1), 0.0);
    EXPECT_EQ(index.charge_at(2), 0.0);
    EXPECT_EQ(index.charge_at(3), 4.0);
}

TEST(ChargeIndexTest, RowsAppendedOrReadAgainIndexAsIfReadAtOnce) {
    std::mt19937_64 random(13);
    const LogTable whole = random_table(20 * block + 5, true, random);
    const ChargeIndex at_once(whole);
    // The first `rows` rows of `whole`, those from `changed` on with other currents.
    const auto prefix = [&](std::size_t rows, std::size_t changed) {
        std::vector<double> current(whole.current_A().begin(), whole.current_A().begin() + static_cast<std::ptrdiff_t>(rows));
        const std::span<const double> stamps = whole.numeric(columns::timestamp_ms);
        // With no_row as `changed` the loop does not run and the prefix equals the start of
        // `whole`. A missing current stays missing, since NaN plus 1 is NaN.
        for (std::size_t row = changed; row < rows; ++row) current[row] += 1.0;
        return table_of(std::move(current), {}, std::vector<double>(stamps.begin(), stamps.begin() + static_cast<std::ptrdiff_t>(rows)));
    };
    const struct {
        const char* name;
        std::size_t rows_before;
        std::size_t first_changed;
    } cases[] = {
        {.name = "appended to a partial block", .rows_before = 3 * block + 7, .first_changed = no_row},
        {.name = "appended at a block's edge", .rows_before = 4 * block, .first_changed = no_row},
        {.name = "read again from inside a block", .rows_before = 9 * block + 1, .first_changed = 2 * block + 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows from first_changed on differ before they are read again.
        const LogTable before = prefix(c.rows_before, c.first_changed);
        ChargeIndex grown(before);
        // no_row says that the rows indexed so far still hold. Otherwise the sums from
        // first_changed on are out of date, and in the last case that begins five rows into a
        // block, whose earlier rows are still good.
        grown.extend(whole, c.first_changed);
        ASSERT_EQ(grown.size(), whole.row_count());
        for (const auto& [first, end] : ranges_of(whole.row_count(), random))
            expect_same(grown.range(first, end), at_once.range(first, end));
    }
}

TEST(ChargeIndexTest, BlocksSummedOnTwoCoresAnswerAsOnOne) {
    std::mt19937_64 random(15);
    const LogTable table = random_table(40 * block + 9, true, random);
    ChargeIndex split;
    // Has to come before extend, which is where the blocks are summed. With the threshold at 1
    // even this small table is split.
    split.split_from(1);  // every extend in two halves
    split.extend(table);
    const ChargeIndex serial(table);
    for (const auto& [first, end] : ranges_of(table.row_count(), random)) {
        SCOPED_TRACE("rows " + std::to_string(first) + ".." + std::to_string(end));
        expect_same(split.range(first, end), serial.range(first, end));
        if (::testing::Test::HasFailure()) return;
    }
}

// The stretch figures of a plain pass use the same sums as --rows (compute_range_statistics).
void expect_near_figures(const StretchFigures& got, const StretchFigures& want) {
    const auto near = [](double a, double b, const char* what) {
        // A relative tolerance for large values and 1e-9 flat for those below 1, so that a sum
        // near 0 does not ask for more precision than its terms had.
        EXPECT_NEAR(a, b, 1e-9 * std::max(1.0, std::abs(b))) << what;
    };
    near(got.duration_s, want.duration_s, "duration");
    near(got.total_in, want.total_in, "total_in");
    near(got.total_out, want.total_out, "total_out");
    near(got.net_balance, want.net_balance, "net_balance");
    near(got.mean_current, want.mean_current, "mean_current");
    // The peak and the temperatures are values picked from rows, not sums, so they must agree
    // exactly, and so must their being present or absent.
    EXPECT_EQ(got.peak, want.peak);
    EXPECT_EQ(got.temp_first, want.temp_first);
    EXPECT_EQ(got.temp_last, want.temp_last);
    EXPECT_EQ(got.temp_max, want.temp_max);
    ASSERT_EQ(got.energy.has_value(), want.energy.has_value());
    // Both sides lack the energy at this point, as the line above compared that; going on would
    // read an empty optional.
    if (!want.energy) return;
    near(got.energy->wh_in, want.energy->wh_in, "wh_in");
    near(got.energy->wh_out, want.energy->wh_out, "wh_out");
    ASSERT_EQ(got.energy->mean_v.has_value(), want.energy->mean_v.has_value());
    if (want.energy->mean_v) near(*got.energy->mean_v, *want.energy->mean_v, "mean_v");
}

TEST(StretchFiguresTest, FromTheIndexesAsFromAPlainPass) {
    std::mt19937_64 random(14);
    // A log with a voltage (the stamped ones) gets its energy; a column's
    // figures (here the temperature's) come from its index and its sums.
    for (const SizeCase& c : size_cases) {
        SCOPED_TRACE(c.name);
        const LogTable table = random_table(c.rows, c.stamped, random, c.stamped);
        const StatisticsIndex statistics(table);
        const SeriesIndex current(SeriesValues::current(table.current_A(), 0));
        const SeriesIndex temperature(table.temperature_C());
        const ValueSumIndex temperature_sums(table.temperature_C());
        // The energy index is built just for a log with a voltage. Otherwise a null pointer goes
        // to stretch_figures, and the result must have no energy, like that of the plain pass.
        const std::optional<EnergyIndex> energy =
            table.has_voltage() ? std::optional<EnergyIndex>(EnergyIndex(table)) : std::nullopt;
        for (const auto& [first, end] : ranges_of(c.rows, random)) {
            SCOPED_TRACE("rows " + std::to_string(first) + ".." + std::to_string(end));
            expect_near_figures(stretch_figures(statistics, current, temperature, energy ? &*energy : nullptr, first, end),
                                compute_stretch_figures(table, first, end));
            const ColumnStretch got = column_stretch("t", temperature, temperature_sums, first, end);
            ColumnStretch want = compute_column_stretch("t", table.temperature_C(), first, end);
            ASSERT_EQ(got.mean.has_value(), want.mean.has_value());
            if (want.mean) {
                // Purely relative, with no floor: the temperatures lie between 15 and 45, so their
                // mean is well away from 0.
                EXPECT_NEAR(*got.mean, *want.mean, 1e-9 * std::abs(*want.mean));
            }
            // The means were compared with a tolerance above. Taking over got's lets the line
            // below compare all the other figures exactly, any field added later included.
            want.mean = got.mean;
            EXPECT_EQ(got, want);
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// A followed log whose last rows are read again, then grows: the energy's and
// a column's sums index as fresh ones, bit for bit.
TEST(StretchSumsTest, RowsReadAgainIndexAsAFreshIndex) {
    std::mt19937_64 random(16);
    const LogTable before = random_table(3 * statistics_block_rows + 10, true, random, true);
    const LogTable more = random_table(5 * statistics_block_rows, true, random, true);
    // Lies seven rows into the third block, while `before` reaches ten rows into the fourth. The
    // index thus holds a partly outdated block, a wholly outdated one and an unfinished one when
    // it is extended.
    const std::size_t first_changed = 2 * statistics_block_rows + 7;
    const auto joined = [&](std::span<const double> old_rows, std::span<const double> new_rows) {
        // Both parts keep their row numbers: rows up to first_changed come from the old log, the
        // rest from the same rows of the new one. The result is as long as the new log.
        std::vector<double> out(old_rows.begin(), old_rows.begin() + static_cast<std::ptrdiff_t>(first_changed));
        out.insert(out.end(), new_rows.begin() + static_cast<std::ptrdiff_t>(first_changed), new_rows.end());
        return out;
    };
    const LogTable after = test_support::make_table(
        {.current = joined(before.current_A(), more.current_A()),
         .stamps = joined(before.numeric(columns::timestamp_ms), more.numeric(columns::timestamp_ms)),
         .temperature = joined(before.temperature_C(), more.temperature_C()),
         .voltage = joined(before.voltage_V(), more.voltage_V())});
    EnergyIndex energy(before);
    // extend gets the whole new table, not just the new rows, along with the first row that
    // differs from what was indexed.
    energy.extend(after, first_changed);
    const EnergyIndex fresh_energy(after);
    ValueSumIndex sums(before.temperature_C());
    sums.extend(after.temperature_C(), first_changed);
    const ValueSumIndex fresh_sums(after.temperature_C());
    for (const auto& [first, end] : ranges_of(after.row_count(), random)) {
        SCOPED_TRACE("rows " + std::to_string(first) + ".." + std::to_string(end));
        // The sums are compared first as the figures made from them, then in full below, exactly
        // in both cases.
        EXPECT_EQ(stretch_energy_of(energy.sums(first, end)), stretch_energy_of(fresh_energy.sums(first, end)));
        EXPECT_EQ(energy.sums(first, end).to_statistics(), fresh_energy.sums(first, end).to_statistics());
        EXPECT_EQ(sums.sums(first, end).sum, fresh_sums.sums(first, end).sum);
        EXPECT_EQ(sums.sums(first, end).count, fresh_sums.sums(first, end).count);
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(StretchFiguresTest, PlainPassByTheRules) {
    // No stamps, so the rows are one second apart and row 0 has no interval. In the first case -4
    // and 3 count over 2 s, giving a mean of -0.5; in the second, 0 and -3 give -1.5. The peak
    // does take row 0 into account: 3 in the second case and -2 in the third.
    const struct {
        const char* name;
        std::vector<double> current, temperature;
        double peak;
        // The first and last temperatures are those of the first and last rows that have one, so a
        // missing value at either end is passed over. With none at all, the three are empty rather
        // than 0.
        std::optional<double> temp_first, temp_last, temp_max;
        double mean;
    } cases[] = {
        {.name = "the larger magnitude keeps its sign", .current = {1, -4, 3}, .temperature = {nan, 20, 25},
         .peak = -4, .temp_first = 20, .temp_last = 25, .temp_max = 25, .mean = -0.5},
        {.name = "equal magnitudes: the first", .current = {3, nan, -3}, .temperature = {30, 21, nan},
         .peak = 3, .temp_first = 30, .temp_last = 21, .temp_max = 30, .mean = -1.5},
        {.name = "one row: no duration, no mean", .current = {-2}, .temperature = {nan}, .peak = -2,
         .temp_first = std::nullopt, .temp_last = std::nullopt, .temp_max = std::nullopt, .mean = 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LogTable table = table_of(c.current, c.temperature, {});
        const StretchFigures f = compute_stretch_figures(table, 0, table.row_count());
        const RangeStatistics rows = compute_range_statistics(table, 0, table.row_count());
        // Exact, unlike the comparison with the indexes: both sides are plain passes over the same
        // rows with the same order of adding.
        EXPECT_EQ(f.total_in, rows.statistics.total_in);
        EXPECT_EQ(f.total_out, rows.statistics.total_out);
        EXPECT_EQ(f.net_balance, rows.statistics.net_balance);
        EXPECT_EQ(f.duration_s, rows.duration_s);
        EXPECT_EQ(f.peak, c.peak);
        EXPECT_EQ(f.temp_first, c.temp_first);
        EXPECT_EQ(f.temp_last, c.temp_last);
        EXPECT_EQ(f.temp_max, c.temp_max);
        // The mean comes out of a division, so a difference in the last bits is allowed here.
        EXPECT_DOUBLE_EQ(f.mean_current, c.mean);
    }
}

}  // namespace
}  // namespace logview
