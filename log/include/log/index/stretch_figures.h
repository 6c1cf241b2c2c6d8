#pragma once

#include <cstddef>
#include <string>

#include "log/index/range_index.h"
#include "log/index/stretch_sums.h"
#include "log/stats/stretch_figures.h"

namespace logview {

// The figures of rows [first, end) in O(log n) from a log's range indexes:
// `statistics` over the table, `current` over its current with a missing
// reading as 0 and no smoothing, `temperature` over its temperature column,
// `energy` over the table when it has a voltage (null: no energy).
// Agrees with compute_stretch_figures to rounding.
StretchFigures stretch_figures(const StatisticsIndex& statistics, const SeriesIndex& current,
                               const SeriesIndex& temperature, const EnergyIndex* energy, std::size_t first,
                               std::size_t end);

// A column's figures over rows [first, end) from its index and the sums of
// its values; agrees with compute_column_stretch to rounding.
ColumnStretch column_stretch(std::string name, const SeriesIndex& values, const ValueSumIndex& sums,
                             std::size_t first, std::size_t end);

}  // namespace logview
