#include "chart/log_chart.h"

#include <climits>
#include <new>
#include <memory>
#include <stdexcept>
#include <string>

#include "chart_canvas.h"
#include "figure_composition.h"
#include "log/load_failure.h"
#include "log/log_table.h"
#include "navigation_toolbar.h"
#include "time_positions.h"

namespace logview::chart {

namespace {

TimePositions positions_of(const LogTable& table) {
    const TextColumn* elapsed = table.text(columns::elapsed_hms);
    if (!elapsed) throw LoadFailure("ChartError", "the log has no text column 'elapsed_hms' to place rows in time");
    if (table.row_count() > static_cast<std::size_t>(INT_MAX))
        throw LoadFailure("ChartError", "the log has " + std::to_string(table.row_count()) +
                                            " rows, more than the chart can hold (" + std::to_string(INT_MAX) + ")");
    return compute_time_positions(*elapsed);
}

void compose(ChartCanvas& canvas, const LogTable& table, std::span<const double> plot_current,
             const ChartColors& colors, DrawingOrder order) {
    const TimePositions positions = positions_of(table);
    canvas.set_time_labels(positions.labels);
    clear_figure(canvas);
    draw_current_panel(canvas, positions, plot_current, table.current_A(), colors.current, order);
    draw_temperature_panel(canvas, positions, table.temperature_C(), colors.temperature);
    style_time_axis(canvas, *canvas.current_panel());
    style_time_axis(canvas, *canvas.temperature_panel());
    canvas.drop_spare_points();
}

}  // namespace

std::unique_ptr<QWidget> build_chart(const LogTable& table, const ChartColors& colors) {
    try {
        auto canvas = std::make_unique<ChartCanvas>();
        compose(*canvas, table, table.current_A(), colors, DrawingOrder::first_drawing);  // missing reads as 0
        return canvas;
    } catch (const std::bad_alloc&) {
        throw LoadFailure("MemoryError", "not enough memory to draw the chart of " +
                                             std::to_string(table.row_count()) + " rows");
    }
}

void redraw_chart(QWidget& canvas, const LogTable& table, std::span<const double> plot_current,
                  const ChartColors& colors) {
    auto* chart = qobject_cast<ChartCanvas*>(&canvas);
    if (!chart) throw std::invalid_argument("redraw_chart: the widget is not a chart canvas made by build_chart");
    if (plot_current.size() != table.row_count())
        throw std::invalid_argument("redraw_chart: " + std::to_string(plot_current.size()) +
                                    " current values for a log of " + std::to_string(table.row_count()) + " rows");
    compose(*chart, table, plot_current, colors, DrawingOrder::redraw);
    emit chart->recomposed();
    chart->replot();
}

std::unique_ptr<QWidget> make_navigation_toolbar(QWidget& canvas) {
    auto* chart = qobject_cast<ChartCanvas*>(&canvas);
    if (!chart) throw std::invalid_argument("make_navigation_toolbar: the widget is not a chart canvas");
    return std::make_unique<NavigationToolbar>(*chart);
}

}  // namespace logview::chart
