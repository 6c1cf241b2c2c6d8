#pragma once

#include <cstddef>

#include "log/index/range_index.h"
#include "log/stats/stretch_figures.h"

namespace logview {

// The figures of rows [first, end) in O(log n) from a log's range indexes:
// `statistics` over the table, `current` over its current with a missing
// reading as 0 and no smoothing, `temperature` over its temperature column.
// Agrees with compute_stretch_figures to rounding.
StretchFigures stretch_figures(const StatisticsIndex& statistics, const SeriesIndex& current,
                               const SeriesIndex& temperature, std::size_t first, std::size_t end);

}  // namespace logview
