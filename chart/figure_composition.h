#pragma once

#include <QColor>

#include <span>

#include "chart_canvas.h"
#include "time_positions.h"

namespace logview::chart {

// Element order of the current panel: a new figure draws the zero line right
// after the curve, a redraw draws it after the extreme markers.
enum class DrawingOrder { first_drawing, redraw };

// Upper panel: `curve` (one value per row, missing as 0) against the row positions, the zero
// line, and marker lines with value tags at the first largest and first smallest
// of `raw_current` (missing as 0; a maximum only above 0, a minimum only below 0),
// the y label, major grids and the title.
void draw_current_panel(ChartCanvas& canvas, const TimePositions& positions, std::span<const double> curve,
                        std::span<const double> raw_current, const QColor& color, DrawingOrder order);

// Lower panel: the temperature curve with markers and tags at its first lowest
// and first highest reading, or the placeholder text when no row has one; the
// y label, major grids, the title and the time-axis label.
void draw_temperature_panel(ChartCanvas& canvas, const TimePositions& positions,
                            std::span<const double> temperature, const QColor& color);

// Time-axis ticks, minor grid, rotated labels of `panel` (either panel of `canvas`).
void style_time_axis(ChartCanvas& canvas, QCPAxisRect& panel);

// Removes every curve, line and text and resets labels, titles, grids and ticks of both panels.
void clear_figure(ChartCanvas& canvas);

// Value-tag texts: "%.2fA" for currents, "%.1f°" for temperatures, never in the user's locale.
QString current_tag_text(double amperes);
QString temperature_tag_text(double celsius);

}  // namespace logview::chart
