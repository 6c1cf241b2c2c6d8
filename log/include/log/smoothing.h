#pragma once

#include <span>
#include <vector>

#include "log/row_values.h"

namespace logview {

enum class SmoothingMode { Off, MA5, MA10 };

// Moving-average window of a mode: 0 for Off, 5 or 10 otherwise.
int window_size(SmoothingMode mode) noexcept;

// Centred moving average over a window of w rows (w >= 1): row i averages rows
// i-w+1+o .. i+o, o = (w-1)/2, over the part of that window inside the series.
// Same length as `values`; each output is the plain mean of its window's
// values, summed directly (w times the length in additions).
std::vector<double> smooth_current(std::span<const double> values, int w);

}  // namespace logview
