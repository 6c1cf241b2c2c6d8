#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <QToolBar>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "log/index/time_positions.h"
#include "log/table/log_table.h"

class QAction;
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

// What the chart draws besides the table: the time positions of the table's
// rows (computed once per load and kept beside the table) and how the current
// curve is drawn: the current with a missing reading as 0, or its centred
// moving average.
struct ChartSeries {
    std::shared_ptr<const TimePositions> positions;  // required: the chart only reads them
    int smoothing_window = 0;                        // above 1: the curve averages this many rows
};

// The positions of `table`'s rows from its elapsed_hms labels. Throws
// LoadFailure when the column is absent or the log has more rows than the
// chart can hold. A chart only reads the positions it is given; whoever grows
// them tells the chart after each growth (append_rows).
std::shared_ptr<TimePositions> time_positions_of(const LogTable& table);

// The unsmoothed series of `table`, its positions computed now.
ChartSeries unsmoothed_series(const LogTable& table);

// What the data cursor shows at a time position: the first row there, from
// the full data; or, on a time axis, the gap the pointer is over.
struct CursorReading {
    double position = 0;         // the time position the cursor stands at
    std::string label;           // its elapsed_hms label or its time on a time axis, as shown on the axis;
                                 // in a gap, the gap's length
    bool in_gap = false;         // over a gap of a time axis: no row, only the gap's length
    double current = 0;          // the row's current reading; NaN when missing
    double temperature = 0;      // the row's temperature; NaN when missing
    std::optional<double> smoothed;  // the drawn current there, when the curve is smoothed
    std::optional<double> charge;    // the running charge there (А·ч), while its panel is shown
    std::string local_time{};        // the row's stamp as local "YYYY-MM-DD HH:MM:SS" when it is a date; else empty
    // The values there of the column panels shown, top to bottom: name, value (NaN when missing).
    std::vector<std::pair<std::string, double>> columns{};
    // The decimals each of them is written with, as its panel's tags (3 where none is given).
    std::vector<int> column_decimals{};
};

// A panel of one more column of the log, under the temperature: its values,
// one per row of the table drawn (NaN breaks the curve), titled and its y
// axis labelled by its name, its curve in its colour. The chart shares the
// values; whoever grows the log grows them before telling the chart (LogChart::append_rows).
struct ColumnPanel {
    QString name;
    std::shared_ptr<const NumberColumn> values;
    QColor color;
};

// How the toolbar's Save asks where to write the figure and tells of a file
// it could not write. Empty members: the toolkit's own dialog and box.
struct SaveDialogs {
    std::function<QString(QWidget* parent)> choose_path;  // empty text: cancelled
    std::function<void(QWidget* parent, const QString& message)> report_failure;
};

// A tool on a chart's toolbar: its button and the keys that work it over the chart.
struct ChartTool {
    QString text{};
    QString tooltip{};
    std::vector<int> keys{};  // Qt::Key values, any case (Qt::Key_F is f and F); none: the button only
    bool checkable = false;   // stays pressed until clicked again, as a mode or a switch
    QIcon icon{};             // none: the text alone
    bool icon_alone = false;  // its icon without its text whatever the room (the tooltip names it)
};

// A chart's toolbar as the window sees it: the chart's own tools, then those
// the window adds. It may outlive its chart (its tools then do nothing).
class ChartToolbar : public QToolBar {
    Q_OBJECT
public:
    using QToolBar::QToolBar;

    // Adds `tool` after the tools there, and its keys to those the toolbar
    // acts on while the chart has the keys: a key does what a click does (and
    // nothing while the tool is disabled). The toolbar owns the action.
    virtual QAction* add_tool(const ChartTool& tool) = 0;
};

}  // namespace logview::chart
