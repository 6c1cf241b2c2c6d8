#include "plan/elapsed_labels.h"

#include <cmath>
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

}  // namespace

TextColumn elapsed_labels(std::span<const double> time_ms) {
    TextColumn labels;
    double first = std::nan("");
    bool fractions = false;
    double previous = std::nan("");
    for (const double t : time_ms) {
        if (std::isnan(t)) continue;
        if (std::isnan(first)) first = t;
        if (!std::isnan(previous) && t > previous && t - previous < 1000.0) fractions = true;
        previous = t;
    }
    char buffer[48];
    for (const double t : time_ms) {
        if (std::isnan(t) || std::isnan(first)) {
            labels.push_missing();
            continue;
        }
        const double since = t - first;
        const double units = std::round(std::abs(since) / (fractions ? 1.0 : 1000.0));
        if (!(units < 1.8e19)) {
            labels.push_missing();
            continue;
        }
        std::size_t length = 0;
        if (since < 0) buffer[length++] = '-';
        length += write_label(buffer + length, static_cast<std::uint64_t>(units), fractions);
        labels.push_back(std::string_view(buffer, length));
    }
    return labels;
}

}  // namespace logview
