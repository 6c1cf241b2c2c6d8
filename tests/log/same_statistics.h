#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <tuple>

#include "log/stats/log_statistics.h"

namespace logview {

// Two ways of summing the same rows agree to the last bit, figure by figure.
inline void expect_bit_for_bit(const RangeStatistics& split, const RangeStatistics& serial) {
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    const auto optional_bits = [&](const std::optional<double>& v) { return v ? std::optional(bits(*v)) : std::nullopt; };
    const LogStatistics& a = split.statistics;
    const LogStatistics& b = serial.statistics;
    EXPECT_EQ(bits(split.duration_s), bits(serial.duration_s));
    EXPECT_EQ(a, b);  // every figure, one added later too; the bits below tell a zero's sign apart
    for (const auto& [got, want, what] : {std::tuple{a.total_in, b.total_in, "total_in"},
                                          {a.total_out, b.total_out, "total_out"},
                                          {a.net_balance, b.net_balance, "net_balance"},
                                          {a.max_pos, b.max_pos, "max_pos"},
                                          {a.min_neg, b.min_neg, "min_neg"},
                                          {a.avg_pos, b.avg_pos, "avg_pos"},
                                          {a.avg_neg, b.avg_neg, "avg_neg"}})
        EXPECT_EQ(bits(got), bits(want)) << what;
    EXPECT_EQ(optional_bits(a.temp_min), optional_bits(b.temp_min));
    EXPECT_EQ(optional_bits(a.temp_max), optional_bits(b.temp_max));
    EXPECT_EQ(optional_bits(a.temp_mean), optional_bits(b.temp_mean));
}

// The summary's figures over rows [first, end) by their definitions, with a
// branch for each kind of row: what faster ways of summing are checked
// against. `intervals[i]` is row i's interval in seconds.
template <class Intervals>
RangeStatistics plain_statistics(std::span<const double> currents, const Intervals& intervals,
                                 std::span<const double> temperatures, std::size_t first, std::size_t end) {
    RangeStatistics r;
    LogStatistics& s = r.statistics;
    double in = 0, out = 0, pos = 0, neg = 0, temp_sum = 0;
    std::size_t pos_rows = 0, neg_rows = 0, temp_rows = 0;
    for (std::size_t i = first; i < end; ++i) {
        const double c = std::isnan(currents[i]) ? 0.0 : currents[i];
        r.duration_s += intervals[i];
        if (c > 0) {
            in += c * intervals[i];
            pos += c;
            s.max_pos = pos_rows++ == 0 ? c : std::max(s.max_pos, c);
        } else if (c < 0) {
            out += -c * intervals[i];
            neg += c;
            s.min_neg = neg_rows++ == 0 ? c : std::min(s.min_neg, c);
        }
        if (const double t = temperatures[i]; !std::isnan(t)) {
            s.temp_min = temp_rows == 0 ? t : std::min(*s.temp_min, t);
            s.temp_max = temp_rows == 0 ? t : std::max(*s.temp_max, t);
            temp_sum += t;
            ++temp_rows;
        }
    }
    s.total_in = in / 3600;
    s.total_out = out / 3600;
    s.net_balance = s.total_in - s.total_out;
    s.avg_pos = pos_rows ? pos / static_cast<double>(pos_rows) : 0.0;
    s.avg_neg = neg_rows ? neg / static_cast<double>(neg_rows) : 0.0;
    if (temp_rows) s.temp_mean = temp_sum / static_cast<double>(temp_rows);
    return r;
}

}  // namespace logview
