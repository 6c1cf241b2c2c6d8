#include "log/smoothing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "log/huge_pages.h"

namespace logview {

int window_size(SmoothingMode mode) noexcept {
    switch (mode) {
    case SmoothingMode::MA5:
        return 5;
    case SmoothingMode::MA10:
        return 10;
    case SmoothingMode::Off:
        break;
    }
    return 0;
}

std::vector<double> current_series(const LogTable& table) {
    const std::span<const double> currents = table.current_A();
    std::vector<double> series;
    series.reserve(currents.size());
    advise_huge_pages(series.data(), currents.size() * sizeof(double));
    for (const double value : currents) series.push_back(current_or_zero(value));
    return series;
}

std::vector<double> smooth_current(std::span<const double> values, int w) {
    const std::size_t n = values.size();
    std::vector<double> smoothed;
    smoothed.reserve(n);
    advise_huge_pages(smoothed.data(), n * sizeof(double));
    smoothed.resize(n);
    if (n == 0) return smoothed;
    const std::size_t width = static_cast<std::size_t>(std::max(w, 1));
    const std::size_t before = width - 1 - (width - 1) / 2;  // rows before i: w-1-o
    const std::size_t after = (width - 1) / 2;               // rows after i: o

    // A running sum that adds the row entering the window and subtracts the
    // one leaving it; it is summed afresh every `width` rows so that rounding
    // cannot build up over millions of rows (the fresh sums cost n additions in all).
    double sum = 0.0;
    std::size_t lo = 0;  // the window is [lo, hi)
    std::size_t hi = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t new_lo = i >= before ? i - before : 0;
        const std::size_t new_hi = std::min(n, i + after + 1);
        if (i % width == 0) {
            sum = 0.0;
            for (std::size_t j = new_lo; j < new_hi; ++j) sum += values[j];
        } else {
            for (; hi < new_hi; ++hi) sum += values[hi];
            for (; lo < new_lo; ++lo) sum -= values[lo];
        }
        lo = new_lo;
        hi = new_hi;
        smoothed[i] = sum / static_cast<double>(new_hi - new_lo);
    }
    return smoothed;
}

}  // namespace logview
