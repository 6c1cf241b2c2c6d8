#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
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

}  // namespace logview
