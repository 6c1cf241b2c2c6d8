#pragma once

#include <QColor>

#include <memory>
#include <span>

class QWidget;

namespace logview {
class LogTable;
}

namespace logview::chart {

// Colours of the two curves, resolved from the palette at drawing time.
struct ChartColors {
    QColor current;
    QColor temperature;
};

// Composes the two-panel figure (current above, temperature below) of `table`.
// The returned widget is the figure's canvas and owns it. Throws LoadFailure.
std::unique_ptr<QWidget> build_chart(const LogTable& table, const ChartColors& colors);

// Clears the figure on `canvas` (a widget made by build_chart) and composes it
// again from `table`, drawing `plot_current` (one value per row) as the current
// curve; markers still come from the table's unsmoothed current. Repaints.
// Throws std::invalid_argument for another kind of widget or a `plot_current`
// of another length than the table, and LoadFailure as build_chart does.
void redraw_chart(QWidget& canvas, const LogTable& table, std::span<const double> plot_current,
                  const ChartColors& colors);

// A navigation toolbar bound to `canvas` (a widget made by build_chart); its
// view history starts at the view now shown. It may outlive the canvas.
std::unique_ptr<QWidget> make_navigation_toolbar(QWidget& canvas);

}  // namespace logview::chart
