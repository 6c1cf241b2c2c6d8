#include "plan/elapsed_labels.h"

#include "log/util/shared_tasks.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <cstdint>

namespace logview {
namespace {

// H:MM:SS[.fff] of a whole count of milliseconds (or seconds when !fractions).
std::size_t write_label(char* out, std::uint64_t units, bool fractions) {
    char* p = out;
    const std::uint64_t ms = fractions ? units % 1000 : 0;
    const std::uint64_t seconds = fractions ? units / 1000 : units;
    const std::uint64_t hours = seconds / 3600;
    const auto two = [&](std::uint64_t v) {
        *p++ = static_cast<char>('0' + v / 10);
        *p++ = static_cast<char>('0' + v % 10);
    };
    char digits[24];
    int n = 0;
    std::uint64_t h = hours;
    do {
        digits[n++] = static_cast<char>('0' + h % 10);
        h /= 10;
    } while (h > 0);
    while (n > 0) *p++ = digits[--n];
    *p++ = ':';
    two(seconds / 60 % 60);
    *p++ = ':';
    two(seconds % 60);
    if (fractions) {
        *p++ = '.';
        *p++ = static_cast<char>('0' + ms / 100);
        two(ms % 100);
    }
    return static_cast<std::size_t>(p - out);
}

// How long write_label's label of `units` is.
std::size_t label_length(std::uint64_t units, bool fractions) {
    std::uint64_t hours = (fractions ? units / 1000 : units) / 3600;
    std::size_t digits = 1;
    while (hours >= 10) hours /= 10, ++digits;
    return digits + 6 + (fractions ? 4 : 0);
}

}  // namespace

TextColumn elapsed_labels(std::span<const double> time_ms) {
    TextColumn labels;
    double first = std::nan("");
    for (const double t : time_ms) {
        if (!std::isnan(t)) {
            first = t;
            break;
        }
    }
    // Rows that come faster than a second, as their median interval tells (a
    // sample of them on a long log): a logger's jitter around whole seconds
    // keeps whole-second labels, which the chart reads as one step a second.
    std::vector<double> intervals;
    const std::size_t stride = std::max<std::size_t>(1, time_ms.size() / 65536);
    for (std::size_t i = stride; i < time_ms.size(); i += stride) {
        const double step = time_ms[i] - time_ms[i - 1];
        if (step > 0) intervals.push_back(step);
    }
    bool fractions = false;
    if (!intervals.empty()) {
        const auto middle = intervals.begin() + static_cast<std::ptrdiff_t>(intervals.size() / 2);
        std::nth_element(intervals.begin(), middle, intervals.end());
        fractions = *middle < 1000.0;
    }
    // A block of rows a task, on every core: each block is set in order from its first row.
    labels.resize_unset(time_ms.size());
    const std::size_t blocks = (time_ms.size() + TextColumn::block_rows - 1) / TextColumn::block_rows;
    share_tasks(blocks > 1, blocks, [&](std::size_t block) {
        char buffer[48];
        const std::size_t begin = block * TextColumn::block_rows;
        const std::size_t end = std::min(time_ms.size(), (block + 1) * TextColumn::block_rows);
        // The block's room made once, for its longest label: grown by doubling, it was copied again and again.
        double farthest = 0;
        bool negative = false;
        for (std::size_t row = begin; row < end; ++row) {
            const double since = time_ms[row] - first;
            if (std::abs(since) > farthest) farthest = std::abs(since);
            negative = negative || since < 0;
        }
        if (const double units = std::round(farthest / (fractions ? 1.0 : 1000.0)); units < 1.8e19)
            labels.reserve_block(begin, (label_length(static_cast<std::uint64_t>(units), fractions) + negative) *
                                            (end - begin));
        for (std::size_t row = begin; row < end; ++row) {
            const double t = time_ms[row];
            const double since = t - first;
            const double units = std::round(std::abs(since) / (fractions ? 1.0 : 1000.0));
            if (std::isnan(t) || std::isnan(first) || !(units < 1.8e19)) {
                labels.set_missing(row);
                continue;
            }
            std::size_t length = 0;
            if (since < 0) buffer[length++] = '-';
            length += write_label(buffer + length, static_cast<std::uint64_t>(units), fractions);
            labels.set(row, std::string_view(buffer, length));
        }
    });
    return labels;
}

}  // namespace logview
