#pragma once

#include <qcustomplot.h>

#include <vector>

#include "log/index/range_index.h"
#include "log/index/time_positions.h"
#include "row_placement.h"

namespace logview::chart {

// One point of a reduced curve; a NaN value breaks the line there.
struct CurvePoint {
    double x;
    double value;
};

// The points that draw a series exactly as all its rows would at the pixel
// columns `time` maps positions to (non-antialiased lines are drawn between
// rounded pixel positions): per visible pixel column and per gap-free piece of
// rows inside it, the first, lowest, highest and last row in row order, a
// break between pieces; the rows left and right of the visible columns (of
// the time range, for positions that never go back: a graph draws no more)
// only by their first and last, as their lines cannot show. Pieces inside a
// column that overlap on the `value` axis are drawn as one stroke. Runs of
// rows whose positions go back are reduced one by one and joined in row
// order; a time axis's gaps break the curve. Values are clamped to
// +-`value_limit`. Costs O(columns x log rows) per run and per gap.
std::vector<CurvePoint> reduce_curve(const RowPlacement& placement, const SeriesIndex& series, const QCPAxis& time,
                                     const QCPAxis& value, double value_limit);

// The same for the running charge, which has no missing rows.
std::vector<CurvePoint> reduce_curve(const RowPlacement& placement, const ChargeIndex& charge, const QCPAxis& time,
                                     const QCPAxis& value, double value_limit);

// Every row as a point (missing values as breaks), clamped likewise: the
// picture the reduction must give.
std::vector<CurvePoint> every_row(const RowPlacement& placement, const SeriesIndex& series, double value_limit);
std::vector<CurvePoint> every_row(const RowPlacement& placement, const ChargeIndex& charge, double value_limit);

}  // namespace logview::chart
