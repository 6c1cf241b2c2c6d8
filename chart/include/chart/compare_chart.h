#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "chart/chart_types.h"

namespace logview {
class LogTable;
}

namespace logview::chart {

// One curve set of a comparison: a log, or a cycle copied out of one
// (copy_rows), drawn against the time since its own first row.
struct ComparedLog {
    QString name;  // the legend's and the readout's
    std::shared_ptr<const LogTable> table;
    QColor color;
    // Its extra columns to draw (as the main chart's column panels, row for
    // row with `table`; their colours unused): a panel per name, under the
    // temperature, in the order the items first name them.
    std::vector<ColumnPanel> columns = {};
};

// Logs and cycles overlaid on one chart: the current, the temperature, the
// extra columns given and, when asked for, the running charge, each in a panel of its own, every item
// in its colour against its seconds since its first row (its time axis: the
// summary's intervals, or its labels' steps). Each curve is reduced to the
// pixel columns shown, as on the main chart, whenever the view changes; the
// wheel zooms and a drag pans the time axis of every panel at once.
class CompareChart : public QWidget {
    Q_OBJECT
public:
    // Indexes every item's curves. Throws LoadFailure as the main chart does
    // for a table it cannot place (no elapsed_hms, too many rows).
    CompareChart(std::vector<ComparedLog> items, bool charge_shown, QWidget* parent = nullptr);
    ~CompareChart() override;

    std::size_t item_count() const noexcept;
    // One line per item at `seconds` since the starts: its name, the current
    // and the temperature of its first row at that time ("—" where it has
    // none: past its end, or in a gap).
    QString reading_at(double seconds) const;
    // The visible time range, in seconds since the starts.
    std::pair<double, double> time_range() const;
    void set_time_range(double lower, double upper);
    // Back to every item's whole length, the values fitted.
    void show_all();

    // Markers A and B at seconds since the starts, across every panel; while
    // the stretch tool is on, clicks set A, then B, then A again (B left of A
    // swaps them). Per item, the rows between them give its figures.
    void set_stretch_tool(bool on);
    void place_marker(bool b, double seconds);
    void clear_markers();
    // A and B, when both are set.
    std::optional<std::pair<double, double>> markers() const;
    // A line per item: its name and the figures of its rows from A to B
    // (duration, charge in, out and net, the peak currents); empty unless both are set.
    QString stretch_text() const;

    // PNG, PDF or SVG by the path's suffix, titled `title` in the file's metadata.
    bool save_figure(const QString& path, const QString& title) const;

signals:
    // The readout under the pointer (reading_at), empty when it left the panels.
    void readout_changed(const QString& text);
    // A marker was set or cleared.
    void stretch_changed();

private:
    // Each item's curve in each panel reduced to the pixel columns shown, on every core.
    void reduce_curves();

    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace logview::chart
