// The one H:MM:SS writer: time labels, phase durations and the visible range's length.
#include <gtest/gtest.h>

#include <string>

#include "log/util/hms_text.h"

namespace logview {
namespace {

struct HmsCase {
    const char* name;
    double seconds;
    std::string text;
};

void PrintTo(const HmsCase& row, std::ostream* out) { *out << row.name; }

class FormatHms : public testing::TestWithParam<HmsCase> {};

TEST_P(FormatHms, RoundsToTheNearestSecond) { EXPECT_EQ(format_hms(GetParam().seconds), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Durations, FormatHms,
    testing::Values(HmsCase{"zero", 0.0, "0:00:00"}, HmsCase{"just_under_ten_minutes", 599.99, "0:10:00"},
                    HmsCase{"half_a_second_rounds_up", 59.5, "0:01:00"},
                    HmsCase{"just_under_half_a_second", 3600.49, "1:00:00"},
                    HmsCase{"hours_without_a_limit", 100000.0, "27:46:40"},
                    HmsCase{"only_hours_past_what_a_double_counts", 3.6e15, "1000000000000:…"}),
    [](const testing::TestParamInfo<HmsCase>& row) { return std::string(row.param.name); });

TEST(FormatHms, WholeSecondsAsTheyAre) {
    EXPECT_EQ(format_hms(std::uint64_t{0}), "0:00:00");
    EXPECT_EQ(format_hms(std::uint64_t{61}), "0:01:01");
    EXPECT_EQ(format_hms(std::uint64_t{4294967295}), "1193046:28:15");
}

}  // namespace
}  // namespace logview
