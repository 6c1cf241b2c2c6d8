#pragma once

#include <QColor>

#include <optional>
#include <span>
#include <vector>

#include "chart_canvas.h"
#include "curve_reduction.h"
#include "log/index/range_index.h"
#include "log/index/time_positions.h"
#include "row_placement.h"

namespace logview::chart {

// Element order of the current panel: a new figure draws the zero line right
// after the curve, a redraw draws it after the extreme markers.
enum class DrawingOrder { first_drawing, redraw };

// The extremes the markers stand at, always from the full data.
struct CurrentExtremes {
    std::optional<RowValue> largest;   // the first largest current, only when above 0
    std::optional<RowValue> smallest;  // the first smallest current, only when below 0
    friend bool operator==(const CurrentExtremes&, const CurrentExtremes&) = default;
};
// Of the raw readings, a missing one counting as 0 (current_or_zero).
CurrentExtremes find_current_extremes(std::span<const double> raw_current);

// The first rows holding the lowest and the highest value of a curve drawn
// from the full data (the temperature, the running charge).
struct CurveExtremes {
    RowValue lowest;
    RowValue highest;
    friend bool operator==(const CurveExtremes&, const CurveExtremes&) = default;
};
using TemperatureExtremes = CurveExtremes;

// Upper panel: an empty curve (filled by set_curve_points) named "current_curve",
// the zero line, marker lines with value tags at the extremes of the raw current,
// the y label, major grids and the title. Tags stand at their values clamped
// to +-look::value_limit.
QCPAbstractPlottable* draw_current_panel(ChartCanvas& canvas, const RowPlacement& placement,
                                         const CurrentExtremes& extremes, const QColor& color, DrawingOrder order);

// Lower panel: an empty temperature curve with markers and tags at its first
// lowest and first highest reading, or the placeholder text (and no curve:
// null) when no row has one; the y label, major grids, the title and the
// time-axis label.
QCPAbstractPlottable* draw_temperature_panel(ChartCanvas& canvas, const RowPlacement& placement,
                                             const std::optional<TemperatureExtremes>& extremes,
                                             const QColor& color);

using ChargeExtremes = CurveExtremes;

// The charge panel (under the temperature, drawn after it): an empty curve
// named "charge_curve", marker lines with value tags at both extremes, the y
// label, major grids and the title. The time-axis label moves to it from the
// temperature panel, as the lowest panel carries it.
QCPAbstractPlottable* draw_charge_panel(ChartCanvas& canvas, const RowPlacement& placement,
                                        const std::optional<ChargeExtremes>& extremes, const QColor& color);

// Gives a curve made by the panels above its points (a graph when the
// positions never go back, else a parametric curve in row order).
void set_curve_points(QCPAbstractPlottable& curve, const std::vector<CurvePoint>& points);

// A range around [low, high] with a free share at both ends, within +-look::value_limit.
QCPRange padded(double low, double high);

// Time-axis ticks (the labels' positions or durations, as `placement` places
// the rows), minor grid, rotated labels of `panel` (any panel of `canvas`; labels on the lowest only).
void style_time_axis(ChartCanvas& canvas, QCPAxisRect& panel, const RowPlacement& placement);

// The lowest panel's time-axis label: the labels' one, or with a time axis
// "Время от начала", followed by the start in local time when the log's stamps are dates.
QString time_axis_title(const RowPlacement& placement);

// Removes every curve, line and text and resets labels, titles, grids and ticks of every panel.
void clear_figure(ChartCanvas& canvas);

// Value-tag texts: "%.2fA" for currents, "%.1f°" for temperatures, never in the user's locale.
QString current_tag_text(double amperes);
QString temperature_tag_text(double celsius);
// "%.3f А·ч" for a running charge.
QString charge_tag_text(double ampere_hours);

}  // namespace logview::chart
