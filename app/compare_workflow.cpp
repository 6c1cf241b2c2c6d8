// Comparing: other logs beside the one shown, or cycles of the one shown, in
// a window of their own. Each log is read and checked as a load reads it (a
// tester's log through its column plan, without the dialog); one that fails
// is left out and named, and the rest are compared.
#include "app/app.h"

#include "app/desktop.h"
#include "chart/tool_icons.h"
#include "columns_menu.h"
#include "compare_window.h"
#include "log/read/load_checks.h"
#include "log/plan/column_plan.h"
#include "log/read/column_numbers.h"
#include "log/read/log_reader.h"
#include "log/table/row_copy.h"
#include "log/table/row_values.h"
#include "log/util/load_failure.h"
#include "log/util/resource_failure.h"
#include "log_document.h"
#include "progress_bar_shown.h"
#include "qt_text.h"
#include "remembered_plans.h"

#include <QAction>
#include <QFileInfo>
#include <QScopedValueRollback>

#include <algorithm>

namespace logview {
namespace {

QString file_name_of(const std::filesystem::path& path) { return QFileInfo(qt_path(path)).fileName(); }

// A log as a load reads it, but without asking: a tester's log through the
// plan remembered for its header, else the plan found.
LogTable read_for_comparison(const std::filesystem::path& path, const ProgressSink& progress) {
    const PlanSearch found = find_column_plan(path);
    // In both cases there is no plan to apply, so the plain reader takes the file; compare_logs()
    // checks afterwards which columns it got.
    if (found.outcome == PlanSearch::Outcome::native || found.outcome == PlanSearch::Outcome::none)
        return read_log(path, progress);
    // The found plan is the fallback: a remembered choice replaces it only if the search repeated
    // with that choice also ends in a plan. A choice that does not fit this file is passed over
    // without an error.
    PlanSearch settled = found;
    if (const std::optional<PlanChoice> kept = remembered_plan(found.plan.header_text)) {
        PlanSearch again = find_column_plan(path, *kept);
        if (again.outcome == PlanSearch::Outcome::planned) settled = std::move(again);
    }
    // A load could ask the user here; a comparison cannot, so the refusal is thrown and
    // compare_logs() turns it into a line under the file's name.
    if (settled.outcome != PlanSearch::Outcome::planned)
        throw LoadFailure::in_file(FailureKind::parse, path.string(), 0, "план столбцов: " + settled.refusal);
    return read_log_by_plan(path, settled.plan, progress).table;
}

// The columns `shown` of the main chart (by name) for another log: the power
// where it has a voltage, else the column of that name read as numbers when
// its first cells are; a name the log lacks is left out.
std::vector<chart::ColumnPanel> columns_of(const LogTable& table, const std::vector<chart::ColumnPanel>& shown) {
    // The result can be shorter than shown, so panels are matched between logs by name and not by
    // place.
    std::vector<chart::ColumnPanel> columns;
    for (const chart::ColumnPanel& panel : shown) {
        auto values = std::make_shared<NumberColumn>();
        if (panel.name == ColumnsMenu::power_name()) {
            if (!table.has_voltage()) continue;
            fill_power(table, 0, *values);
        } else {
            const std::vector<std::string>& names = table.column_names();
            // Where a header repeats a name, the first column of that name is taken.
            const auto at = std::find(names.begin(), names.end(), panel.name.toStdString());
            if (at == names.end()) continue;
            const auto column = static_cast<std::size_t>(at - names.begin());
            // The same test greys an entry in the columns menu, so a column that could not be
            // chosen there is not drawn here either.
            if (!starts_with_numbers(table, column)) continue;
            ColumnNumbers numbers;
            read_column_numbers(table, column, 0, numbers);
            *values = std::move(numbers.values);
        }
        columns.push_back({.name = panel.name, .values = std::move(values), .color = panel.color});
    }
    return columns;
}

// Rows [first, end) of the columns `shown`, for a stretch copied out of their log.
std::vector<chart::ColumnPanel> rows_of(const std::vector<chart::ColumnPanel>& shown, std::size_t first,
                                        std::size_t end) {
    std::vector<chart::ColumnPanel> columns;
    for (const chart::ColumnPanel& panel : shown) {
        // A column without values, or with fewer than end, is left out whole, as copying would run
        // past its end. first must not be greater than end.
        if (!panel.values || end > panel.values->size()) continue;
        // For rows [100, 150) this copies 50 values, and value 0 belongs to row 100 of the log,
        // just as row 0 does in the table cut by copy_rows().
        const auto begin = panel.values->begin() + static_cast<std::ptrdiff_t>(first);
        columns.push_back({.name = panel.name,
                           .values = std::make_shared<NumberColumn>(begin, begin + static_cast<std::ptrdiff_t>(end - first)),
                           .color = panel.color});
    }
    return columns;
}

}  // namespace

std::vector<chart::ColumnPanel> App::shown_columns() const {
    return canvas_widget_ ? canvas_widget_->column_panels() : std::vector<chart::ColumnPanel>{};
}

void App::add_compare_tool() {
    // Its icon alone: the toolbar's texts fill the window's width already.
    QAction* compare = toolbar_->add_tool({.text = QStringLiteral("Сравнить…"),
                                           .tooltip = QStringLiteral("Сравнить с другими журналами…"),
                                           .icon = chart::tool_icon(chart::ToolIcon::compare),
                                           .icon_alone = true});
    compare->setObjectName("compare_action");  // for tests, which look the tool up
    // The toolbar is the context object, so the connection ends with it.
    QObject::connect(compare, &QAction::triggered, toolbar_, [this] { ask_and_compare_logs(); });
}

void App::ask_and_compare_logs() {
    const auto paths = desktop_.ask_open_files(root_, QStringLiteral("Выберите журналы для сравнения"),
                                               {{QStringLiteral("CSV files"), QStringLiteral("*.csv")},
                                                {QStringLiteral("All files"), QStringLiteral("*.*")}},
                                               last_folder_);
    if (!paths.empty()) compare_logs(paths);
}

void App::ask_and_compare_dropped(const std::vector<std::filesystem::path>& paths) {
    // Checked before asking, so that no question comes up during a load whose answer
    // compare_logs() would then ignore.
    if (loading_) return;
    // The dropped logs are compared with each other only: false keeps the log on screen out of the
    // comparison.
    if (desktop_.ask_yes_no(root_, QStringLiteral("Сравнить журналы"),
                            QStringLiteral("Сравнить эти журналы (%1) рядом?").arg(paths.size())))
        compare_logs(paths, false);
}

void App::compare_logs(const std::vector<std::filesystem::path>& paths, bool beside_shown) {
    if (loading_) return;
    // The progress callback below runs idle work while a file is being read, and this flag makes a
    // second comparison return at once. The rollback restores it on every way out, exceptions
    // included.
    const QScopedValueRollback<bool> loading(loading_, true);
    std::vector<chart::ComparedLog> logs;
    std::vector<ComparedFigures> figures;
    QStringList left_out;
    const std::vector<chart::ColumnPanel> shown = shown_columns();
    // Figures and logs are added together, so the same index means the same item in both, as
    // CompareWindow requires.
    const auto add = [&](QString name, std::shared_ptr<const LogTable> table, std::vector<chart::ColumnPanel> columns) {
        figures.push_back(compared_figures(*table, 0, table->row_count()));
        // logs.size() is read before the item is added: the first gets colour 0, and with ten
        // colours the eleventh gets colour 0 again. A file left out uses up no colour.
        const QString color = color_map_[logs.size() % color_map_.size()].hex;
        logs.push_back({std::move(name), std::move(table), QColor(color), std::move(columns)});
    };
    // The log on screen goes in first because the table gives each item's difference to the first
    // one.
    if (document_ && beside_shown) add(QFileInfo(log_name_).fileName(), document_->table(), shown);
    {
        // The bar lives only in this block, so it is gone before the comparison or a warning is
        // shown.
        const ProgressBarShown bar_shown(*this);
        for (const std::filesystem::path& path : paths) {
            const QString name = file_name_of(path);
            // Each file has its own try, so a failure costs that file alone and the loop goes on.
            try {
                LogTable table = read_for_comparison(path, [this](double percent) {
                    set_progress(percent);
                    process_idle_work();
                });
                if (const auto missing = missing_columns(table); !missing.empty())
                    left_out << name + QStringLiteral(": ") + qt_text(missing_columns_message(missing));
                else if (table.row_count() == 0)
                    left_out << name + QStringLiteral(": ") + qt_text(empty_log_message);
                else {
                    // The columns are read before the next line moves the table away.
                    std::vector<chart::ColumnPanel> columns = columns_of(table, shown);
                    add(name, std::make_shared<const LogTable>(std::move(table)), std::move(columns));
                }
            } catch (const LoadFailure& failure) {
                left_out << name + QStringLiteral(": ") + qt_text(load_failure_text(failure));
            } catch (const std::exception& raised) {
                // Running out of memory gets a plain message of its own; the text of other
                // exceptions is taken as UTF-8.
                left_out << name + QStringLiteral(": ") +
                                (is_out_of_resources(raised) ? QStringLiteral("не хватает памяти")
                                                             : QString::fromUtf8(raised.what()));
            }
        }
    }
    show_comparison(std::move(logs), figures, left_out);
}

void App::compare_cycles(const std::vector<std::size_t>& indexes) {
    if (!document_ || !document_->analysis()) return;
    const LogAnalysis& analysis = *document_->analysis();
    const LogTable& table = *document_->table();
    const QString log = QFileInfo(log_name_).fileName();
    const std::vector<chart::ColumnPanel> shown = shown_columns();
    std::vector<chart::ComparedLog> logs;
    std::vector<ComparedFigures> figures;
    for (const std::size_t index : indexes) {
        // An index past the cycles of the present analysis is skipped without a message.
        if (index >= analysis.cycles.size()) continue;
        const LogCycle& cycle = analysis.cycles[index];
        const LogPhase& discharge = analysis.phases[cycle.discharge_phase];
        // A cycle starts with its first charge phase, or with the discharge itself when no charge
        // belongs to it.
        const std::size_t first =
            cycle.charge_phases.empty() ? discharge.first_row : analysis.phases[cycle.charge_phases.front()].first_row;
        // last_row is part of the phase while end is not: a charge from row 100 and a discharge
        // whose last row is 499 give [100, 500), 400 rows.
        const std::size_t end = discharge.last_row + 1;
        // The figures come from the full table over the same range that is copied below, so table
        // and curves describe the same rows.
        figures.push_back(compared_figures(table, first, end));
        // Titles count cycles from 1, so index 0 is shown as cycle 1. Table and columns are cut by
        // the same first and end, which keeps their rows in step.
        logs.push_back({QStringLiteral("%1 · цикл %2").arg(log).arg(index + 1),
                        std::make_shared<const LogTable>(copy_rows(table, first, end)),
                        QColor(color_map_[logs.size() % color_map_.size()].hex), rows_of(shown, first, end)});
    }
    show_comparison(std::move(logs), figures, {});
}

void App::show_comparison(std::vector<chart::ComparedLog> logs, const std::vector<ComparedFigures>& figures,
                          const QStringList& left_out) {
    // Both ways of comparing end here. With nothing to show, the warning lists the reasons
    // gathered for the files left out, if there are some.
    if (logs.empty()) {
        desktop_.show_warning(root_, QStringLiteral("⚠️"),
                              QStringLiteral("Нечего сравнивать.") +
                                  (left_out.isEmpty() ? QString() : QStringLiteral("\n") + left_out.join('\n')));
        return;
    }
    // The new window follows the main chart in whether charge is shown; without a main chart it is
    // off.
    const bool charge = canvas_widget_ && canvas_widget_->charge_shown();
    try {
        // The earlier comparison is closed before the new one is built, so if building it throws a
        // LoadFailure, the user sees the error and the earlier window is already closed.
        if (compare_window_) compare_window_->close();
        compare_window_ = new CompareWindow(desktop_, last_folder_, std::move(logs), figures, left_out, charge, root_);
    } catch (const LoadFailure& failure) {
        desktop_.show_error(root_, QStringLiteral("❌ Ошибка"), qt_text(load_failure_text(failure)));
        return;
    }
    compare_window_->show();
    compare_window_->raise();
}

CompareWindow* App::compare_window() const noexcept { return compare_window_; }

}  // namespace logview
