#include "log_follower.h"

#include "app/app.h"
#include "log/text/analysis_report.h"
#include "log/util/load_failure.h"
#include "log/table/row_values.h"
#include "log_watch.h"
#include "phases_window.h"
#include "qt_text.h"

#include <QAction>
#include <QBoxLayout>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>

#include <algorithm>

namespace logview {
LogFollower::LogFollower(App& app) : QObject(app.root()), app_(app) {
    notice_ = new QWidget(app.plot_frame());
    notice_->setObjectName("follow_notice");
    auto* row = new QHBoxLayout(notice_);
    notice_label_ = new QLabel(notice_);
    notice_label_->setTextFormat(Qt::PlainText);
    notice_label_->setWordWrap(true);
    btn_reload_ = new QPushButton(QStringLiteral("Загрузить заново"), notice_);
    row->addWidget(notice_label_, 1);
    row->addWidget(btn_reload_, 0);
    notice_->hide();
    // Between the chart's box and the lines under it.
    static_cast<QBoxLayout*>(app.plot_frame()->layout())->insertWidget(1, notice_);
    connect(btn_reload_, &QPushButton::clicked, this, [this] {
        if (!path_.empty()) app_.load_log(path_);
    });

    piece_timer_.setSingleShot(true);
    connect(&piece_timer_, &QTimer::timeout, this, &LogFollower::pump);
    show_timer_.setSingleShot(true);
    connect(&show_timer_, &QTimer::timeout, this, &LogFollower::show_pending);
    // F over the chart is one of the chart toolbar's keys, which toggles this action.
}

LogFollower::~LogFollower() { stop(); }

void LogFollower::attach(QToolBar& toolbar, const std::filesystem::path& path) {
    stop();
    notice_->hide();
    path_ = path;
    action_ = new QAction(QStringLiteral("Следить за файлом"), &toolbar);
    // Among the tools, before the space that ends them.
    toolbar.insertAction(toolbar.findChild<QAction*>(QStringLiteral("tools_end")), action_);
    action_->setObjectName("follow_action");
    action_->setCheckable(true);
    action_->setToolTip(QStringLiteral("Показывать строки, которые дописываются в файл (F)"));
    action_->setShortcut(QKeySequence(Qt::Key_F));
    action_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    if (app_.canvas_widget()) app_.canvas_widget()->addAction(action_);
    connect(action_, &QAction::toggled, this, &LogFollower::set_following);
}

void LogFollower::show_unavailable(const std::filesystem::path& path, const QString& why) {
    stop();
    path_ = path;
    notice_label_->setText(QStringLiteral("Слежение за файлом недоступно: ") + why);
    notice_->show();
}

void LogFollower::set_following(bool on) {
    if (on && !follow_)
        start();
    else if (!on && follow_) {
        look_now();
        stop();
        refresh_phases();
        app_.update_range_line();
    }
}

void LogFollower::start() {
    notice_->hide();
    if (!app_.last_df_ || !app_.canvas_widget_) return;
    // After a load that failed the chart still shows the log before, which is not the one remembered.
    if (app_.canvas_widget_->table() != app_.last_df_) {
        end(QStringLiteral("на графике прежний журнал, а загружен другой; загрузите журнал заново"));
        return;
    }
    try {
        follow_ = std::make_unique<LogFollow>(path_, *app_.last_df_);
        // None after a chart phase that failed: found here, as a restyle would.
        if (!app_.positions_) app_.positions_ = chart::time_positions_of(*app_.last_df_);
    } catch (const LoadFailure& failure) {
        end(qt_text(failure.message()));
        return;
    }
    // The positions the chart draws grow in place, not copied: made mutable
    // (time_positions_of, compute_time_positions), they are only shared as const.
    positions_ = std::const_pointer_cast<TimePositions>(app_.positions_);
    largest_seconds_ = positions_->labels->largest_hms_seconds();
    summary_ = {};
    summary_.add_rows(*app_.last_df_, 0, app_.last_df_->row_count());

    watch_ = new LogWatch(path_, follow_->known(), this);
    connect(watch_, &LogWatch::grew, this, &LogFollower::pump);
    connect(watch_, &LogWatch::ended, this, [this](FileChange, const QString& reason) {
        pump();  // says why in its own words, after reading what came before the change
        if (follow_) end(reason.isEmpty() ? QStringLiteral("файл изменился не дописыванием") : reason);
    });
    since_phases_.start();
    pump();  // what was written since the load
}

void LogFollower::stop() {
    piece_timer_.stop();
    show_timer_.stop();
    pending_.clear();
    delete watch_;
    watch_ = nullptr;
    follow_.reset();
    if (action_) {
        const QSignalBlocker quiet(action_);
        action_->setChecked(false);
    }
}

void LogFollower::pump() {
    if (!follow_) return;
    FollowStep step = follow_->step();
    const std::optional<FollowStop> stopped = step.stop;
    const bool more = step.more;
    if (step.rows) pending_.push_back(std::move(step));
    if (stopped) {
        show_pending();
        end(qt_text(stopped->message));
        return;
    }
    if (more) piece_timer_.start(0);
    show_soon();
}

void LogFollower::look_now() {
    if (!follow_) return;
    do {
        piece_timer_.stop();
        pump();
    } while (follow_ && piece_timer_.isActive());
    show_pending();
}

void LogFollower::show_soon() {
    if (pending_.empty() || show_timer_.isActive()) return;
    const qint64 waited = since_shown_.isValid() ? since_shown_.elapsed() : view_gap_ms;
    show_timer_.start(static_cast<int>(std::max<qint64>(0, view_gap_ms - waited)));
}

void LogFollower::show_pending() {
    show_timer_.stop();
    if (pending_.empty() || !app_.last_df_) return;
    since_shown_.start();
    LogTable& table = *app_.last_df_;
    std::size_t first_changed = table.row_count();
    for (const FollowStep& step : pending_) {
        first_changed = std::min(first_changed, step.first_row);
        table.replace_tail(step.first_row, *step.rows);
    }
    pending_.clear();

    const TextColumn& elapsed = *table.text(columns::elapsed_hms);
    TimeLabels& labels = *std::const_pointer_cast<TimeLabels>(positions_->labels);
    if (!extend_time_positions(*positions_, labels, elapsed, first_changed, largest_seconds_)) {
        // A label the forward rule cannot place (text, or a new one below the
        // largest), or a row read again: all positions afresh (rare).
        *positions_ = compute_time_positions(elapsed);
        largest_seconds_ = positions_->labels->largest_hms_seconds();
    }

    if (first_changed < summary_.rows()) summary_ = {};  // a row read again: its sums cannot be taken back
    summary_.add_rows(table, summary_.rows(), table.row_count());
    app_.label_stats_->setText(QString::fromStdString(join_lines(format_statistics(summary_.result().statistics))));
    if (app_.canvas_widget_) app_.canvas_widget_->append_rows(app_.last_df_, app_.shown_series(), first_changed);
    phases_stale_ = true;
    if (app_.phases_window_ && app_.phases_window_->isVisible() && since_phases_.elapsed() >= phases_gap_ms)
        refresh_phases();
    app_.update_range_line();
}

void LogFollower::refresh_phases() {
    if (!phases_stale_ || !app_.last_df_) return;
    phases_stale_ = false;
    since_phases_.start();
    app_.analysis_ = analyse_log(*app_.last_df_);
    app_.quality_warning_ = qt_text(quality_warning(app_.analysis_->quality));
    if (app_.phases_window_) app_.phases_window_->show_analysis(*app_.analysis_, QFileInfo(app_.log_name_).fileName());
}

void LogFollower::end(const QString& why) {
    stop();
    refresh_phases();
    app_.update_range_line();
    notice_label_->setText(QStringLiteral("Слежение за файлом остановлено: ") + why);
    notice_->show();
}

}  // namespace logview
