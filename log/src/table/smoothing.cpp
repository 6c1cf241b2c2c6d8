#include "log/table/smoothing.h"

#include <algorithm>
#include <array>
#include <cstddef>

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
    std::vector<double> series(currents.size());
    std::transform(currents.begin(), currents.end(), series.begin(), current_or_zero);
    return series;
}

std::vector<double> smooth_current(std::span<const double> readings, int w) {
    std::vector<double> smoothed(readings.size());
    smooth_current_rows(readings, w, 0, readings.size(), smoothed.data());
    return smoothed;
}

void smooth_current_rows(std::span<const double> readings, int w, std::size_t first, std::size_t end,
                         double* out) noexcept {
    const std::size_t n = readings.size();
    const std::size_t width = static_cast<std::size_t>(std::max(w, 1));
    const std::size_t before = width - 1 - (width - 1) / 2;  // rows before i: w-1-o
    const std::size_t after = (width - 1) / 2;               // rows after i: o
    // Each window summed afresh (w is at most 10): a running sum would carry
    // the rounding of one huge value, such as an instrument's overflow code
    // 9.9E37, into every later row.
    const auto plain = [&](std::size_t i) {
        const std::size_t lo = i >= before ? i - before : 0;
        const std::size_t hi = std::min(n, i + after + 1);
        double sum = 0.0;
        for (std::size_t j = lo; j < hi; ++j) sum += current_or_zero(readings[j]);
        out[i - first] = sum / static_cast<double>(hi - lo);
    };
    // Rows whose whole window lies inside the series are summed a block of
    // rows at a time, term by term: loops of a fixed length that the compiler
    // turns into vector additions. Each row still adds its window's values in
    // order, starting from 0.
    constexpr std::size_t block = 32, widest = 16;
    const std::size_t inner_first = std::clamp(before, first, end);
    const std::size_t inner_end = n >= after + inner_first ? std::clamp(n - after, inner_first, end) : inner_first;
    std::size_t i = first;
    for (; i < inner_first; ++i) plain(i);
    if (width <= widest) {
        std::array<double, block + widest> zeroed;
        std::array<double, block> sums;
        for (; i + block <= inner_end; i += block) {
            const double* window_start = readings.data() + (i - before);
            for (std::size_t j = 0; j < block + widest; ++j)
                zeroed[j] = j < block + width - 1 ? current_or_zero(window_start[j]) : 0.0;
            sums.fill(0.0);
            for (std::size_t k = 0; k < width; ++k)
                for (std::size_t j = 0; j < block; ++j) sums[j] += zeroed[j + k];
            const auto count = static_cast<double>(width);
            for (std::size_t j = 0; j < block; ++j) out[i - first + j] = sums[j] / count;
        }
    }
    for (; i < end; ++i) plain(i);
}

}  // namespace logview
