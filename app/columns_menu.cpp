/*
 * Keeps a checkable menu of a log's columns and turns its checked entries into panels of the
 * chart. attach() rebuilds the entries for a chart and its document; after that a toggled entry, a
 * chosen colour and the restored selection all end in show_checked(), which settles the colours,
 * fetches the values and hands the chart the whole list of panels. Panels follow the order of
 * entries_, so show_color_menu() finds a panel's column by counting checked entries. header_, the
 * column names joined by line breaks, is the key the shown names are remembered under.
 */
#include "columns_menu.h"

#include <QAction>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSignalBlocker>
#include <QWidget>

#include <algorithm>

#include "chart/log_chart.h"
#include "chart/tool_icons.h"
#include "log/read/column_numbers.h"
#include "log/util/shared_tasks.h"
#include "log_document.h"
#include "qt_text.h"
#include "remembered_columns.h"

namespace logview {
namespace {

// A square of the colour, for its entry in a menu.
QIcon swatch(const QColor& color) {
    QPixmap square(16, 16);
    square.fill(color);
    return QIcon(square);
}

}  // namespace

// The document must already hold a table, which is dereferenced here. Chart and document are kept
// as plain pointers, so both must live as long as this menu can still be used on them.
void ColumnsMenu::attach(chart::ChartToolbar& toolbar, chart::LogChart& chart, LogDocument& document,
                         std::vector<QColor> taken) {
    chart_ = &chart;
    document_ = &document;
    taken_ = std::move(taken);
    // Colours are keyed by a column's place in the header, which means another column in another
    // log.
    colors_.clear();
    entries_.clear();
    const LogTable& table = *document.table();
    header_.clear();
    for (const std::string& name : table.column_names()) header_ += qt_text(name) + QLatin1Char('\n');

    menu_ = new QMenu(&toolbar);
    menu_->setObjectName("columns_menu");
    color_menu_ = new QMenu(menu_);
    color_menu_->setObjectName("column_color_menu");
    // Drops the link to the chart attached before; otherwise its right-clicks would still open a
    // menu built from the new chart's entries.
    QObject::disconnect(panel_menu_);
    panel_menu_ = connect(&chart, &chart::LogChart::column_panel_menu_requested, this, &ColumnsMenu::show_color_menu);
    menu_->setToolTipsVisible(true);
    const auto add_entry = [&](std::size_t column, const QString& name, bool numbers) {
        QAction* entry = menu_->addAction(name);
        entry->setCheckable(true);
        entry->setEnabled(numbers);
        if (!numbers) entry->setToolTip(QStringLiteral("В первых строках столбца не числа"));
        // toggled also fires when code calls setChecked(), not just on a click, which is why the
        // restore below blocks it.
        connect(entry, &QAction::toggled, this, [this] { show_checked(); });
        entries_.push_back({column, entry, numbers});
    };
    const std::vector<std::string>& names = table.column_names();
    // The index counts header places, not menu entries, so leaving out the time label does not
    // shift the columns after it.
    for (std::size_t column = 0; column < names.size(); ++column)
        if (names[column] != columns::elapsed_hms)
            add_entry(column, qt_text(names[column]), starts_with_numbers(table, column));
    if (table.has_voltage()) add_entry(power_column, power_name(), true);
    menu_->addSeparator();
    same_as_last_ = menu_->addAction(QStringLiteral("Как в прошлый раз"));
    same_as_last_->setObjectName("columns_same_as_last");
    same_as_last_->setEnabled(!remembered_columns(header_).isEmpty());
    connect(same_as_last_, &QAction::triggered, this, [this] {
        const QStringList names_shown = remembered_columns(header_);
        {
            const QSignalBlocker quiet(this);
            std::size_t checked = 0;
            for (const Entry& e : entries_) {
                // Unblocked, each setChecked() would run show_checked() on a half-restored
                // selection and remember that in place of the full one.
                const QSignalBlocker entry_quiet(e.action);
                // Entries are tried in menu order: of eight remembered names that fit, the first
                // six are checked and the seventh fails 6 < max_panels.
                const bool shown = e.numbers && checked < max_panels && names_shown.contains(e.action->text());
                e.action->setChecked(shown);
                checked += static_cast<std::size_t>(shown);
            }
        }
        show_checked();
    });

    tool_ = toolbar.add_tool({.text = QStringLiteral("Столбцы"),
                              .tooltip = QStringLiteral("Столбцы: панели других столбцов журнала под температурой (c)"),
                              .keys = {Qt::Key_C},
                              .icon = chart::tool_icon(chart::ToolIcon::columns),
                              .icon_alone = true});
    tool_->setObjectName("columns_action");
    // A popup, not a modal loop: the menu closes on its own choice or a click elsewhere.
    connect(tool_, &QAction::triggered, menu_, [this, &toolbar] {
        // With no visible button to hang under, the menu opens at the pointer instead.
        QWidget* button = toolbar.widgetForAction(tool_);
        const bool under_button = button && button->isVisible();
        menu_->popup(under_button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos());
    });
}

void ColumnsMenu::show_color_menu(std::size_t panel, const QPoint& global) {
    // The panel's column: the checked entries are the panels, in their order.
    std::vector<const Entry*> shown;
    for (const Entry& e : entries_)
        if (e.action->isChecked()) shown.push_back(&e);
    if (!color_menu_ || panel >= shown.size()) return;
    const std::size_t column = shown[panel]->column;
    const std::optional<QColor> now = color_of(column);
    color_menu_->clear();
    color_menu_->setTitle(shown[panel]->action->text());
    for (const PaletteEntry& color : palette_) {
        QAction* choice = color_menu_->addAction(swatch(QColor(color.hex)), color.name);
        choice->setCheckable(true);
        choice->setChecked(now && *now == QColor(color.hex));
        // Column and hex are captured by value: the list of shown entries and the loop variable
        // are gone when the choice is made.
        connect(choice, &QAction::triggered, this, [this, column, hex = color.hex] {
            colors_[column] = QColor(hex);
            show_checked();
        });
    }
    // A popup, not a modal loop, as the columns' menu.
    color_menu_->popup(global);
}

QAction* ColumnsMenu::entry(const QString& name) const {
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.action->text() == name; });
    return it == entries_.end() ? nullptr : it->action;
}

