// The median found in one pass between two ends a sample gave: the sorted
// values' median when the sample was fair, and no answer (never a wrong one)
// when it misled, so that the time axis counts again.
#include "index/median_bracket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace logview {
namespace {

// Checks the one-pass median against a plain sort of the same values. Each test makes a series,
// builds a bracket from a thinned sample or from none, counts the series into a tally and asks the
// bracket for the median of that tally. The bracket stays const throughout, so what a pass gathers
// lives in the tally, and one bracket can serve several shares or a second pass. The series are
// computed without a random device, so each run sees the same values.
std::vector<double> jittered(std::size_t count, std::uint64_t seed) {
    std::vector<double> values;
    for (std::size_t i = 0; i < count; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        values.push_back(1.0 + static_cast<double>((seed >> 33) % 97) / 1000.0);  // many equal values
    }
    return values;
}

// Takes its own copy, so sorting leaves the caller's row order alone. Needs at least one value, as
// n / 2 - 1 would wrap at zero.
double sorted_median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : std::midpoint(values[n / 2 - 1], values[n / 2]);
}

// The stride must be above zero or the loop would not end. Row 0 is included, so 200,000 values at
// stride 9 give 22,223.
std::vector<double> every(const std::vector<double>& values, std::size_t stride) {
    std::vector<double> sample;
    for (std::size_t i = 0; i < values.size(); i += stride) sample.push_back(values[i]);
    return sample;
}

TEST(MedianBracket, AFairSampleGivesTheSortedMedianInSharesOrWhole) {
    for (const std::size_t count : {200'000u, 200'001u}) {
        const std::vector<double> values = jittered(count, count);
        const MedianBracket bracket(every(values, 9), count);
        for (const std::size_t shares : {1u, 7u}) {
            BracketTally tally = bracket.tally(shares);
            for (std::size_t k = 1; k <= shares; ++k) {
                BracketTally part = bracket.tally(shares);
                // Share k ends at the row where share k + 1 starts, so rounding neither skips nor
                // repeats a row: 200,000 rows in 7 shares begin 0..28571, 28571..57142.
                bracket.count(
                    part, count * (k - 1) / shares, count * k / shares, [&](std::size_t i) { return values[i]; },
                    [](std::size_t) {}, 1e9, [](std::size_t) {});
                if (k == 1)
                    tally = std::move(part);
                else
                    tally.join(std::move(part));
            }
            EXPECT_EQ(bracket.median(tally), sorted_median(values)) << count << " values, " << shares << " shares";
        }
    }
}

TEST(MedianBracket, ASampleThatMisledGivesNoAnswer) {
    const std::size_t count = 200'000;
    std::vector<double> values = jittered(count, 7);
    std::vector<double> low_end = values;
    std::sort(low_end.begin(), low_end.end());
    low_end.resize(count / 10);  // a sample of the smallest tenth: the middle lies above the bracket
    // The bracket is still told the full count of 200,000, though its 4,000 sample values come
    // from the lowest tenth alone.
    const MedianBracket misled(every(low_end, 5), count);
    BracketTally tally = misled.tally(1);
    misled.count(tally, 0, count, [&](std::size_t i) { return values[i]; }, [](std::size_t) {}, 1e9,
                 [](std::size_t) {});
    EXPECT_EQ(misled.median(tally), std::nullopt);

    // Keeping every value, as the second pass does, always answers.
    const MedianBracket everything(std::vector<double>{}, 0);
    BracketTally all = everything.tally(1);
    everything.count(all, 0, count, [&](std::size_t i) { return values[i]; }, [](std::size_t) {}, 1e9,
                     [](std::size_t) {});
    EXPECT_EQ(everything.median(all), sorted_median(values));
}

TEST(MedianBracket, ValuesTooVariedToCountAreKeptInASecondPass) {
    const std::size_t count = 200'000;
    std::vector<double> values;
    // 7919 shares no factor with 200,000, so the remainders run through 0..199,999 once each in
    // scattered order, and no two values are equal.
    for (std::size_t i = 0; i < count; ++i) values.push_back(1.0 + static_cast<double>((i * 7919) % count) * 1e-7);
    const MedianBracket bracket(every(values, 11), count);
    const auto run = [&](BracketTally& tally) {
        bracket.count(tally, 0, count, [&](std::size_t i) { return values[i]; }, [](std::size_t) {}, 1e9,
                      [](std::size_t) {});
        return bracket.median(tally);
    };
    BracketTally counted = bracket.tally(1);
    EXPECT_EQ(run(counted), std::nullopt) << "thousands of distinct values inside the bracket";
    // Same bracket and rows as before; only the tally's second argument differs.
    BracketTally kept = bracket.tally(1, true);
    EXPECT_EQ(run(kept), sorted_median(values));
}

TEST(MedianBracket, StepsThatAreNotPositiveGoElsewhereAndLongOnesAreCandidates) {
    const std::vector<double> values = {0, 1, 2, -1, 3, 40, 0, 5};
    const MedianBracket bracket(std::vector<double>{}, values.size());
    BracketTally tally = bracket.tally(1);
    std::vector<std::size_t> others, candidates;
    bracket.count(
        tally, 0, values.size(), [&](std::size_t i) { return values[i]; },
        [&](std::size_t i) { others.push_back(i); }, 4.5, [&](std::size_t i) { candidates.push_back(i); });
    EXPECT_EQ(others, (std::vector<std::size_t>{0, 3, 6}));
    // Rows 5 and 7 hold 40 and 5, both above 4.5. They still count towards the median, which would
    // be 2 without them.
    EXPECT_EQ(candidates, (std::vector<std::size_t>{5, 7}));
    EXPECT_EQ(bracket.median(tally), 3.0);  // of 1, 2, 3, 5, 40
}

}  // namespace
}  // namespace logview
