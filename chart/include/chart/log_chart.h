#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "chart/chart_types.h"
#include "log/stats/log_statistics.h"
#include "log/stats/stretch_figures.h"
#include "log/table/series_values.h"
#include "log/index/time_positions.h"

namespace logview {
class EnergyIndex;
class LogTable;
}

namespace logview::chart {

class ChartCanvas;
class RowPlacement;

// The two-panel figure of a log: current above, temperature below. Each panel
// draws from a range index a reduction of its curve to the pixel columns it
// shows, made again whenever the visible range or the size changes; markers
// and tags always come from the full data. The chart shares ownership of the
// table it draws, so a figure left on screen keeps working on its own table
// whatever becomes of the window's; the overloads taking a reference borrow a
// table that must outlive the chart.
class LogChart : public QWidget {
    Q_OBJECT
public:
    // Throws std::invalid_argument when the series do not fit the table.
    LogChart(std::shared_ptr<const LogTable> table, ChartSeries series, const ChartColors& colors,
             QWidget* parent = nullptr);
    LogChart(const LogTable& table, ChartSeries series, const ChartColors& colors, QWidget* parent = nullptr);
    ~LogChart() override;

    // Composes the figure again from `table`, drawing the current curve as
    // `series` says (markers stay at the raw current's extremes). The visible
    // time range stays when the positions are the same, and so do the panels'
    // value ranges unless the whole log was in view: then they fit the new
    // curves. Repaints. Throws std::invalid_argument when the
    // series do not fit the table.
    void redraw(std::shared_ptr<const LogTable> table, ChartSeries series, const ChartColors& colors);
    void redraw(const LogTable& table, ChartSeries series, const ChartColors& colors);

    // `table` grew (or its rows from `first_changed` on were read again) and
    // `series.positions` are its positions, equal to those drawn before up to
    // first_changed (the same objects grown, or others): indexes and draws the
    // new rows, markers and tags included. A view that showed the last position slides to show the new
    // last one with its width kept; any other view stays. The moves do not
    // enter the toolbar's history. Repaints.
    void append_rows(std::shared_ptr<const LogTable> table, ChartSeries series, std::size_t first_changed);
    void append_rows(const LogTable& table, ChartSeries series, std::size_t first_changed);

    // A navigation toolbar for this chart, its history starting at the view
    // now shown. It may outlive the chart (its tools then do nothing).
    std::unique_ptr<ChartToolbar> make_toolbar(SaveDialogs dialogs = {});

    // The name of the log shown, which saved files carry as their title.
    void set_document_name(const QString& name);

    // What was given last.
    const ChartSeries& series() const noexcept;
    const ChartColors& colors() const noexcept;
    // The values the current curve draws, row by row.
    SeriesValues current_curve() const noexcept;

    // The rows whose positions lie in the visible time range, one range per
    // run of rows whose positions never go back.
    std::vector<RowRange> visible_rows() const;
    // The summary's figures over rows [first, end) of the table drawn, from a
    // range index built on first use.
    RangeStatistics range_statistics(std::size_t first, std::size_t end) const;
    // The energy of those rows, for a log with a voltage, from a range index
    // built on first use; nothing without a voltage.
    std::optional<StretchEnergy> energy_of(const std::vector<RowRange>& rows) const;

    // On the time axis, the seconds from the first row of `rows` to their
    // last one as the axis places them; nothing in rows.
    std::optional<double> axis_seconds(RowRange rows) const;
    // Whether the time axis counts other seconds than the charge does: a log
    // without stamps whose axis steps by its labels, its charge a second a row.
    bool charge_counts_a_second_a_row() const noexcept;

    // Shows rows first..last (inclusive): the time range of their positions,
    // the value ranges fitted to it; a step of the toolbar's history.
    void show_rows(std::size_t first, std::size_t last);

    // The reading of the first row at the time position nearest to `x`, or
    // nothing beyond the log's positions.
    std::optional<CursorReading> reading_at(double x) const;

    // The third panel, under the temperature: the running net charge of the
    // rows. Off in a new chart; restyling and following keep it. Repaints.
    void set_charge_shown(bool shown);
    bool charge_shown() const noexcept;

