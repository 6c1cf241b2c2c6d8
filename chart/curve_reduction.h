#pragma once

#include <qcustomplot.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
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

// Where the rows of a placement on a time axis fall among the pixel columns
// of `time` at its view: the first row of each column holding rows, in row
// order, the rows left and right of the visible columns (of the time range)
// in a bucket each. The same for every curve drawn on the placement there.
struct ColumnStart {
    std::int64_t column;
    std::size_t first_row;
};
struct ColumnRows {
    std::vector<ColumnStart> columns;
    std::size_t end_row = 0;  // past the last column's rows
    std::size_t first_row() const noexcept { return columns.empty() ? end_row : columns.front().first_row; }
};
ColumnRows column_rows(const RowPlacement& placement, const QCPAxis& time);

// The columns in `count` parts (at most) of about as many columns each, in
// order: a curve's parts can be reduced on several cores and joined.
std::vector<ColumnRows> split_columns(const ColumnRows& columns, std::size_t count);

// A curve's reduction over the rows of some of its columns.
struct CurvePart {
    std::vector<CurvePoint> points;
    bool opens_with_break = false;  // a break the part before may end with already
};
// The reduction of the rows of `columns` (of column_rows for `placement` at
// `time`'s view, or a part of them); the parts joined in order by join_parts
// are reduce_curve's points.
CurvePart reduce_columns(const RowPlacement& placement, const ColumnRows& columns, const SeriesIndex& series,
                         const QCPAxis& time, const QCPAxis& value, double value_limit);
CurvePart reduce_columns(const RowPlacement& placement, const ColumnRows& columns, const ChargeIndex& charge,
                         const QCPAxis& time, const QCPAxis& value, double value_limit);
// Calls add(point) for each point of the parts joined in order.
template <class Add>
void join_parts(const std::vector<CurvePart>& parts, const Add& add) {
    bool after_break = false;
    for (const CurvePart& part : parts) {
        const std::size_t first = part.opens_with_break && after_break ? 1 : 0;
        for (std::size_t i = first; i < part.points.size(); ++i) add(part.points[i]);
        if (!part.points.empty()) after_break = std::isnan(part.points.back().value);
    }
}

// Every row as a point (missing values as breaks), clamped likewise: the
// picture the reduction must give.
std::vector<CurvePoint> every_row(const RowPlacement& placement, const SeriesIndex& series, double value_limit);
std::vector<CurvePoint> every_row(const RowPlacement& placement, const ChargeIndex& charge, double value_limit);

}  // namespace logview::chart
