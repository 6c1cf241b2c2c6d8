#include "log/table/smoothing.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

namespace logview {
namespace {

// The mean over the window i-w+1+o .. i+o cut to the series, summed directly.
std::vector<double> naive(const std::vector<double>& values, int w) {
    const long n = static_cast<long>(values.size());
    const long o = (w - 1) / 2;
    std::vector<double> result;
    for (long i = 0; i < n; ++i) {
        double sum = 0.0;
        long count = 0;
        for (long j = std::max(0L, i - w + 1 + o); j <= std::min(n - 1, i + o); ++j, ++count)
            sum += values[static_cast<std::size_t>(j)];
        result.push_back(sum / static_cast<double>(count));
    }
    return result;
}

TEST(SmoothCurrent, CentredWindowCutAtTheEnds) {
    const std::vector<double> spike{0, 0, 10, 0, 0};
    const std::vector<double> result = smooth_current(spike, 5);
    const std::vector<double> expected{10.0 / 3, 2.5, 2, 2.5, 10.0 / 3};
    ASSERT_EQ(result.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_DOUBLE_EQ(result[i], expected[i]) << i;

    // w = 10: row 0 averages rows 0..4, the last row its own and the five before.
    const std::vector<double> ramp{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const std::vector<double> ten = smooth_current(ramp, 10);
    EXPECT_DOUBLE_EQ(ten.front(), 3.0);
    EXPECT_DOUBLE_EQ(ten.back(), (7 + 8 + 9 + 10 + 11 + 12) / 6.0);
    EXPECT_EQ(ten, naive(ramp, 10));
}

TEST(SmoothCurrent, ShortSeries) {
    for (int w : {1, 5, 10}) {
        EXPECT_EQ(smooth_current(std::vector<double>{}, w), std::vector<double>{});
        EXPECT_EQ(smooth_current(std::vector<double>{-2.5}, w), std::vector<double>{-2.5}) << w;
        const std::vector<double> three{1, 2, 6};
        EXPECT_EQ(smooth_current(three, w), naive(three, w)) << w;
    }
}

// A missing reading counts as 0, as everywhere the current is used; the
// chart reads any rows of the average on their own.
TEST(SmoothCurrent, MissingReadingsCountAsZeroAndRowsReadAlone) {
    const double missing = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> readings{4, missing, 2, missing, missing, 6, 1};
    const std::vector<double> zeroed{4, 0, 2, 0, 0, 6, 1};
    for (int w : {1, 2, 5, 10}) {
        const std::vector<double> whole = smooth_current(readings, w);
        EXPECT_EQ(whole, naive(zeroed, w)) << w;
        std::vector<double> middle(3);
        smooth_current_rows(readings, w, 2, 5, middle.data());
        EXPECT_EQ(middle, std::vector<double>(whole.begin() + 2, whole.begin() + 5)) << w;
    }
}

// SCPI instruments write 9.9E37 for an overflow: one such reading must not
// spoil the rows after its window (a running sum cancels to 0 there).
TEST(SmoothCurrent, HugeValueLeavesLaterWindowsAlone) {
    std::vector<double> values(40, 1.0);
    values[10] = 9.9e37;
    for (int w : {5, 10}) {
        const std::vector<double> smoothed = smooth_current(values, w);
        EXPECT_EQ(smoothed, naive(values, w)) << w;
        EXPECT_EQ(smoothed[20], 1.0) << w;
        EXPECT_EQ(smoothed.back(), 1.0) << w;
    }
}

// Over millions of rows every output stays the plain mean of its window.
TEST(SmoothCurrent, LongSeriesStaysWithRoundingOfNaiveMean) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::vector<double> values(2'000'000);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = (i / 100000 % 2 == 0 ? 1e6 : -3.0) + noise(random);  // large and small phases
    for (int w : {2, 5, 10, 37}) {
        const std::vector<double> fast = smooth_current(values, w);
        const std::vector<double> slow = naive(values, w);
        for (std::size_t i = 0; i < values.size(); ++i)
            ASSERT_NEAR(fast[i], slow[i], 1e-9 * std::max(1.0, std::abs(slow[i])) + 1e-9) << "w " << w << " row " << i;
    }
}

TEST(Smoothing, WindowSizesAndSeries) {
    EXPECT_EQ(window_size(SmoothingMode::Off), 0);
    EXPECT_EQ(window_size(SmoothingMode::MA5), 5);
    EXPECT_EQ(window_size(SmoothingMode::MA10), 10);

    LogTable table;
    table.add_column("current_A", std::vector<double>{1.5, std::numeric_limits<double>::quiet_NaN(), -2.0});
    EXPECT_EQ(current_series(table), (std::vector<double>{1.5, 0.0, -2.0}));
}

}  // namespace
}  // namespace logview
