#pragma once
// The median of many values in one pass without a copy of them, for the time
// axis's median step, and the random rows a bracket is drawn from (the
// analysis draws its samples with them too).

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

namespace logview {

inline constexpr std::size_t sample_rows = 16384;  // values drawn to bracket a median or a rank with
inline constexpr std::size_t least_sample = 64;    // of them positive, or every value is kept
inline constexpr double bracket_margin = 0.015;    // of the ranks, either side of the middle (almost four standard errors)

// Calls visit(row) for sample_rows rows drawn at random from [first, end),
// first < end, the same rows for the same range every time.
template <class Visit>
void visit_random_rows(std::size_t first, std::size_t end, const Visit& visit) {
    std::uint64_t state = 0x243F6A8885A308D3ULL;
    for (std::size_t j = 0; j < sample_rows; ++j) {
        // splitmix64; the modulo's bias is far below the sample's own noise
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        visit(first + static_cast<std::size_t>(z % (end - first)));
    }
}

// Distinct positive values and how often each came, in a table that never
// grows. The steps of a log between two ends close to their median are a few
// distinct values (stamps in whole ms) however many rows there are; and a
// table this small comes from the allocator's heap, where a large temporary
// block would be mapped, and its release raise the size the allocator maps
// from on, so that the window's later reads keep more memory.
class ValueCounts {
public:
    static constexpr std::size_t slots = 4096;  // 64 KiB
    static constexpr std::size_t most = slots / 2;

    ValueCounts() : table_(slots, {0.0, 0}) {}

    // False when `value` (> 0) is new and the table already holds `most` values.
    bool add(double value, std::size_t times = 1) {
        std::size_t slot = (std::bit_cast<std::uint64_t>(value) * 0x9E3779B97F4A7C15ULL) >> 52;
        for (;; slot = (slot + 1) % slots) {
            auto& [held, count] = table_[slot];
            if (held == value) {
                count += times;
                return true;
            }
            if (held == 0.0) {
                if (used_ == most) return false;
                held = value, count = times, ++used_;
                return true;
            }
        }
    }

    // The values with their counts, ascending.
    std::vector<std::pair<double, std::size_t>> sorted() const {
        std::vector<std::pair<double, std::size_t>> out;
        out.reserve(used_);
        for (const auto& entry : table_)
            if (entry.first != 0.0) out.push_back(entry);
        std::sort(out.begin(), out.end());
        return out;
    }

    const std::vector<std::pair<double, std::size_t>>& slots_held() const noexcept { return table_; }

private:
    std::vector<std::pair<double, std::size_t>> table_;
    std::size_t used_ = 0;
};

// What one pass over some rows counted of their positive steps against a
// median's bracket (see MedianBracket); passes over parts of the rows join.
// The steps strictly inside the bracket are counted by value, or, in a tally
// that keeps them (a second pass, or a log counted without a bracket), kept.
struct BracketTally {
    std::size_t count = 0, below = 0, at_low = 0, between = 0, at_high = 0;
    bool keeping = false;
    ValueCounts inside;        // when not keeping
    std::vector<double> kept;  // when keeping
    std::size_t room = 0;      // of kept
    bool overflow = false;     // some step inside was neither counted nor kept

    void join(BracketTally&& other) {
        count += other.count, below += other.below, at_low += other.at_low;
        between += other.between, at_high += other.at_high;
        overflow = overflow || other.overflow;
        if (keeping) {
            kept.insert(kept.end(), other.kept.begin(), other.kept.end());
            other.kept = {};
            return;
        }
        for (const auto& [value, times] : other.inside.slots_held())
            if (value != 0.0 && !inside.add(value, times)) overflow = true;
    }
};

// The median of the positive steps without a copy of them: a sample of the
// steps brackets it, one pass counts the steps below and at the bracket's ends
// and those strictly inside by value, and the median is picked among those. A
// small log, or one with few positive steps, keeps them all instead.
class MedianBracket {
public:
    // Room to keep a sixteenth of the rows' steps inside the bracket, which holds about 2 x bracket_margin of them.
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

    // A tally for one of `shares` parts of the rows; `keeping`: one that keeps
    // the steps inside the bracket rather than counting them by value.
    BracketTally tally(std::size_t shares, bool keeping = false) const {
        BracketTally tally;
        tally.keeping = keeping || !bracketed_;
        tally.room = bracketed_ ? room_ / shares : static_cast<std::size_t>(-1);
        return tally;
    }

