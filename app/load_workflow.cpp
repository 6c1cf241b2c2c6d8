// The load button's workflow: file dialog, reading with progress, checks,
// then the summary and chart phases; every failure up to the chart shown ends
// in one error box.
#include "app/app.h"

#include "app/desktop.h"
#include "log/read/load_checks.h"
#include "log/util/allocator_arenas.h"
#include "log/util/load_failure.h"
#include "log/read/log_reader.h"
#include "log/stats/log_statistics.h"
#include "log/util/resource_failure.h"
#include "log/util/shared_tasks.h"
#include "log_document.h"
#include "columns_menu.h"
#include "log_follower.h"
#include "progress_bar_shown.h"
#include "qt_text.h"

#include <QBoxLayout>
#include <QFile>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QWidget>

#include <new>
#include <stdexcept>
#include <vector>

namespace logview {
namespace {

const QString error_title = QStringLiteral("❌ Ошибка");

// The folder a file is in, for the next dialog to start there.
QString folder_of(const std::filesystem::path& file) {
    return QFileInfo(qt_path(file)).absolutePath();
}


// Holds the window's layouts while a load shows its widgets one after
// another (the chart, its toolbar, the caption, the lines under the chart),
// each of which laid the frames around it out again; they are laid out once
// at the end, the window's first. Not those in `changing`, whose widgets the
// load deletes: a layout held keeps its items of deleted widgets.
class LayoutHeld {
public:
    LayoutHeld(QWidget& window, const QWidget& changing) : window_(window) {
        for (QLayout* layout : window.findChildren<QLayout*>()) {
            const QWidget* owner = layout->parentWidget();
            if (!owner || owner->window() != &window || owner == &changing || changing.isAncestorOf(owner)) continue;
            layout->setEnabled(false);
            layouts_.emplace_back(layout);
        }
    }
    ~LayoutHeld() {
        for (const QPointer<QLayout>& layout : layouts_)
            if (layout) layout->setEnabled(true);
        if (QLayout* top = window_.layout()) top->activate();
        for (const QPointer<QLayout>& layout : layouts_)  // a widget's before those of the widgets in it
            if (layout) layout->activate();
    }
    LayoutHeld(const LayoutHeld&) = delete;
    LayoutHeld& operator=(const LayoutHeld&) = delete;

private:
    QWidget& window_;
    std::vector<QPointer<QLayout>> layouts_;
};

}  // namespace

void App::load_and_plot() {
    const auto path = desktop_.ask_open_file(root_, QStringLiteral("Выберите CSV-файл лога"),
                                              {{QStringLiteral("CSV files"), QStringLiteral("*.csv")},
                                               {QStringLiteral("All files"), QStringLiteral("*.*")}},
                                              last_folder_);
    if (!path) return;
    load_log(*path);
}

void App::load_log(const std::filesystem::path& path) {
    // Loads never overlap: a file dropped while one runs is not taken.
    if (loading_) return;
    if (load_once(path, false)) load_once(path, true);
}

bool App::load_once(const std::filesystem::path& path, bool skip_bad_rows) {
    const QScopedValueRollback<bool> loading(loading_, true);
    follower_->stop();
    last_folder_ = folder_of(path);
    // Goes when the function returns, after any box below: the bar stays up while a box is open.
    const ProgressBarShown shown(*this);
    bool chart_shown = false;
    std::optional<LoadFailure> failure;
    try {
        chart_shown = load_in_failure_scope(path, skip_bad_rows);
    } catch (const LoadFailure& raised) {
        failure = raised;
    } catch (const std::exception& raised) {
        // Memory, or a thread, refused while summarising or drawing: the log is too big, not a fault.
        if (is_out_of_resources(raised))
            failure = LoadFailure::naming(FailureKind::memory, "не хватает памяти, чтобы загрузить ", path.string(), "");
        else
            failure = LoadFailure::naming(FailureKind::internal, "сбой при загрузке ", path.string(),
                                          std::string(": ") + raised.what());
    } catch (...) {
        failure = LoadFailure::naming(FailureKind::internal, "неизвестный сбой при загрузке ", path.string(), "");
    }
    // What the log before (or a read that failed) took is free now: back to the system with it.
    return_free_memory();
    // A row's own fault may be skipped: the box offers the load again without such rows.
    bool again = false;
    if (failure && failure->one_row() && !skip_bad_rows)
        again = desktop_.show_error_offering(root_, error_title, qt_text(load_failure_text(*failure)),
                                             QStringLiteral("Загрузить без плохих строк"));
    else if (failure)
        desktop_.show_error(root_, error_title, qt_text(load_failure_text(*failure)));
    // A load that has shown its chart has succeeded: what follows reports its own failures in its own place.
    if (chart_shown) {
        const LayoutHeld held(*root_, *canvas_container_);
        analyse_shown_log();
        const chart::ChartColors colors = selected_colors();
        columns_menu_->attach(*toolbar_, *canvas_widget_, *document_, {colors.current, colors.temperature});
        set_up_following(path);
        show_plan_use();
    }
    return again;
}

bool App::load_in_failure_scope(const std::filesystem::path& path, bool skip_bad_rows) {
    RowPlaces places;
    SkipBadRows skipped;
    std::optional<LogTable> read = read_for_window(path, places, skip_bad_rows ? &skipped : nullptr);
    if (!read) return false;  // the column plan's dialog was cancelled: the missing-columns box is shown
    LogTable table = std::move(*read);

    // Expected conditions, not failures: their own boxes, nothing else changes.
    if (const auto missing = missing_columns(table); !missing.empty()) {
        desktop_.show_error(root_, error_title, qt_text(missing_columns_message(missing)));
        return false;
    }
    if (table.row_count() == 0) {
        desktop_.show_warning(root_, QStringLiteral("⚠️"), qt_text(empty_log_message));
        return false;
    }

    const LayoutHeld held(*root_, *canvas_container_);
    set_ma_type(SmoothingMode::Off);
    // The chart on screen shares its own table: it stays whole whatever becomes of this load.
    document_ = std::make_unique<LogDocument>(std::move(table), std::move(places));
    skip_bad_rows_ = skip_bad_rows;
    skipped_lines_.clear();
    for (const SkippedRow& row : skipped.skipped) skipped_lines_.push_back(row.line);
    log_name_ = qt_path(path);
    run_hook(ViewStep::summary);
    // The summary and, at once, the rows' time positions, which every drawing of the log reads.
    const LogTable& rows = *document_->table();
    QString summary;
    std::optional<EnergyStatistics> energy;
    run_both(
        true,
        [&] {
            summary = statistics_summary(rows);
            energy = compute_energy(rows, 0, rows.row_count());
        },
        [&] { document_->find_positions(); });
    // Its phases are found on a core of their own while the chart is built and shown.
    document_->start_analysis();
    label_stats_->setText(summary);
    show_energy(energy);
    run_hook(ViewStep::build_chart);
    install_chart(chart::build_chart(document_->table(), shown_series(), selected_colors()));
    document_->set_charted();
    update_caption();
    return true;
}

void App::set_up_following(const std::filesystem::path& path) {
    try {
        run_hook(ViewStep::follow_setup);
        follower_->attach(*toolbar_, path);
    } catch (const std::exception& raised) {
        follower_->show_unavailable(path, QString::fromUtf8(raised.what()));
    } catch (...) {
        follower_->show_unavailable(path, QStringLiteral("неизвестный сбой"));
    }
}

chart::SaveDialogs App::save_dialogs() {
    return {
        .choose_path =
            [this](QWidget* parent) {
                const auto path = desktop_.ask_save_file(
                    parent, QStringLiteral("Сохранить график"),
                    {{QStringLiteral("Изображение PNG"), QStringLiteral("*.png")},
                     {QStringLiteral("Документ PDF"), QStringLiteral("*.pdf")},
                     {QStringLiteral("Векторный рисунок SVG"), QStringLiteral("*.svg")}},
                    last_folder_, QFileInfo(log_name_).completeBaseName() + QStringLiteral(".png"));
                if (!path) return QString();
                last_folder_ = folder_of(*path);
                return qt_path(*path);
            },
        .report_failure =
            [this](QWidget* parent, const QString& message) {
                desktop_.show_error(parent, QStringLiteral("❌ Ошибка"), message);
            },
    };
}

void App::install_chart(std::unique_ptr<chart::LogChart> figure) {
    // The old chart goes first, canvas then toolbar, so that a failure below
    // leaves an empty chart area rather than a canvas with a stale toolbar.
    delete canvas_widget_;
    canvas_widget_ = nullptr;
    delete toolbar_;
    toolbar_ = nullptr;
    if (!figure) throw LoadFailure(FailureKind::chart, "у графика нет холста");

    auto* layout = static_cast<QBoxLayout*>(canvas_container_->layout());
    figure->setParent(canvas_container_);
    layout->addWidget(figure.get(), 1);
    figure->show();
    run_hook(ViewStep::make_toolbar);
    std::unique_ptr<chart::ChartToolbar> tools = figure->make_toolbar(save_dialogs());
    if (!tools) throw LoadFailure(FailureKind::chart, "у графика нет панели навигации");
    tools->setParent(canvas_container_);
    layout->addWidget(tools.get(), 0);
    tools->show();

    figure->set_document_name(QFileInfo(log_name_).fileName());
    readout_line_->clear();
    readout_line_->show();
    QObject::connect(figure.get(), &chart::LogChart::readout_changed, readout_line_, &QLabel::setText);
    QObject::connect(figure.get(), &chart::LogChart::stretch_changed, stretch_line_, [this] { update_stretch_line(); });
    // Its duration is the axis's.
    QObject::connect(figure.get(), &chart::LogChart::time_axis_changed, stretch_line_, [this] { update_stretch_line(); });
    stretch_line_->hide();  // a new chart has no markers
    canvas_widget_ = figure.release();
    toolbar_ = tools.release();
}

}  // namespace logview
