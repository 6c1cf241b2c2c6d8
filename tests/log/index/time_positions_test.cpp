// Time positions of the rows and the labels they stand for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "log/index/time_positions.h"
#include "support/test_tables.h"
#include "log/table/log_table.h"

namespace logview {
namespace {

using Labels = std::vector<std::optional<std::string>>;

using test_support::text_column;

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

std::string padded_hms(std::int64_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

TEST(TimePositionShortcutTest, ShortcutsAgreeWithALookupOfEveryLabel) {
    // Counting up (the shortcut's own case, across minute and hour carries),
    // repeats, jumps, labels seen before, other spellings of a time, text and gaps.
    // From a million rows the rows are scanned in shares on all cores, each
    // kept only when the rows before it end where it assumed; logs that do not
    // count up are indexed on several cores.
    const struct {
        const char* name;
        std::int64_t start;
        double back, other, missing;
        int rows = 20'000;
        int back_at = -1;  // a row that repeats an earlier label
        double switch_padding = 0;  // how often the hours' padding ("0:00:01", "00:00:01") switches
    } cases[] = {
        {.name = "counting up", .start = 0, .back = 0, .other = 0, .missing = 0},
        // Carries into the tens, minutes and hours written in the other form
        // (a label that starts a new run) or in the same one (the run goes on).
        {.name = "counting up, the hours' padding switching now and then", .start = 3000, .back = 0,
         .other = 0, .missing = 0.01, .switch_padding = 0.02},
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
        bool padded = false;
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
                if (unit(random) < 0.7) {
                    second += unit(random) < 0.9 ? 1 : 7;
                    // Another spelling of the same second would be another label: switched on a new one.
                    if (c.switch_padding > 0 && unit(random) < c.switch_padding) padded = !padded;
                }  // else the same label again
                labels.push_back(padded ? padded_hms(second) : hms(second));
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

// The positions worked out in shares of the rows (two halves and more), or in shares of the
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
    // A time below 2^53 seconds only, however many leading zeros its hours have.
    EXPECT_EQ(hms_seconds("2501999792983:36:31"), hms_seconds_limit - 1);
    EXPECT_EQ(hms_seconds("0002501999792983:36:31"), hms_seconds_limit - 1);
    EXPECT_EQ(hms_seconds("2501999792983:36:32"), -1);
    EXPECT_EQ(hms_seconds("99999999999999999999999:00:00"), -1);
}

TEST(TimeLabelsTest, KeepsEveryLabelAsWritten) {
    // Labels written the usual way are stored as seconds, the others as text: both must read back unchanged.
    const std::vector<std::string> written{"0:00:00",  "12:34:56", "123:59:59", "01:00:00",  "0:00:60",
                                           "0:61:00",  "abc",      "",          "10",        "99999999:00:00",
                                           "00:00:01", "09:59:59", "10:00:00",  "100:00:00", "000:00:01",
                                           "0:00:01",  "00:00:02", "10:00:01",  "1:00:00",   "00:59:60"};
    TimeLabels labels;
    for (const std::string& label : written) labels.push_back(label);
    ASSERT_EQ(labels.size(), written.size());
    for (std::size_t p = 0; p < written.size(); ++p) EXPECT_EQ(labels[p], written[p]);
}

// Loggers pad the hours to two digits ("00:00:01"): such labels are kept as
// seconds in one stretch, as those without padding are, and read back padded.
TEST(TimeLabelsTest, PaddedHoursAreKeptAsSeconds) {
    Labels written;
    for (std::int64_t second = 35'990; second < 36'010; ++second) {
        char text[32];
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(second / 3600),
                      static_cast<long long>(second / 60 % 60), static_cast<long long>(second % 60));
        written.push_back(text);
    }
    const TimePositions positions = compute_time_positions(text_column(written));
    ASSERT_EQ(positions.labels->size(), written.size());
    for (std::size_t p = 0; p < written.size(); ++p) {
        EXPECT_EQ((*positions.labels)[p], *written[p]);
        EXPECT_NE(positions.labels->form_at(p), TimeLabels::Form::text) << p;
    }
    EXPECT_EQ(positions.labels->form_at(0), TimeLabels::Form::padded_hms);
    EXPECT_EQ(positions.labels->largest_hms_seconds(), 36'009);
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

void expect_same_positions(const TimePositions& grown, const TimeLabels& labels, const TimePositions& fresh) {
    EXPECT_EQ(grown.x, fresh.x);
    EXPECT_EQ(grown.run_starts, fresh.run_starts);
    EXPECT_EQ(grown.non_decreasing, fresh.non_decreasing);
    ASSERT_EQ(labels.size(), fresh.labels->size());
    for (std::size_t p = 0; p < labels.size(); ++p) ASSERT_EQ(labels[p], (*fresh.labels)[p]) << p;
    EXPECT_EQ(labels.largest_hms_seconds(), fresh.labels->largest_hms_seconds());
}

// Rows a followed log appends are placed after the rows shown, never by
// working those out again: a log split after every row, its first part
// worked out whole (serially, and in halves) and the rest appended, must have
// the positions, runs and labels a fresh read of all of it has. Labels that
// repeat or step back to ones seen are placed; only a label the forward rule
// cannot place (text, or a new one below the largest) asks for the whole index.
TEST(ExtendTimePositionsTest, AppendedRowsGetTheFreshPositions) {
    const std::optional<std::string> none;
    const struct {
        const char* name;
        Labels labels;
        bool placed = true;  // every split extends
    } cases[] = {
        {"repeated labels", {"0:00:01", "0:00:01", "0:00:02", "0:00:02", "0:00:02", "0:00:03", "0:00:03"}},
        {"padded hours, repeated across ten",
         {"00:00:08", "00:00:09", "00:00:09", "00:00:10", "00:00:10", "00:00:11", "00:00:12"}},
        {"a step back", {"0:00:01", "0:00:02", "0:00:03", "0:00:04", "0:00:05", "0:00:03", "0:00:04", "0:00:05",
                         "0:00:06", "0:00:07"}},
        {"a step back to the first label", {"0:00:01", "0:00:02", "0:00:03", "0:00:01", "0:00:02", "0:00:04"}},
        {"a step back in padded hours across an hour",
         {"00:59:58", "00:59:59", "01:00:00", "00:59:59", "00:59:59", "01:00:00", "01:00:01"}},
        {"a step back across ten hours",
         {"09:59:59", "10:00:00", "10:00:01", "09:59:59", "10:00:00", "10:00:02", "10:00:03"}},
        {"two steps back in a row", {"0:00:01", "0:00:02", "0:00:03", "0:00:04", "0:00:03", "0:00:02", "0:00:03",
                                     "0:00:05"}},
        {"missing labels among repeats and a step back",
         {"0:00:01", none, "0:00:01", none, "0:00:02", none, "0:00:01", none, "0:00:03"}},
        {"a pause, then a step back", {"0:00:01", "0:00:09", "0:00:10", "0:00:09", "0:00:10", "0:00:11"}},
        {"a new label below the largest", {"0:00:01", "0:00:05", "0:00:03", "0:00:06"}, false},
        {"another spelling of a label seen", {"0:00:01", "0:00:02", "00:00:01", "0:00:03"}, false},
        {"text labels", {"0:00:01", "b", "a", "b", "0:00:02"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TextColumn all = text_column(c.labels);
        const TimePositions fresh = compute_time_positions(all);
        for (std::size_t shown = 1; shown < c.labels.size(); ++shown) {
            for (const std::size_t from_rows : {std::numeric_limits<std::size_t>::max(), std::size_t{0}}) {
                SCOPED_TRACE("shown " + std::to_string(shown) + (from_rows == 0 ? ", in halves" : ""));
                TimePositions grown = compute_time_positions(
                    text_column(Labels(c.labels.begin(), c.labels.begin() + static_cast<std::ptrdiff_t>(shown))),
                    {.from_rows = from_rows});
                TimeLabels labels = *grown.labels;
                std::int64_t largest = labels.largest_hms_seconds();
                const bool placed = extend_time_positions(grown, labels, all, shown, largest);
                if (c.placed) {
                    EXPECT_TRUE(placed);
                }
                if (!placed) {
                    EXPECT_EQ(grown.x.size(), shown) << "the rows shown keep their positions";
                    continue;
                }
                expect_same_positions(grown, labels, fresh);
                EXPECT_EQ(largest, fresh.labels->largest_hms_seconds());
            }
        }
    }
}

// A logger's log as it grows: hours padded, about one row in fifty a second
// sample within the same second, pauses, missing labels and a step back of
// the clock now and then, appended in pieces of 1 to 700 rows, each piece
// placed after the rows before it.
TEST(ExtendTimePositionsTest, ALoggersLogAppendedInPiecesHasTheFreshPositions) {
    std::mt19937_64 random(24);
    std::uniform_real_distribution<double> unit(0, 1);
    Labels labels;
    std::int64_t second = 0;
    std::int64_t latest = 0;       // the clock steps back only into seconds it has written
    std::int64_t since_pause = 0;  // the seconds written in a row up to `latest`
    for (int row = 0; row < 30'000; ++row) {
        const double pick = unit(random);
        if (pick < 0.01) {
            labels.push_back(std::nullopt);
            continue;
        }
        if (pick < 0.03) {
            // the same second again
        } else if (pick < 0.0305 && second == latest && since_pause > 5) {
            second -= 1 + static_cast<std::int64_t>(unit(random) * 5);
        } else if (pick < 0.031 && second == latest) {
            second += 2 + static_cast<std::int64_t>(unit(random) * 28);
            since_pause = 0;
        } else {
            ++second;
            if (second > latest) ++since_pause;
        }
        latest = std::max(latest, second);
        char text[32];
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(second / 3600),
                      static_cast<long long>(second / 60 % 60), static_cast<long long>(second % 60));
        labels.push_back(text);
    }
    const TextColumn all = text_column(labels);
    const TimePositions fresh = compute_time_positions(all);
    ASSERT_GT(fresh.run_count(), 1u) << "the clock steps back";

    std::size_t shown = 500;
    TimePositions grown =
        compute_time_positions(text_column(Labels(labels.begin(), labels.begin() + static_cast<std::ptrdiff_t>(shown))));
    TimeLabels labels_grown = *grown.labels;
    std::int64_t largest = labels_grown.largest_hms_seconds();
    while (shown < labels.size()) {
        const std::size_t end = std::min(labels.size(), shown + 1 + static_cast<std::size_t>(unit(random) * 700));
        TextColumn part = text_column(Labels(labels.begin(), labels.begin() + static_cast<std::ptrdiff_t>(end)));
        ASSERT_TRUE(extend_time_positions(grown, labels_grown, part, shown, largest)) << shown;
        shown = end;
    }
    expect_same_positions(grown, labels_grown, fresh);
}

}  // namespace
}  // namespace logview
