#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "log/table/row_values.h"

namespace logview {

enum class SmoothingMode { Off, MA5, MA10 };

// Moving-average window of a mode: 0 for Off, 5 or 10 otherwise.
int window_size(SmoothingMode mode) noexcept;

// Centred moving average of the current over a window of w rows (w >= 1), a
// missing reading counting as 0 (current_or_zero): row i averages rows
// i-w+1+o .. i+o, o = (w-1)/2, over the part of that window inside the
// series. Same length as `readings`; each output is the plain mean of its
// window's values, summed directly (w times the length in additions).
std::vector<double> smooth_current(std::span<const double> readings, int w);

// Rows [first, end) of smooth_current(readings, w), written to out[0, end - first).
void smooth_current_rows(std::span<const double> readings, int w, std::size_t first, std::size_t end,
                         double* out) noexcept;

}  // namespace logview
