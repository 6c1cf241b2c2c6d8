#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "app/palette.h"
#include "chart/chart_types.h"
#include "log/read/log_reader.h"

class QAction;
class QMenu;

namespace logview {

namespace chart {
class LogChart;
}
class LogDocument;

// The chart toolbar's "Столбцы" (c over the chart): a menu of the log's
// columns but the time label, in header order, and "Мощность (Вт)" for a log
// with a voltage; a checked column gets a panel under the temperature, up to
// max_panels. A column whose first present cells are not all numbers is
// greyed. None is checked after a load; "Как в прошлый раз" checks the
// columns last shown for a log with the same header, in this run or an
// earlier one (the user's settings keep them).
// A right-click on a column panel offers the palette for its curve: the
// colour chosen stays while the panel is shown, until a load.
class ColumnsMenu : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t max_panels = 6;
    // The power's entry: a column of no place in the header.
    static constexpr std::size_t power_column = static_cast<std::size_t>(-1);
    // The power's entry's text, which its panel is titled by.
    static QString power_name() { return QStringLiteral("Мощность (Вт)"); }

    explicit ColumnsMenu(const Palette& palette, QObject* parent = nullptr) : QObject(parent), palette_(palette) {}

    // A new chart of `document`: its toolbar gets the tool, its menu the log's
    // columns, none checked. `taken` gives the colours the chart draws in
    // already (the current's, the temperature's).
    void attach(chart::ChartToolbar& toolbar, chart::LogChart& chart, LogDocument& document,
                std::vector<QColor> taken);

    QMenu* menu() const noexcept { return menu_; }
    QAction* tool() const noexcept { return tool_; }
    // The entry of a column by its name ("Мощность (Вт)" for the power), or null.
    QAction* entry(const QString& name) const;
    QAction* same_as_last_time() const noexcept { return same_as_last_; }

    // The palette for the curve of column panel `panel` (its place among the
    // chart's column panels), popped up at `global`: what a right-click on the
    // panel shows. Its entries are the palette's names, the curve's own checked.
    void show_color_menu(std::size_t panel, const QPoint& global);
    QMenu* color_menu() const noexcept { return color_menu_; }

    // How a long first read of a column shows its progress: `run(read)` calls
    // read(sink) once, the progress bar up meanwhile, sink moving it.
    using ProgressRun = std::function<void(const std::function<void(const ProgressSink&)>& read)>;
    void set_progress_run(ProgressRun run) { progress_run_ = std::move(run); }
    // From this many rows a core on (the cores the process may use), a
    // column's first read as numbers shows the progress bar: 3 M rows of text
    // take a core about a fifth of a second, and fewer pass before a bar
    // would be seen.
    void set_progress_rows(std::size_t rows_per_core) noexcept { progress_rows_ = rows_per_core; }

private:
    void show_checked();
    void limit_checks();
    std::optional<QColor> color_of(std::size_t column) const;

    const Palette& palette_;
    chart::LogChart* chart_ = nullptr;
    LogDocument* document_ = nullptr;
    QMenu* menu_ = nullptr;
    QMenu* color_menu_ = nullptr;
    QMetaObject::Connection panel_menu_;  // of the chart attached
    ProgressRun progress_run_;
    std::size_t progress_rows_ = 3'000'000;  // a core
    QAction* tool_ = nullptr;
    QAction* same_as_last_ = nullptr;
    struct Entry {
        std::size_t column;  // its place in the header, or power_column
        QAction* action;
        bool numbers;        // its first present cells are numbers: it can be shown
    };
    std::vector<Entry> entries_;
    std::vector<QColor> taken_;
    std::map<std::size_t, QColor> colors_;  // of the columns shown, kept while shown
    QString header_;                        // of the log the menu is for
};

}  // namespace logview
