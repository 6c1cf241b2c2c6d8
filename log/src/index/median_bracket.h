#pragma once
// The median of many values in one pass without a copy of them, for the time
// axis's median step; internal to the index room.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <optional>
#include <vector>

namespace logview {

inline constexpr std::size_t sample_rows = 16384;  // values drawn to bracket the median with
inline constexpr std::size_t least_sample = 64;    // of them positive, or every value is kept
inline constexpr double bracket_margin = 0.015;    // of the ranks, either side of the middle (almost four standard errors)

// What one pass over some rows counted of their positive steps against a
// median's bracket (see MedianBracket); passes over parts of the rows join.
struct BracketTally {
    std::size_t count = 0, below = 0, at_low = 0, between = 0, at_high = 0;
    std::vector<double> kept;  // the steps strictly inside the bracket, or all of them without one
    std::size_t room = 0;
    bool overflow = false;

    void join(BracketTally&& other) {
        count += other.count, below += other.below, at_low += other.at_low;
        between += other.between, at_high += other.at_high;
        overflow = overflow || other.overflow;
        kept.insert(kept.end(), other.kept.begin(), other.kept.end());
        other.kept = {};
    }
};

// The median of the positive steps without a copy of them: a sample of the
// steps brackets it, one pass counts the steps below and at the bracket's ends
// and keeps those strictly inside, and the median is picked among those. A
// small log, or one with few positive steps, keeps them all instead.
class MedianBracket {
public:
    // Room for a sixteenth of the rows' steps inside the bracket, which holds about 2 x bracket_margin of them.
    MedianBracket(std::vector<double> sample, std::size_t rows) : room_(rows / 16 + 65536) {
        if (rows <= 4 * sample_rows || sample.size() < least_sample) return;  // everything kept
        std::sort(sample.begin(), sample.end());
        const auto m = static_cast<double>(sample.size());
        low_ = sample[static_cast<std::size_t>(std::floor(m * (0.5 - bracket_margin)))];
        high_ = sample[std::min(sample.size() - 1, static_cast<std::size_t>(std::ceil(m * (0.5 + bracket_margin))))];
        bracketed_ = true;
    }

    // Not above the median when the sample did not mislead: steps longer
    // than gap_factor times it are the gaps' candidates.
    double floor() const noexcept { return bracketed_ ? low_ : 0.0; }

    // Counts the positive steps step(row) of rows [first, end) into `tally`
    // and calls other(row) for the rest; tells candidate(row) of those above
    // `candidate_above`. The counters stay in registers through the rows.
    template <class Step, class Other, class Candidate>
    void count(BracketTally& tally, std::size_t first, std::size_t end, const Step& step, const Other& other,
               double candidate_above, const Candidate& candidate) const {
        const double low = low_, high = bracketed_ ? high_ : -HUGE_VAL;
        const bool everything = !bracketed_;
        std::size_t count = 0, below = 0, at_low = 0, between = 0, at_high = 0;
        bool overflow = false;
        std::vector<double>& kept = tally.kept;
        const std::size_t room = tally.room;
        for (std::size_t row = first; row < end; ++row) {
            const double value = step(row);
            if (!(value > 0)) {
                other(row);
                continue;
            }
            ++count;
            if (value == low && !everything) {
                ++at_low;
            } else if (everything || (value > low && value < high)) {
                ++between;
                if (kept.size() < room)
                    kept.push_back(value);
                else
                    overflow = true;
            } else if (value < low) {
                ++below;
            } else if (value == high) {
                ++at_high;
            }
            if (value > candidate_above) candidate(row);
        }
        tally.count += count, tally.below += below, tally.at_low += at_low;
        tally.between += between, tally.at_high += at_high;
        tally.overflow = tally.overflow || overflow;
    }

    // A tally for one of `shares` parts of the rows.
    BracketTally tally(std::size_t shares) const {
        BracketTally tally;
        tally.room = bracketed_ ? room_ / shares : static_cast<std::size_t>(-1);
        return tally;
    }

    void add(BracketTally& tally, double step) const {  // a positive step
        ++tally.count;
        if (!bracketed_ || (step > low_ && step < high_)) {
            if (tally.kept.size() < tally.room)
                tally.kept.push_back(step);
            else
                tally.overflow = true;
            ++tally.between;
        } else if (step < low_) {
            ++tally.below;
        } else if (step == low_) {
            ++tally.at_low;
        } else if (step == high_) {
            ++tally.at_high;
        }
    }

    // The median, or nothing when the sample misled (the middle outside the
    // bracket, or too many steps inside it to keep).
    std::optional<double> median(BracketTally& tally) const {
        const std::size_t count = tally.count;
        if (count % 2 == 1) return value_at(tally, count / 2);
        const std::optional<double> b = value_at(tally, count / 2);
        if (!b) return std::nullopt;
        // The one below it, when both are among the kept steps: the largest of
        // those value_at left before it, without another selection.
        const std::size_t inside = count / 2 - tally.below - tally.at_low;
        if (count / 2 >= tally.below + tally.at_low + 1 && inside < tally.between && !tally.overflow)
            return std::midpoint(*std::max_element(tally.kept.begin(), tally.kept.begin() + static_cast<std::ptrdiff_t>(inside)), *b);
        const std::optional<double> a = value_at(tally, count / 2 - 1);
        if (!a) return std::nullopt;
        return std::midpoint(*a, *b);
    }

private:
    std::optional<double> value_at(BracketTally& tally, std::size_t rank) const {
        if (rank < tally.below) return std::nullopt;
        rank -= tally.below;
        if (rank < tally.at_low) return low_;
        rank -= tally.at_low;
        if (rank < tally.between) {
            if (tally.overflow) return std::nullopt;
            const auto nth = tally.kept.begin() + static_cast<std::ptrdiff_t>(rank);
            std::nth_element(tally.kept.begin(), nth, tally.kept.end());
            return *nth;
        }
        rank -= tally.between;
        if (rank < tally.at_high) return high_;
        return std::nullopt;
    }

    bool bracketed_ = false;
    double low_ = 0, high_ = 0;
    std::size_t room_;
};

}  // namespace logview