    // Panels of more columns, under the temperature in this order (above the
    // charge's), in place of those shown before; their extremes are marked
    // and tagged as the temperature's are. None in a new chart; a restyle and
    // following keep them, another log drawn takes them away. Repaints. Throws
    // std::invalid_argument when a panel's values do not fit the table.
    void set_column_panels(std::vector<ColumnPanel> panels);
    const std::vector<ColumnPanel>& column_panels() const noexcept;

    // Markers A and B of the toolbar's stretch tool, which clicks on the chart
    // set while it is on; they stay through pan, zoom, restyle and following.
    // The rows from A to B, [first, end), when both are set.
    std::optional<RowRange> stretch_rows() const;
    // "A–B: 0:32:10 · получено …" of those rows, from the range indexes, with
    // the energy of a log with a voltage and the figures of each column panel
    // shown; empty unless both are set.
    QString stretch_text() const;
    // Sets marker A or B at time coordinate `x` as a click there would (A
    // snaps to the first row at the nearest position, B to the last; B left
    // of A swaps them).
    void place_marker(bool b, double x);
    void clear_markers();
    // Shows the rows from A to B, a step of the toolbar's history; nothing unless both are set.
    void zoom_to_stretch();

    // The table drawn, shared with whoever else keeps it.
    const std::shared_ptr<const LogTable>& table() const noexcept;

    // Every row drawn instead of the reduction (for tests comparing the two pictures).
    void set_reduction(bool enabled);

    // The canvas, for tests and the bench, which see chart/'s private headers.
    ChartCanvas& canvas() const noexcept;

    // The time axis: x in seconds since the first row instead of the labels'
    // positions. Off in a new chart; offered only when some step of the log is
    // positive. Switching keeps the rows in view (all of the log when it was
    // all in view) and repaints; a restyle keeps the axis.
    bool time_axis_available() const noexcept;
    bool time_axis_on() const noexcept;
    void set_time_axis(bool on);
    // Where the rows stand on the x axis now (chart/'s private row_placement.h).
    const RowPlacement& placement() const noexcept;

signals:
    // The visible time range changed (pan, zoom, history, restyle of another log).
    void visible_range_changed();
    // The data cursor's readout of the last toolbar made: the time, current and
    // temperature under the pointer; empty when it is off the panels.
    void readout_changed(const QString& text);
    // A marker was set, moved or cleared, or while both are set the column panels changed.
    void stretch_changed();
    // A right-click (a context menu's request) over a column panel, its plot or
    // its title: its place among column_panels(), and the point on the screen.
    void column_panel_menu_requested(std::size_t panel, const QPoint& global);
    // The time axis was switched on or off, or was offered or withdrawn (a restyle of another log, rows added).
    void time_axis_changed(bool on, bool available);

private:
    struct State;
    void compose(std::shared_ptr<const LogTable> table, ChartSeries series, const ChartColors& colors,
                 bool first_drawing);
    // Extremes of the temperature, then both panels drawn afresh showing time positions [lower, upper].
    void draw_panels(bool first_drawing, double lower, double upper);
    void refresh_curves(bool force);
    // The points of the curve of pending reduction k, set once they are worked out.
    void show_pending(std::size_t k);
    // Every pending reduction's points set, the reductions gone; throws the first one's failure.
    void finish_pending();
    // The row a marker at time coordinate x snaps to: the first or the last at the nearest position.
    std::optional<std::size_t> row_near(double x, bool last) const;
    void fit_value_ranges();
    // The column panels' entries made again for the columns the state holds.
    void take_column_panels();
    // The energy index of a log with a voltage, made on first use; null without one.
    const EnergyIndex* energy_index() const;
    // The range index, and the energy index of a log with a voltage, those not made yet.
    void make_range_indexes() const;

    ChartCanvas* canvas_ = nullptr;
    std::unique_ptr<State> state_;
};

// A new figure for `table`, the current drawn as `series` says: the load's
// chart phase. Throws LoadFailure, also when memory runs out.
std::unique_ptr<LogChart> build_chart(std::shared_ptr<const LogTable> table, ChartSeries series,
                                      const ChartColors& colors);
std::unique_ptr<LogChart> build_chart(const LogTable& table, ChartSeries series, const ChartColors& colors);

// `table` as a pointer that does not own it: for the overloads that borrow a table.
std::shared_ptr<const LogTable> borrowed(const LogTable& table);

}  // namespace logview::chart
