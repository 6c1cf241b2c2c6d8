// The one H:MM:SS writer: time labels, phase durations and the visible range's length.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "log/util/hms_text.h"

namespace logview {
namespace {

TEST(FormatHms, RoundsToTheNearestSecond) {
    const std::pair<double, const char*> cases[] = {
        {0.0, "0:00:00"},     {599.99, "0:10:00"},   {59.5, "0:01:00"},  // half a second rounds up
        {3600.49, "1:00:00"}, {100000.0, "27:46:40"},                    // hours without a limit
        {3.6e15, "1000000000000:…"},  // only the hours past what a double counts to the second
        {3.6e25, "10000000000000000000000:…"},  // hours past any 64-bit integer: the double as it is
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(format_hms(seconds), text) << seconds << " s";
}

TEST(FormatHms, WholeSecondsAsTheyAre) {
    EXPECT_EQ(format_hms(std::uint64_t{0}), "0:00:00");
    EXPECT_EQ(format_hms(std::uint64_t{61}), "0:01:01");
    EXPECT_EQ(format_hms(std::uint64_t{4294967295}), "1193046:28:15");
}

}  // namespace
}  // namespace logview
