// Time positions of the rows and the ticks of the time axis.
#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <unordered_map>
#include <optional>
#include <string>
#include <vector>

#include "chart_test_tables.h"
#include "log/index/time_positions.h"
#include "time_ticker.h"

namespace logview::chart {
namespace {

using testing::missing;
using testing::text_column;
using Labels = std::vector<std::optional<std::string>>;

struct PositionCase {
    const char* name;
    Labels labels;
    std::vector<std::uint32_t> x;
    std::vector<std::string> distinct;
    bool non_decreasing;
};

class TimePositionsTest : public ::testing::TestWithParam<PositionCase> {};

TEST_P(TimePositionsTest, PlacesRowsAtTheirLabelsFirstAppearance) {
    const PositionCase& c = GetParam();
    const TimePositions positions = compute_time_positions(text_column(c.labels));
    EXPECT_EQ(std::vector<std::uint32_t>(positions.x.begin(), positions.x.end()), c.x);
    ASSERT_EQ(positions.labels->size(), c.distinct.size());
    for (std::size_t p = 0; p < c.distinct.size(); ++p) EXPECT_EQ((*positions.labels)[p], c.distinct[p]) << p;
    EXPECT_EQ(positions.non_decreasing, c.non_decreasing);
    EXPECT_EQ(positions.run_count() <= 1, c.non_decreasing);
}

// The plain way: a table of every label seen; a missing cell stays at the row before.
TimePositions positions_by_lookup(const Labels& labels) {
    TimePositions out;
    std::unordered_map<std::string, std::uint32_t> seen;
    std::vector<std::string> distinct;
    for (std::size_t row = 0; row < labels.size(); ++row) {
        if (row > 0 && !labels[row]) {
            out.x.push_back(out.x.back());
            continue;
        }
        const std::string label = labels[row].value_or("");
        const auto [found, added] = seen.emplace(label, static_cast<std::uint32_t>(distinct.size()));
        if (added) distinct.push_back(label);
        if (row == 0 || found->second < out.x.back()) out.run_starts.push_back(row);
        out.x.push_back(found->second);
    }
    auto names = std::make_shared<TimeLabels>();
    for (const std::string& label : distinct) names->push_back(label);
    out.labels = names;
    return out;
}

std::string hms(std::int64_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

TEST(TimePositionShortcutTest, ShortcutsAgreeWithALookupOfEveryLabel) {
    // Counting up (the shortcut's own case, across minute and hour carries),
    // repeats, jumps, labels seen before, other spellings of a time, text and gaps.
    // From a million rows the second half is scanned on its own, and kept
    // only when the first half ends where the second assumed; logs that do not
    // count up are indexed on several cores.
    const struct {
        const char* name;
        std::int64_t start;
        double back, other, missing;
        int rows = 20'000;
        int back_at = -1;  // a row that repeats an earlier label
    } cases[] = {
        {.name = "counting up", .start = 0, .back = 0, .other = 0, .missing = 0},
        {.name = "across 99:59:59", .start = 99 * 3600 + 3000, .back = 0.01, .other = 0, .missing = 0.01},
        {.name = "everything", .start = 3590, .back = 0.05, .other = 0.05, .missing = 0.05},
        {.name = "everything, on several cores", .start = 3590, .back = 0.05, .other = 0.05, .missing = 0.05,
         .rows = 1'000'001},
        {.name = "halves", .start = 0, .back = 0, .other = 0, .missing = 0.02, .rows = 1'000'001},
        {.name = "halves, the first ending on an earlier label", .start = 0, .back = 0, .other = 0, .missing = 0,
         .rows = 1'000'000, .back_at = 499'999},
        {.name = "halves, the second seeing an earlier label", .start = 0, .back = 0, .other = 0, .missing = 0,
         .rows = 1'000'000, .back_at = 750'000},
    };
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> unit(0, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Labels labels;
        std::int64_t second = c.start;
        for (int i = 0; i < c.rows; ++i) {
            const double pick = unit(random);
            if (i == c.back_at) {
                labels.push_back(hms(c.start + second / 2));
            } else if (pick < c.missing) {
                labels.push_back(std::nullopt);
            } else if (pick < c.missing + c.back) {
                labels.push_back(hms(c.start + static_cast<std::int64_t>(unit(random) * static_cast<double>(second - c.start))));
            } else if (pick < c.missing + c.back + c.other) {
                const char* forms[] = {"0%lld:00:01", "x%lld", "%lld", "0:00:%lld"};
                char text[32];
                std::snprintf(text, sizeof text, forms[i % 4], static_cast<long long>(second % 100));
                labels.push_back(text);
            } else {
                if (unit(random) < 0.7) second += unit(random) < 0.9 ? 1 : 7;  // else the same label again
                labels.push_back(hms(second));
            }
        }
        const TimePositions fast = compute_time_positions(text_column(labels));
        const TimePositions plain = positions_by_lookup(labels);
        EXPECT_EQ(fast.x, plain.x);
        EXPECT_EQ(fast.run_starts, plain.run_starts);
        ASSERT_EQ(fast.labels->size(), plain.labels->size());
        const std::size_t step = 1 + plain.labels->size() / 20'000;  // labels are written out one by one: a sample of a large log
        for (std::size_t p = 0; p < plain.labels->size(); p += step)
            ASSERT_EQ((*fast.labels)[p], (*plain.labels)[p]) << p;
    }
}

// The positions worked out in two halves of the rows, or in shares of the
// labels' hashes (forced on by a threshold of 0 rows), against one serial
// pass: the same positions, runs and labels, and those of a lookup of every label.
TEST(TimePositionsSplitTest, HalvesAndHashSharesGiveTheSerialPositions) {
    const std::optional<std::string> none;
    const struct {
        const char* name;
        Labels labels;
    } cases[] = {
        {"empty", {}},
        {"one row", {"0:00:00"}},
        {"one missing row", {none}},
        {"two rows: a first half of one row", {"0:00:00", "0:00:01"}},
        {"a blank first half", {none, none, none, none, "0:00:01", "0:00:02", "0:00:03", "0:00:04"}},
        {"a blank second half", {"0:00:01", "0:00:02", "0:00:03", "0:00:04", none, none, none, none}},
        {"missing rows before the border", {"0:00:01", "0:00:02", none, none, "0:00:03", "0:00:03", "0:00:04"}},
        {"missing rows after the border", {"0:00:01", "0:00:02", "0:00:03", none, none, "0:00:05", "0:00:06"}},
        {"a repeated label on the border", {"0:00:01", "0:00:02", "0:00:02", "0:00:02", "0:00:02", "0:00:03"}},
        {"consecutive seconds across the border", {"0:00:07", "0:00:08", "0:00:09", "0:00:10", "0:00:11", "0:00:12"}},
        {"the border inside a run of seconds", {"1:59:57", "1:59:58", "1:59:59", "2:00:00", "2:00:01", "2:00:02"}},
        {"jumps and repeats on both sides", {"0:00:01", "0:00:05", "0:00:05", "0:00:09", "0:01:00", "0:01:00", "9:00:00"}},
        {"the second half goes back", {"0:00:01", "0:00:02", "0:00:03", "0:00:04", "0:00:02", "0:00:05"}},
        {"the second half starts back", {"0:00:01", "0:00:02", "0:00:03", "0:00:01", "0:00:04", "0:00:05"}},
        {"the first half goes back", {"0:00:03", "0:00:01", "0:00:02", "0:00:04", "0:00:05", "0:00:06"}},
        {"the second half repeats a label of the first but not its last",
         {"0:00:01", "0:00:02", "0:00:03", "0:00:02", "0:00:02", "0:00:04"}},
        {"a missing first row, then counting up", {none, "0:00:01", "0:00:02", "0:00:03", "0:00:04", "0:00:05"}},
        {"text labels", {"b", "a", "b", "c", "a", "d", "b"}},
        {"other spellings of the last label of the first half", {"0:00:01", "0:00:02", "00:00:02", "0:00:2", "0:00:03"}},
        {"a spelling with leading zeros ends the first half", {"1:00:00", "01:00:01", "01:00:01", "1:00:02", "1:00:03"}},
        {"one label everywhere", {"5:00:00", "5:00:00", "5:00:00", "5:00:00", "5:00:00"}},
        // 596523:14:07 is 2^31 seconds: the first label kept as text.
        {"seconds past those kept as numbers across the border",
         {"596523:14:05", "596523:14:06", "596523:14:07", "596523:14:08", "596523:14:09", "596523:14:10"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TextColumn column = text_column(c.labels);
        const TimePositions serial =
            compute_time_positions(column, {.from_rows = std::numeric_limits<std::size_t>::max(), .label_shares = 0});
        const TimePositions plain = positions_by_lookup(c.labels);
        EXPECT_EQ(serial.x, plain.x);
        for (const std::size_t shares : {0u, 1u, 2u, 3u, 7u}) {
            SCOPED_TRACE("label shares " + std::to_string(shares));
            const TimePositions split = compute_time_positions(column, {.from_rows = 0, .label_shares = shares});
            EXPECT_EQ(split.x, serial.x);
            EXPECT_EQ(split.run_starts, serial.run_starts);
            EXPECT_EQ(split.non_decreasing, serial.non_decreasing);
            ASSERT_EQ(split.labels->size(), serial.labels->size());
            ASSERT_EQ(split.labels->size(), plain.labels->size());
            for (std::size_t p = 0; p < split.labels->size(); ++p) {
                EXPECT_EQ((*split.labels)[p], (*serial.labels)[p]) << p;
                EXPECT_EQ((*split.labels)[p], (*plain.labels)[p]) << p;
            }
            EXPECT_EQ(split.labels->largest_hms_seconds(), serial.labels->largest_hms_seconds());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimePositionsTest,
    ::testing::Values(
        PositionCase{"repeated_labels_share_a_position",
                     {"0:00:00", "0:00:00", "0:00:01", "0:00:01", "0:00:02"},
                     {0, 0, 1, 1, 2},
                     {"0:00:00", "0:00:01", "0:00:02"},
                     true},
        PositionCase{"label_that_goes_back_reuses_its_position",
                     {"0:00:00", "0:00:01", "0:00:00", "0:00:02"},
                     {0, 1, 0, 2},
                     {"0:00:00", "0:00:01", "0:00:02"},
                     false},
        // After going back, a label larger than the one before but not the largest so far must be looked up.
        PositionCase{"label_below_the_largest_value_is_looked_up",
                     {"0:00:05", "0:00:03", "0:00:04", "0:00:05", "0:00:06"},
                     {0, 1, 2, 0, 3},
                     {"0:00:05", "0:00:03", "0:00:04", "0:00:06"},
                     false},
        PositionCase{"equal_values_in_other_text_are_other_labels",
                     {"1:00:00", "01:00:00", "1:00:00"},
                     {0, 1, 0},
                     {"1:00:00", "01:00:00"},
                     false},
        PositionCase{"text_labels_in_order_of_appearance",
                     {"b", "a", "b", "c", "a"},
                     {0, 1, 0, 2, 1},
                     {"b", "a", "c"},
                     false},
        PositionCase{"time_and_text_labels_mixed",
                     {"0:00:01", "x", "0:00:02", "x", "0:00:01"},
                     {0, 1, 2, 1, 0},
                     {"0:00:01", "x", "0:00:02"},
                     false},
        PositionCase{"missing_label_stays_at_the_row_before",
                     {std::nullopt, "0:00:01", std::nullopt, std::nullopt, "0:00:02"},
                     {0, 1, 1, 1, 2},
                     {"", "0:00:01", "0:00:02"},
                     true},
        PositionCase{"empty_log", {}, {}, {}, true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(HmsSecondsTest, ReadsOnlyHoursMinutesSeconds) {
    EXPECT_EQ(hms_seconds("0:00:00"), 0);
    EXPECT_EQ(hms_seconds("12:34:56"), 12 * 3600 + 34 * 60 + 56);
    EXPECT_EQ(hms_seconds("123:00:01"), 123 * 3600 + 1);
    EXPECT_EQ(hms_seconds("1:2:03"), -1);
    EXPECT_EQ(hms_seconds("0:00:0a"), -1);
    EXPECT_EQ(hms_seconds("00:00"), -1);
    EXPECT_EQ(hms_seconds("-1:00:00"), -1);
    EXPECT_EQ(hms_seconds("0:00:00.5"), -1);
}

TEST(TimeLabelsTest, KeepsEveryLabelAsWritten) {
    // Labels written the usual way are stored as seconds, the others as text: both must read back unchanged.
    const std::vector<std::string> written{"0:00:00", "12:34:56", "123:59:59", "01:00:00", "0:00:60",
                                           "0:61:00", "abc",      "",          "10",       "99999999:00:00"};
    TimeLabels labels;
    for (const std::string& label : written) labels.push_back(label);
    ASSERT_EQ(labels.size(), written.size());
    for (std::size_t p = 0; p < written.size(); ++p) EXPECT_EQ(labels[p], written[p]);
}

// The largest H:MM:SS value, from stretches of seconds and labels kept as
// text alike, must be what reading every label back gives.
TEST(TimeLabelsTest, LargestTimeValueAmongSecondsAndText) {
    const std::vector<std::vector<std::string>> cases{
        {},
        {"abc", "10", ""},
        {"0:00:05", "0:00:06", "0:00:07", "x", "1:00:00"},
        {"1:00:00", "1:00:01", "1:00:02"},
        {"0:00:05", "07:00:00", "08:00:00", "y", "0:59:59", "0:00:06"},
        {"5:00:00", "4:00:00", "00:00:01", "99999999:00:00", "0:00:01"},
    };
    for (const std::vector<std::string>& written : cases) {
        TimeLabels labels;
        std::int64_t expected = -1;
        for (const std::string& label : written) {
            labels.push_back(label);
            expected = std::max(expected, hms_seconds(label));
        }
        EXPECT_EQ(labels.largest_hms_seconds(), expected) << ::testing::PrintToString(written);
    }
}

TEST(TimeLabelsTest, NearestLabelAndNothingBeyondTheEnds) {
    TimeLabels labels;
    for (const char* label : {"a", "b", "c", "d"}) labels.push_back(label);
    EXPECT_EQ(labels.label_near(0), "a");
    EXPECT_EQ(labels.label_near(1.4), "b");
    EXPECT_EQ(labels.label_near(1.6), "c");
    EXPECT_EQ(labels.label_near(3), "d");
    EXPECT_EQ(labels.label_near(-0.3), "");
    EXPECT_EQ(labels.label_near(3.2), "");
    EXPECT_EQ(labels.label_near(std::nan("")), "");
}

// A damaged log can make a time label megabytes long; the axis would lay it
// out as a rotated picture of gigabytes. Shown labels are cut, whole characters only.
TEST(TimeLabelsTest, LongLabelsAreShownCut) {
    TimeLabels labels;
    labels.push_back(std::string(1 << 20, '7'));
    std::string cyrillic;
    for (int i = 0; i < 100; ++i) cyrillic += "д";
    labels.push_back(std::string("x") + cyrillic);  // the cut falls inside a two-byte character
    labels.push_back(std::string(64, 'y'));
    EXPECT_EQ(labels.label_near(0), std::string(64, '7') + "…");
    EXPECT_EQ(labels.label_near(1), "x" + cyrillic.substr(0, 62) + "…");
    EXPECT_EQ(labels.label_near(2), std::string(64, 'y'));
    EXPECT_EQ(labels[0].size(), std::size_t{1} << 20) << "the label itself is kept";
}

// The axis shows each label whole, however long: it is the tick text. A plot
// drawing such a label stops caching tick labels as pictures, which for a long
// rotated label would take gigabytes; with short labels it keeps caching them.
TEST(TimeTickerTest, LongLabelsAreTickTextWhole) {
    std::string cyrillic;
    for (int i = 0; i < 100; ++i) cyrillic += "д";
    struct Case {
        const char* name;
        std::string label;
        bool caching;
    };
    const Case cases[] = {
        {"short", "123:04:05", true},
        {"64 bytes", std::string(64, 'y'), true},
        {"65 bytes", std::string(65, 'z'), false},
        {"two-byte characters across byte 64", "x" + cyrillic, false},
        {"4 KiB", std::string(4096, '7'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto labels = std::make_shared<TimeLabels>();
        labels->push_back("0:00:00");
        labels->push_back(c.label);
        QCustomPlot plot;
        ASSERT_TRUE(plot.plottingHints().testFlag(QCP::phCacheLabels));
        TimeTicker ticker(labels, &plot);
        QVector<double> ticks;
        QVector<QString> tick_labels;
        ticker.generate(QCPRange(0, 1), QLocale::c(), 'g', 6, ticks, nullptr, &tick_labels);
        ASSERT_EQ(tick_labels.size(), 2);
        EXPECT_EQ(tick_labels[0], QStringLiteral("0:00:00"));
        EXPECT_EQ(tick_labels[1], QString::fromStdString(c.label));
        EXPECT_EQ(plot.plottingHints().testFlag(QCP::phCacheLabels), c.caching);
    }

    // Past 4 KiB only a damaged log's label, a whole file read as one cell: cut there, whole characters only.
    auto labels = std::make_shared<TimeLabels>();
    labels->push_back("0:00:00");
    labels->push_back(std::string(4095, 'x') + "дд" + std::string(1 << 20, 'y'));
    TimeTicker ticker(labels);
    QVector<double> ticks;
    QVector<QString> tick_labels;
    ticker.generate(QCPRange(0, 1), QLocale::c(), 'g', 6, ticks, nullptr, &tick_labels);
    ASSERT_EQ(tick_labels.size(), 2);
    EXPECT_EQ(tick_labels[1], QString(4095, QLatin1Char('x')) + QStringLiteral("…"));
}

// The views the chart opens with for logs of several lengths, and a zoom into a few positions.
struct TickCase {
    const char* name;
    std::size_t positions;
    double lower;
    double upper;
};

class TimeTickerTest : public ::testing::TestWithParam<TickCase> {};

bool is_allowed_step(double step) {
    const double decade = std::pow(10.0, std::floor(std::log10(step)));
    for (double mantissa : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (std::abs(step - mantissa * decade) < 1e-9 * step) return true;
    return false;
}

TEST_P(TimeTickerTest, AtMostTwelveIntervalsOnAllowedStepsWithNearestLabels) {
    const TickCase& c = GetParam();
    auto labels = std::make_shared<TimeLabels>();
    for (std::size_t p = 0; p < c.positions; ++p) labels->push_back("p" + std::to_string(p));
    TimeTicker ticker(labels);

    QVector<double> ticks, sub_ticks;
    QVector<QString> tick_labels;
    ticker.generate(QCPRange(c.lower, c.upper), QLocale::c(), 'g', 6, ticks, &sub_ticks, &tick_labels);
    const double step = major_tick_step(c.lower, c.upper);

    EXPECT_TRUE(is_allowed_step(step)) << step;
    EXPECT_GE(step, 1.0);
    const auto intervals = [&](double s) { return std::ceil(c.upper / s - 1e-9) - std::floor(c.lower / s + 1e-9); };
    EXPECT_LE(intervals(step), 12) << "step " << step;
    // The smallest such step: the allowed step below it would need more than 12 intervals.
    if (step > 1.0) {
        const bool mantissa_2_5 = std::abs(step / std::pow(10.0, std::floor(std::log10(step))) - 2.5) < 1e-9;
        EXPECT_GT(intervals(step * (mantissa_2_5 ? 0.8 : 0.5)), 12);
    }
    ASSERT_FALSE(ticks.empty());
    EXPECT_LE(ticks.size(), 13);
    EXPECT_EQ(major_tick_count(c.lower, c.upper), ticks.size());
    for (double tick : ticks) EXPECT_NEAR(tick / step, std::round(tick / step), 1e-9);
    // Minor ticks only midway between majors, one per interval.
    ASSERT_FALSE(sub_ticks.empty());
    for (double sub : sub_ticks) EXPECT_NEAR(sub / step - 0.5, std::round(sub / step - 0.5), 1e-9) << sub;
    EXPECT_LE(std::abs(sub_ticks.size() - ticks.size()), 1);

    for (qsizetype i = 0; i < ticks.size(); ++i) {
        const double tick = ticks[i];
        const bool inside = tick >= 0 && tick <= static_cast<double>(c.positions - 1);
        const QString expected = inside ? QStringLiteral("p%1").arg(std::llround(tick)) : QString();
        EXPECT_EQ(tick_labels[i], expected) << "tick " << tick;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TimeTickerTest,
                         ::testing::Values(TickCase{"two_positions", 2, -0.05, 1.05},
                                           TickCase{"thirteen_positions", 13, -0.6, 12.6},
                                           TickCase{"hundred_positions", 100, -4.95, 103.95},
                                           TickCase{"an_hour", 3601, -180, 3780},
                                           TickCase{"a_million", 1'000'000, -5e4, 1.05e6},
                                           TickCase{"zoomed_between_positions", 1000, 500.2, 503.7}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace logview::chart
