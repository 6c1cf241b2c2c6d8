// The time axis: x against a direct sum of the summary's intervals, against the
// labels of a label-only log, its gaps and its start, and grown row by row as
// a followed log is.
#include "log/index/time_axis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "log/table/row_values.h"
#include "support/test_tables.h"

namespace logview {
namespace {

// Logs are written as plain lists of labels and stamps, built into a LogTable, and passed to
// compute_time_axis together with the positions read from that same table's labels. Hand-written
// cases state the exact axis expected, while generated logs are checked against a slower, simpler
// calculation made in the test: a running sum, a scan over rows or a full sort. One test feeds
// growing prefixes of a log to extend_time_axis and compares the result with an axis computed
// afresh. The label parser is also tested alone. Generated logs use fixed arithmetic, so a failure
// repeats on each run.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
const std::optional<std::string> missing;

// Input for one table. Where stamps are given there is one per label, with NaN for a row that has
// none; a row without a label holds an empty optional.
struct Log {
    std::vector<std::optional<std::string>> labels;
    std::vector<double> stamps;  // empty: no timestamp_ms column
};

LogTable table_of(const Log& log) {
    // The constant current column has one value per label, so the label count sets the number of
    // rows even when there are no stamps.
    return test_support::make_table({.current = std::vector<double>(log.labels.size(), 1.0),
                                     .stamps = log.stamps,
                                     .labels = test_support::text_column(log.labels)});
}

std::shared_ptr<const TimePositions> positions_of(const LogTable& table) {
    // The elapsed_hms column is dereferenced unchecked, so the table must have one; table_of
    // passes labels for every log, stamped or not.
    return std::make_shared<TimePositions>(compute_time_positions(*table.text(columns::elapsed_hms)));
}

// Labels 0:00:00, 0:00:01, ... for `rows` rows.
std::vector<std::optional<std::string>> counting_labels(std::size_t rows) {
    std::vector<std::optional<std::string>> labels;
    for (std::size_t i = 0; i < rows; ++i) {
        // Minutes wrap at 60 but hours do not: row 3661 gives s = 1, m = 61 % 60 = 1, h = 1, so
        // "1:01:01".
        const std::size_t s = i % 60, m = i / 60 % 60, h = i / 3600;
        labels.push_back(std::to_string(h) + ":" + (m < 10 ? "0" : "") + std::to_string(m) + ":" +
                         (s < 10 ? "0" : "") + std::to_string(s));
    }
    return labels;
}

// One log and the whole axis expected of it. x has an entry per row, gap_rows names the row at
// which a long step ends, and an empty median means that no step is positive.
struct AxisCase {
    const char* name;
    Log log;
    TimeAxisSteps steps;
    std::vector<double> x;
    std::vector<std::size_t> gap_rows = {};
    std::optional<double> median = std::nullopt;
};

class TimeAxisTest : public ::testing::TestWithParam<AxisCase> {};

TEST_P(TimeAxisTest, PlacesRowsByTheirStepsAndFindsTheGaps) {
    const AxisCase& c = GetParam();
    const LogTable table = table_of(c.log);
    const auto positions = positions_of(table);
    const TimeAxis axis = compute_time_axis(table, positions);
    EXPECT_EQ(axis.steps(), c.steps);
    // A fatal check, because the loop below indexes the axis by the expected rows and must not run
    // past its end.
    ASSERT_EQ(axis.size(), c.x.size());
    for (std::size_t row = 0; row < c.x.size(); ++row) EXPECT_DOUBLE_EQ(axis.x(row), c.x[row]) << "row " << row;
    EXPECT_EQ(axis.gap_rows(), c.gap_rows);
    EXPECT_EQ(axis.median_step_s(), c.median);
    // The quick yes-or-no question must agree with the full computation: a median exists exactly
    // when some step is positive.
    EXPECT_EQ(has_positive_time_step(table, *positions), c.median.has_value());
}

const std::vector<std::optional<std::string>> five = counting_labels(5);

// Stamps and labels treat a missing value differently. After a missing stamp the next step is 0,
// so 2500, NaN, 4500 adds nothing; after a missing label the step is taken from the last label
// present, so 10:00:01, missing, 10:00:03 adds 0 and then 2. A single label that is no time, or
// that goes back, turns the whole log to one second a row. The seconds limit shows in
// 2501999792983:36:31, which is 2^53 - 1 and still a time, while :36:32 is 2^53 and is not. Case
// names become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Logs, TimeAxisTest,
    ::testing::Values(
        AxisCase{.name = "StampsEverySecond",
                 .log = {five, {1000, 2000, 3000, 4000, 5000}},
                 .steps = TimeAxisSteps::timestamps,
                 .x = {0, 1, 2, 3, 4},
                 .median = 1.0},
        // A stamp going back, a missing one and the step after it add 0; x never decreases.
        AxisCase{.name = "StampBackAndMissingAddNothing",
                 .log = {counting_labels(6), {1000, 3000, 2500, nan, 4500, 5000}},
                 .steps = TimeAxisSteps::timestamps,
                 .x = {0, 2, 2, 2, 2, 2.5},
                 .median = 1.25},
        // Positive steps 1, 1, 30, 1: median (1 + 1) / 2 = 1, so 30 s is a gap.
        AxisCase{.name = "PauseInStampsIsAGap",
                 .log = {five, {0, 1000, 2000, 32000, 33000}},
                 .steps = TimeAxisSteps::timestamps,
                 .x = {0, 1, 2, 32, 33},
                 .gap_rows = {3},
                 .median = 1.0},
        // Exactly ten times the median is not longer than it.
        AxisCase{.name = "TenTimesTheMedianIsNoGap",
                 .log = {counting_labels(4), {0, 1000, 2000, 12000}},
                 .steps = TimeAxisSteps::timestamps,
                 .x = {0, 1, 2, 12},
                 .median = 1.0},
        // Even count: the mean of the two middle steps, 2 and 4.
        AxisCase{.name = "EvenCountTakesTheMeanOfTheMiddleTwo",
                 .log = {five, {0, 1000, 3000, 7000, 15000}},
                 .steps = TimeAxisSteps::timestamps,
                 .x = {0, 1, 3, 7, 15},
                 .median = 3.0},
        AxisCase{.name = "EqualStampsHaveNoPositiveStep",
                 .log = {counting_labels(3), {7000, 7000, 7000}},
                 .steps = TimeAxisSteps::timestamps,
                 .x = {0, 0, 0}},
        // A label-only log with a two-hour pause: the labels' steps give x.
        AxisCase{.name = "LabelsWithAPause",
                 .log = {{"0:59:58", "0:59:59", "1:00:00", "3:00:01", "3:00:02", "3:00:03"}, {}},
                 .steps = TimeAxisSteps::labels,
                 .x = {0, 1, 2, 7203, 7204, 7205},
                 .gap_rows = {3},
                 .median = 1.0},
        // A missing label adds 0 (so does a repeated one), leading missing ones too.
        AxisCase{.name = "MissingLabelsAddNothing",
                 .log = {{missing, "10:00:00", "10:00:01", missing, "10:00:03", "10:00:03", "10:00:04"}, {}},
                 .steps = TimeAxisSteps::labels,
                 .x = {0, 0, 1, 1, 3, 3, 4},
                 .median = 1.0},
        AxisCase{.name = "FractionsAndUnboundedHours",
                 .log = {{"2744:05:47.250", "2744:05:47.5", "2744:05:48", "02744:05:48.75"}, {}},
                 .steps = TimeAxisSteps::labels,
                 .x = {0, 0.25, 0.75, 1.5},
                 .median = 0.5},
        // A second written with a fraction of nothing is that second.
        AxisCase{.name = "WholeSecondWithAndWithoutAFraction",
                 .log = {{"0:00:00", "0:00:01", "0:00:01.0", "0:00:01", "0:00:02.00", "0:00:02", "0:00:03"}, {}},
                 .steps = TimeAxisSteps::labels,
                 .x = {0, 1, 1, 1, 2, 2, 3},
                 .median = 1.0},
        // Hours up to 13 digits, while the seconds stay below 2^53, where a double holds every second.
        // Hours up to 13 digits, while the seconds stay below 2^53, where a double holds every second.
        AxisCase{.name = "LargestSecondsThatAreATime",
                 .log = {{"2501999792983:36:29", "02501999792983:36:30", "2501999792983:36:31"}, {}},
                 .steps = TimeAxisSteps::labels,
                 .x = {0, 1, 2},
                 .median = 1.0},
        AxisCase{.name = "SecondsFrom2To53AreText",
                 .log = {{"2501999792983:36:30", "2501999792983:36:31", "2501999792983:36:32"}, {}},
                 .steps = TimeAxisSteps::one_second_per_row,
                 .x = {0, 1, 2},
                 .median = 1.0},
        AxisCase{.name = "LabelGoingBackCountsASecondARow",
                 .log = {{"0:00:05", "0:00:06", "0:00:04", "0:00:07"}, {}},
                 .steps = TimeAxisSteps::one_second_per_row,
                 .x = {0, 1, 2, 3},
                 .median = 1.0},
        AxisCase{.name = "OtherLabelsCountASecondARow",
                 .log = {{"0:00:00", "0:00:01", "step 3", "0:00:70"}, {}},
                 .steps = TimeAxisSteps::one_second_per_row,
                 .x = {0, 1, 2, 3},
                 .median = 1.0},
        AxisCase{.name = "OneLabelThroughoutHasNoPositiveStep",
                 .log = {{"0:00:05", "0:00:05", missing}, {}},
                 .steps = TimeAxisSteps::labels,
                 .x = {0, 0, 0}},
        AxisCase{.name = "OneRowHasNoPositiveStep",
                 .log = {{"step"}, {}},
                 .steps = TimeAxisSteps::one_second_per_row,
                 .x = {0}}),
    [](const ::testing::TestParamInfo<AxisCase>& test) { return std::string(test.param.name); });

TEST(TimeAxis, StampedXIsTheDirectSumOfTheSummarysIntervals) {
    Log log{counting_labels(2000), {}};
    double stamp = 1.7e12;
    for (std::size_t i = 0; i < 2000; ++i) {
        // Steps run from 0 to 1012 ms, and every 97th row takes off 1500 ms, which is more than
        // the largest step, so the clock surely goes back there.
        stamp += static_cast<double>((i * 7919) % 1013) - (i % 97 == 0 ? 1500.0 : 0.0);
        // The clock runs on under a missing stamp; only the recorded value is lost.
        log.stamps.push_back(i % 131 == 5 ? nan : stamp);
    }
    const LogTable table = table_of(log);
    const TimeAxis axis = compute_time_axis(table, positions_of(table));
    const RowIntervals intervals(table);
    double sum = 0;
    for (std::size_t row = 0; row < 2000; ++row) {
        sum += intervals[row];
        // The tolerance grows with the sum, since rounding errors do, but never falls below 1e-9 s
        // near the start.
        ASSERT_NEAR(axis.x(row), sum, 1e-9 * std::max(1.0, sum)) << "row " << row;
        if (row > 0) {
            // Order is checked without tolerance: searching the axis by time relies on x never
            // decreasing, even by a rounding error.
            ASSERT_GE(axis.x(row), axis.x(row - 1)) << "row " << row;
        }
    }
}

// Rows are looked for among the blocks' first rows, then in one block: the
// rows a search over every row finds, from any row on, over stamps that go
// back or are missing, labels, and one second a row.
TEST(TimeAxis, FindsTheRowsASearchOverEveryRowFinds) {
    Log stamped{counting_labels(1500), {}};
    double stamp = 1.7e12;
    for (std::size_t i = 0; i < 1500; ++i) {
        stamp += static_cast<double>((i * 7919) % 1013) - (i % 97 == 0 ? 1500.0 : 0.0);
        // The 300 stamps missing in a row leave x unchanged from row 599 to row 900, so a search
        // must find the right end of a long run of equal values.
        stamped.stamps.push_back(i % 131 == 5 || (i >= 600 && i < 900) ? nan : stamp);
    }
    Log labelled{counting_labels(1500), {}};
    // "x" is no time, so this log counts one second a row and x equals the row number.
    Log counted{std::vector<std::optional<std::string>>(1500, "x"), {}};
    for (const Log& log : {stamped, labelled, counted}) {
        const LogTable table = table_of(log);
        const TimeAxis axis = compute_time_axis(table, positions_of(table));
        // The reference search: a plain scan that returns the axis size when no row qualifies.
        // Comparing with NaN is false, so for a NaN time it stops at once and returns from.
        const auto first_not_below = [&](std::size_t from, double t) {
            std::size_t row = from;
            while (row < axis.size() && axis.x(row) < t) ++row;
            return row;
        };
        // Times before the first row, after the last one, and no time at all.
        std::vector<double> times{-1.0, axis.last_x() + 1, nan};
        // x(row) itself tests ties, and a quarter second later tests times that mostly fall
        // between rows.
        for (std::size_t row = 0; row < axis.size(); row += 7) times.insert(times.end(), {axis.x(row), axis.x(row) + 0.25});
        for (const double t : times) {
            ASSERT_EQ(axis.lower_bound(t), first_not_below(0, t)) << t;
            // For doubles, x < nextafter(t) means the same as x <= t, so the scan then finds the
            // first row after t, which is what upper_bound must return.
            ASSERT_EQ(axis.upper_bound(t), first_not_below(0, std::nextafter(t, HUGE_VAL))) << t;
            // The start may lie beyond the row where the condition first holds; the answer is then
            // the start itself. The condition passed must stay true once it is true, which x never
            // decreasing ensures.
            for (const std::size_t from : {std::size_t{1}, std::size_t{255}, std::size_t{256}, std::size_t{700}, std::size_t{1499}})
                ASSERT_EQ(axis.first_row_past(from, [t](double x) { return !(x < t); }), first_not_below(from, t))
                    << t << " from " << from;
        }
    }
}

// Missing stamps are skipped, and the first one present decides alone: 946684799999 is too small
// to be a date, so there is no start even though a later stamp would qualify. One millisecond more
// is accepted.
TEST(TimeAxis, StartsAtTheFirstPresentStampWhenItIsADate) {
    const auto start_of = [](std::vector<double> stamps) {
        const LogTable table = table_of({counting_labels(stamps.size()), stamps});
        return compute_time_axis(table, positions_of(table)).start_ms();
    };
    EXPECT_EQ(start_of({nan, 1704183201000.0, 1704183202000.0}), 1704183201000.0);
    EXPECT_EQ(start_of({nan, 5000.0, 6000.0}), std::nullopt);  // a counter since the logger started
    EXPECT_EQ(start_of({946684799999.0, 1704183202000.0}), std::nullopt);
    EXPECT_EQ(start_of({946684800000.0}), 946684800000.0);
}

// The step into row 3 runs from x = 2 to x = 32, so 10 lies within it. The time 1.5 is also
// between two rows, but that step is only 1 s and no gap, and 40 is past the last row at 33. In
// rows_between the end row is exclusive while the end time is inclusive: 1.5 to 32 covers rows 2
// and 3, given as {2, 4}.
TEST(TimeAxis, GapAroundIsTheGapWhoseStepSpansTheTime) {
    const LogTable table = table_of({five, {0, 1000, 2000, 32000, 33000}});
    const TimeAxis axis = compute_time_axis(table, positions_of(table));
    EXPECT_EQ(axis.gap_around(10.0), 3u);
    EXPECT_EQ(axis.gap_around(2.0), std::nullopt);  // on the row before it
    EXPECT_EQ(axis.gap_around(1.5), std::nullopt);
    EXPECT_EQ(axis.gap_around(40.0), std::nullopt);
    EXPECT_EQ(axis.step_into(3), 30.0);
    EXPECT_EQ(rows_between(axis, 1.5, 32.0), (RowRange{2, 4}));
}

// Followed logs grow a few rows at a time: each step must give what a whole computation gives.
TEST(TimeAxis, ExtendedRowByRowEqualsTheWholeComputation) {
    // The second log has labels that are times for its first four rows, giving x = 0, 1, 2, 1800
    // and a gap at row 3. Once "x" arrives, all rows count one second, so extending must rewrite x
    // for the old rows, making row 3 lie at 3, and withdraw the gap.
    const std::vector<Log> logs = {
        {counting_labels(40), {}},
        {{"0:00:00", "0:00:01", "0:00:02", "0:30:00", "0:30:01", "x", "0:30:03"}, {}},  // the rule breaks late
    };
    Log stamped{counting_labels(60), {}};
    // Stamps are 1 s apart up to row 29, jump 1171 s to row 30, then go on 40 s apart. While the
    // median is still 1 s, each further row is a new gap to be appended.
    for (std::size_t i = 0; i < 60; ++i)
        stamped.stamps.push_back((i < 30 ? 1000.0 : 40000.0) * static_cast<double>(i));
    for (const Log& whole : {logs[0], logs[1], stamped}) {
        const std::size_t rows = whole.labels.size();
        TimeAxis grown;
        // The log grows from 1 row to 4, then 7 and so on, so an extension starts from a single
        // row, where no step and no median exist yet.
        for (std::size_t end = 1, first = 0; end <= rows; first = end, end += 3) {
            end = std::min(end, rows);
            // Each round builds a table of the whole prefix, and extend_time_axis receives that
            // full table with fresh positions, not just the added rows.
            Log part{{whole.labels.begin(), whole.labels.begin() + static_cast<std::ptrdiff_t>(end)}, {}};
            if (!whole.stamps.empty())
                part.stamps.assign(whole.stamps.begin(), whole.stamps.begin() + static_cast<std::ptrdiff_t>(end));
            const LogTable table = table_of(part);
            const auto positions = positions_of(table);
            if (first == 0)
                grown = compute_time_axis(table, positions);
            else
                extend_time_axis(grown, table, positions);
            const TimeAxis want = compute_time_axis(table, positions);
            ASSERT_EQ(grown.size(), want.size());
            // Exact equality, not nearness: adding rows in portions must not round differently
            // from one computation over the whole prefix.
            for (std::size_t row = 0; row < want.size(); ++row) ASSERT_EQ(grown.x(row), want.x(row)) << end << " rows";
            ASSERT_EQ(grown.gap_rows(), want.gap_rows()) << end << " rows";
            ASSERT_EQ(grown.median_step_s(), want.median_step_s()) << end << " rows";
            ASSERT_EQ(grown.steps(), want.steps()) << end << " rows";
            if (end == rows) break;
        }
    }
}

// Logs of more rows than the median's sample is drawn from: the bracketed
// median and its gaps against a sort of all the positive steps.
TEST(TimeAxis, MedianOfALongLogIsTheSortedSteps) {
    // Describes a generated log. A zero in missing_every or back_every turns that disturbance off,
    // whereas pause_every is used as a divisor unconditionally and must not be zero.
    struct Shape {
        const char* name;
        std::size_t rows;
        double jitter_ms;  // steps of 1000 ms plus 0 .. jitter_ms
        std::size_t pause_every;
        std::size_t missing_every;
        std::size_t back_every = 0;  // the clock set back 5 s
        bool fractional_ms = false;  // stamps with fractions of a ms: thousands of distinct steps
    };
    for (const Shape& shape : {Shape{"even_count_of_whole_seconds", 100'001, 0, 997, 0},
                               Shape{"jittered_with_pauses", 60'000, 40, 3'001, 0},
                               Shape{"jittered_even_count", 80'001, 40, 4'001, 0},
                               Shape{"steps_too_varied_to_count", 90'000, 40, 4'001, 0, 0, true},
                               Shape{"jittered_missing_stamps_odd_count", 70'002, 7, 5'003, 211},
                               // Long enough for the pass to be shared among the cores.
                               Shape{"shared_pass_missing_and_back", 1'200'001, 3, 20'011, 1'009, 7'919}}) {
        Log log{counting_labels(shape.rows), {}};
        double stamp = 1.7e12;
        std::uint64_t state = 12345;
        for (std::size_t i = 0; i < shape.rows; ++i) {
            // Unsigned arithmetic wraps by definition, and the fixed start value makes the same
            // log on each run.
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            // The shift leaves 31 bits, so dividing by 2^32 gives 0 up to but not including 0.5,
            // and doubling brings that to 1. With jitter_ms = 40 the floored steps are 1000 to
            // 1039 ms.
            const double jitter = static_cast<double>(state >> 33) / 4294967296.0 * 2 * shape.jitter_ms;
            // The 6000 ms taken off outweighs the usual 1000 ms advance, a net 5 s back before
            // jitter. A pause adds 120 s, far above ten times a usual step, so it must show as a
            // gap.
            stamp += 1000 + (shape.fractional_ms ? jitter : std::floor(jitter)) +
                     (i % shape.pause_every == 0 ? 120'000 : 0) -
                     (shape.back_every > 0 && i % shape.back_every == 5 ? 6'000 : 0);
            log.stamps.push_back(shape.missing_every > 0 && i % shape.missing_every == 3 ? nan : stamp);
        }
        const LogTable table = table_of(log);
        const TimeAxis axis = compute_time_axis(table, positions_of(table));
        const RowIntervals intervals(table);
        std::vector<double> positive;
        // Row 0 has no step into it. Steps of 0, from missing stamps or a clock going back, are
        // left out, as they would pull the median down.
        for (std::size_t row = 1; row < shape.rows; ++row)
            if (intervals[row] > 0) positive.push_back(intervals[row]);
        std::sort(positive.begin(), positive.end());
        const std::size_t n = positive.size();
        // With 100001 rows and 100000 positive steps, the middle two are at indexes 49999 and
        // 50000; an odd count has a single middle step.
        const double median = n % 2 == 1 ? positive[n / 2] : (positive[n / 2 - 1] + positive[n / 2]) / 2;
        // Compared exactly: the median must be one of the actual steps, or the mean of two, and
        // not an estimate from a sample.
        ASSERT_EQ(axis.median_step_s(), median) << shape.name;
        std::vector<std::size_t> gaps;
        // Strictly longer, the same rule as in the case of exactly ten times the median.
        for (std::size_t row = 1; row < shape.rows; ++row)
            if (intervals[row] > gap_factor * median) gaps.push_back(row);
        EXPECT_EQ(axis.gap_rows(), gaps) << shape.name;
        // Keeps the comparison above from passing merely because both lists are empty.
        EXPECT_FALSE(gaps.empty()) << shape.name;
        double sum = 0;
        for (std::size_t row = 0; row < shape.rows; ++row) {
            sum += intervals[row];
            ASSERT_NEAR(axis.x(row), sum, 1e-9 * std::max(1.0, sum)) << shape.name << " row " << row;
        }
    }
}

TEST(HmsFractionSeconds, ReadsOnlyHoursMinutesSecondsAndAFraction) {
    EXPECT_EQ(hms_fraction_seconds("0:00:00"), 0.0);
    EXPECT_EQ(hms_fraction_seconds("2744:05:47"), 2744 * 3600.0 + 5 * 60 + 47);
    EXPECT_EQ(hms_fraction_seconds("01:02:03.5"), 3723.5);
    EXPECT_EQ(hms_fraction_seconds("1:02:03.125"), 3723.125);
    // Leading zeros do not count towards the size of the hours, and this is the largest whole
    // second accepted.
    EXPECT_EQ(hms_fraction_seconds("0002501999792983:36:31.0"), static_cast<double>(hms_seconds_limit - 1));
    EXPECT_EQ(hms_fraction_seconds("2501999792983:36:32"), std::nullopt);
    // Hours too large for a 64-bit integer must be refused rather than wrap round to a small,
    // plausible time.
    EXPECT_EQ(hms_fraction_seconds("99999999999999999999999:00:00.5"), std::nullopt);
    // Minutes and seconds need two digits and stay below 60, a point needs digits after it, and
    // nothing may precede or follow the time, not even a space or a sign.
    for (const char* text : {"", "1:2:03", "1:02:3", "1:60:00", "1:00:60", "1:00:00.", "1:00:00.5x", ":00:00",
                             "1:00:00 ", "-1:00:00", "12.5", "1:00"})
        EXPECT_EQ(hms_fraction_seconds(text), std::nullopt) << text;
}

}  // namespace
}  // namespace logview
