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

// Upper panel: an empty curve (filled by set_curve_points) named "current_curve",
// the zero line, marker lines with value tags at the extremes of the raw current,
// the y label, major grids and the title. Tags stand at their values clamped
// to +-look::value_limit.
QCPAbstractPlottable* draw_current_panel(ChartCanvas& canvas, const RowPlacement& placement,
                                         const CurrentExtremes& extremes, const QColor& color, DrawingOrder order);

// How a panel below the current's writes what it draws: its texts, the names
// its curve, markers and tags take (objectName, for tests and the bench), and
// how a tag writes a value.
struct CurvePanelLook {
    QString title;
    QString axis_label;
    QString series_name;
    const char* curve_name;
    const char* lowest_marker;
    const char* highest_marker;
    const char* lowest_tag;
    const char* highest_tag;
    QString (*tag_text)(double value);
    // Shown in place of a curve when the panel has no value; empty: an empty curve is drawn.
    QString placeholder = {};
    const char* placeholder_name = nullptr;
    bool value_sub_ticks = true;
    // The tags with 3 decimals, or more (up to 6) where 3 would write the
    // lowest and the highest value alike (a cell's voltage at rest), in place of tag_text.
    bool tags_apart = false;
};
// The temperature's panel and the running charge's.
const CurvePanelLook& temperature_panel_look();
const CurvePanelLook& charge_panel_look();
// A column's, titled and labelled by its name, values tagged with 3 decimals or more (tags_apart).
CurvePanelLook column_panel_look(const QString& name);

// A panel below the current's: an empty curve with markers and tags at its
// first lowest and first highest value, or, when it has no value, the look's
// placeholder text (and no curve: null) or an empty curve; the y label,
// major grids and the title.
QCPAbstractPlottable* draw_curve_panel(ChartCanvas& canvas, const PanelFrame& frame, const RowPlacement& placement,
                                       const CurvePanelLook& look, const std::optional<CurveExtremes>& extremes,
                                       const QColor& color);

// The time-axis label, on the lowest panel, which carries it.
void label_time_axis(ChartCanvas& canvas, const RowPlacement& placement);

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