    // Counts the positive steps step(row) of rows [first, end) into `tally`
    // and calls other(row) for the rest; tells candidate(row) of those above
    // `candidate_above`. The counters stay in registers through the rows.
    template <class Step, class Other, class Candidate>
    void count(BracketTally& tally, std::size_t first, std::size_t end, const Step& step, const Other& other,
               double candidate_above, const Candidate& candidate) const {
        const double low = low_, high = bracketed_ ? high_ : -HUGE_VAL;
        const bool everything = !bracketed_, keeping = tally.keeping;
        std::size_t count = 0, below = 0, at_low = 0, between = 0, at_high = 0;
        bool overflow = false;
        std::vector<double>& kept = tally.kept;
        const std::size_t room = tally.room;
        const auto add_inside = [&](double value) {
            ++between;
            if (!keeping)
                overflow = !tally.inside.add(value) || overflow;
            else if (kept.size() < room)
                kept.push_back(value);
            else
                overflow = true;
        };
        for (std::size_t row = first; row < end; ++row) {
            const double value = step(row);
            if (!(value > 0)) {
                other(row);
                continue;
            }
            ++count;
            if (everything) {
                add_inside(value);
            } else {
                // Counted without branching: a logger's jittering steps fall either
                // side of the bracket's ends at random, which no branch predicts.
                below += value < low;
                at_low += value == low;
                at_high += value == high && value != low;
                if (value > low && value < high) add_inside(value);  // a few per cent of the rows
            }
            if (value > candidate_above) candidate(row);
        }
        tally.count += count, tally.below += below, tally.at_low += at_low;
        tally.between += between, tally.at_high += at_high;
        tally.overflow = tally.overflow || overflow;
    }

    // The median, or nothing when the tally cannot tell it: the sample misled
    // (the middle lies outside the bracket), or the steps inside were too many
    // to keep or too varied to count.
    std::optional<double> median(BracketTally& tally) const {
        if (tally.overflow) return std::nullopt;
        const std::size_t count = tally.count;
        if (!tally.keeping) {
            const std::vector<std::pair<double, std::size_t>> inside = tally.inside.sorted();
            const auto at = [&](std::size_t rank) { return counted_value_at(tally, inside, rank); };
            if (count % 2 == 1) return at(count / 2);
            const std::optional<double> a = at(count / 2 - 1), b = at(count / 2);
            if (!a || !b) return std::nullopt;
            return std::midpoint(*a, *b);
        }
        if (count % 2 == 1) return kept_value_at(tally, count / 2);
        const std::optional<double> b = kept_value_at(tally, count / 2);
        if (!b) return std::nullopt;
        // The one below it, when both are among the kept steps: the largest of
        // those the selection left before it, without another selection.
        const std::size_t before = tally.below + tally.at_low;
        if (count / 2 > before && count / 2 - before < tally.between) {
            const auto end = tally.kept.begin() + static_cast<std::ptrdiff_t>(count / 2 - before);
            return std::midpoint(*std::max_element(tally.kept.begin(), end), *b);
        }
        const std::optional<double> a = kept_value_at(tally, count / 2 - 1);
        if (!a) return std::nullopt;
        return std::midpoint(*a, *b);
    }

private:
    // The rank within the steps inside the bracket, or the value at an end; nothing outside the bracket.
    std::optional<double> at_ends(const BracketTally& tally, std::size_t& rank) const {
        if (rank < tally.below) return std::nullopt;
        rank -= tally.below;
        if (rank < tally.at_low) return low_;
        rank -= tally.at_low;
        if (rank < tally.between) return std::nullopt;  // inside: the caller's
        rank -= tally.between;
        if (rank < tally.at_high) return high_;
        rank = static_cast<std::size_t>(-1);
        return std::nullopt;
    }

    std::optional<double> counted_value_at(const BracketTally& tally,
                                           const std::vector<std::pair<double, std::size_t>>& inside,
                                           std::size_t rank) const {
        std::size_t r = rank;
        if (const std::optional<double> end = at_ends(tally, r)) return end;
        if (rank < tally.below || r >= tally.between) return std::nullopt;
        for (const auto& [value, times] : inside) {
            if (r < times) return value;
            r -= times;
        }
        return std::nullopt;
    }

    std::optional<double> kept_value_at(BracketTally& tally, std::size_t rank) const {
        std::size_t r = rank;
        if (const std::optional<double> end = at_ends(tally, r)) return end;
        if (rank < tally.below || r >= tally.between) return std::nullopt;
        const auto nth = tally.kept.begin() + static_cast<std::ptrdiff_t>(r);
        std::nth_element(tally.kept.begin(), nth, tally.kept.end());
        return *nth;
    }

    bool bracketed_ = false;
    double low_ = 0, high_ = 0;
    std::size_t room_;
};

}  // namespace logview