std::optional<QColor> ColumnsMenu::color_of(std::size_t column) const {
    const auto it = colors_.find(column);
    if (it == colors_.end()) return std::nullopt;
    return it->second;
}

void ColumnsMenu::limit_checks() {
    const auto checked = static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.action->isChecked(); }));
    // At the limit only unchecked entries are greyed, so a panel can still be switched off, which
    // frees the others again.
    for (const Entry& e : entries_) e.action->setEnabled(e.numbers && (e.action->isChecked() || checked < max_panels));
}

void ColumnsMenu::show_checked() {
    if (!chart_ || !document_) return;
    // Colours stay with the columns still shown; a column shown anew takes the
    // first colour of the palette no panel draws in, then the palette again in order.
    std::map<std::size_t, QColor> kept;
    // All kept colours are gathered before any new one is given out, so a new column early in the
    // header cannot take the colour of a shown column after it.
    std::vector<QColor> used = taken_;
    for (const Entry& e : entries_)
        if (e.action->isChecked())
            if (const auto color = color_of(e.column)) {
                kept[e.column] = *color;
                used.push_back(*color);
            }
    std::size_t reused = 0;
    std::vector<chart::ColumnPanel> panels;
    QStringList names_shown;
    for (const Entry& e : entries_) {
        const std::size_t column = e.column;
        QAction* entry = e.action;
        if (!entry->isChecked()) continue;
        if (!kept.contains(column)) {
            std::optional<QColor> fresh;
            for (const PaletteEntry& color : palette_)
                if (std::find(used.begin(), used.end(), QColor(color.hex)) == used.end()) {
                    fresh = QColor(color.hex);
                    break;
                }
            // With a palette of three and two of them taken, the first new column gets the third
            // colour, the next palette_[0], then palette_[1]. The palette must not be empty.
            kept[column] = fresh ? *fresh : QColor(palette_[reused++ % palette_.size()].hex);
            used.push_back(kept[column]);
        }
        std::shared_ptr<const NumberColumn> values;
        // Tested first because power_column is no index into column_names().
        if (column == power_column) {
            values = document_->power();
        } else if (const std::shared_ptr<const LogTable>& table = document_->table();
                   const NumberColumn* numeric = table->number_column(table->column_names()[column])) {
            // The pointer shares ownership of the table, so the values stay valid as long as a
            // panel holds them.
            values = std::shared_ptr<const NumberColumn>(table, numeric);  // the table's own, not a copy
        } else {
            std::shared_ptr<const ColumnNumbers> numbers;
            // The division is per thread: with 8 threads and 3,000,000 rows each, the bar starts
            // at 24,000,000 rows. progress_run_ must have called the read before it returns, as
            // numbers is used right after.
            if (progress_run_ && !document_->has_column_numbers(column) &&
                table->row_count() / task_threads() >= progress_rows_)
                progress_run_([&](const ProgressSink& sink) { numbers = document_->column_numbers(column, sink); });
            else
                numbers = document_->column_numbers(column);
            values = std::shared_ptr<const NumberColumn>(numbers, &numbers->values);
            const std::size_t not_numbers = numbers->not_number_rows.size();
            entry->setToolTip(not_numbers == 0 ? QString()
                                               : QStringLiteral("Не числа в строках: %1").arg(not_numbers));
        }
        panels.push_back({.name = entry->text(), .values = std::move(values), .color = kept[column]});
        names_shown << entry->text();
    }
    // Replacing the whole map forgets the colours of columns no longer checked.
    colors_ = std::move(kept);
    // The last columns shown: switching every panel off forgets none of them.
    if (!names_shown.isEmpty()) {
        remember_columns(header_, names_shown);
        same_as_last_->setEnabled(true);
    }
    limit_checks();
    chart_->set_column_panels(std::move(panels));
}

}  // namespace logview
