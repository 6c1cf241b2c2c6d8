/*
 * Reads rows appended to a log file and adds them to the document on screen. Growth told by the
 * watch, or the zero-delay piece_timer_, runs pump, which puts a step into pending_; show_pending
 * later hands the gathered steps to the document and tells the view, so reading and showing are
 * paced apart. A non-null follow_ means following is on, and pump can end it, so code that goes on
 * after pump tests it again. stop drops whatever is pending, so rows worth keeping must be shown
 * before it.
 */
#include "log_follower.h"

#include "chart/chart_types.h"
#include "chart/tool_icons.h"
#include "log/util/load_failure.h"
#include "log_document.h"
#include "log_watch.h"
#include "qt_text.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <utility>

namespace logview {
LogFollower::LogFollower(FollowedView view, QWidget& notice_parent, QObject* parent)
    : QObject(parent), view_(std::move(view)) {
    notice_ = new QWidget(&notice_parent);
    notice_->setObjectName("follow_notice");
    auto* row = new QHBoxLayout(notice_);
    notice_label_ = new QLabel(notice_);
    notice_label_->setTextFormat(Qt::PlainText);
    notice_label_->setWordWrap(true);
    btn_reload_ = new QPushButton(QStringLiteral("Загрузить заново"), notice_);
    row->addWidget(notice_label_, 1);
    row->addWidget(btn_reload_, 0);
    notice_->hide();
    connect(btn_reload_, &QPushButton::clicked, this, [this] {
        if (!path_.empty()) view_.reload(path_);
    });

    piece_timer_.setSingleShot(true);
    connect(&piece_timer_, &QTimer::timeout, this, &LogFollower::pump);
    show_timer_.setSingleShot(true);
    connect(&show_timer_, &QTimer::timeout, this, &LogFollower::show_pending);
}

LogFollower::~LogFollower() { stop(); }

void LogFollower::attach(chart::ChartToolbar& toolbar, const std::filesystem::path& path) {
    // Runs while action_ still points at the previous toggle, so that one is unchecked before the
    // new one takes its place.
    stop();
    notice_->hide();
    path_ = path;
    action_ = toolbar.add_tool({.text = QStringLiteral("Следить за файлом"),
                                .tooltip = QStringLiteral("Показывать строки, которые дописываются в файл (F)"),
                                .keys = {Qt::Key_F},
                                .checkable = true,
                                .icon = chart::tool_icon(chart::ToolIcon::follow)});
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
        // Rows written up to the click are read and shown first, because stop would discard them.
        look_now();
        stop();
        refresh_phases();
        view_.update_range_line();
    }
}

void LogFollower::start() {
    notice_->hide();
    LogDocument* document = view_.document();
    if (!document) return;  // the toggle is on a chart's toolbar: some log was loaded
    // After a load that failed the chart still shows the log before, which is not the one remembered.
    if (!document->charted()) {
        end(QStringLiteral("на графике прежний журнал, а загружен другой; загрузите журнал заново"));
        return;
    }
    try {
        const std::optional<std::size_t> skipped = view_.rows_skipped ? view_.rows_skipped() : std::nullopt;
        follow_ = std::make_unique<LogFollow>(path_, *document->table(), skipped.value_or(0));
        // A count of 0 differs from none: 0 still turns skipping on, as at the load, while none
        // leaves it off.
        follow_->set_skip_bad_rows(skipped.has_value());
        document->start_growing();
    } catch (const LoadFailure& failure) {
        end(qt_text(failure.message()));
        return;
    }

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
        // Unchecking from code must not come back through toggled as if the user had clicked.
        const QSignalBlocker quiet(action_);
        action_->setChecked(false);
    }
}

void LogFollower::pump() {
    if (!follow_) return;
    FollowStep step = follow_->step();
    if (!step.skipped_lines.empty() && view_.skipped_while_following) view_.skipped_while_following(step.skipped_lines);
    // Both values are taken out before the step may be moved into pending_.
    const std::optional<FollowStop> stopped = step.stop;
    const bool more = step.more;
    if (step.rows) pending_.push_back(std::move(step));
    if (stopped) {
        // Rows read before the stop reach the chart here; end would clear them.
        show_pending();
        end(qt_text(stopped->message));
        return;
    }
    if (more) piece_timer_.start(0);
    show_soon();
}

void LogFollower::look_now() {
    if (!follow_) return;
    // pump leaves piece_timer_ running when more is left to read, so the timer serves as the
    // loop's condition. It is stopped on each pass and pump called directly, without a return to
    // the event loop.
    do {
        piece_timer_.stop();
        pump();
    } while (follow_ && piece_timer_.isActive());
    show_pending();
}

void LogFollower::show_soon() {
    if (pending_.empty() || show_timer_.isActive()) return;
    // With view_gap_ms at 250, a display 100 ms ago leaves 150 ms to wait; one 400 ms ago gives
    // -150, raised to 0. Before the first display the full gap counts as waited, so the rows come
    // at once.
    const qint64 waited = since_shown_.isValid() ? since_shown_.elapsed() : view_gap_ms;
    show_timer_.start(static_cast<int>(std::max<qint64>(0, view_gap_ms - waited)));
}

void LogFollower::show_pending() {
    show_timer_.stop();
    LogDocument* document = view_.document();
    if (pending_.empty() || !document) return;
    since_shown_.start();
    const std::size_t first_changed = document->append(pending_);
    pending_.clear();
    view_.rows_appended(first_changed);
    phases_stale_ = true;
    if (view_.phases_shown() && since_phases_.elapsed() >= phases_gap_ms)
        refresh_phases();
    view_.update_range_line();
}

// Returns early when no rows came since the last analysis. Restarting since_phases_ makes an
// explicit call count towards phases_gap_ms too, so the next append does not analyse again
// straight away.
void LogFollower::refresh_phases() {
    if (!phases_stale_ || !view_.document()) return;
    phases_stale_ = false;
    since_phases_.start();
    view_.reanalyse();
}

// Serves a failed start as well: stop then takes back the check mark the user has just set.
void LogFollower::end(const QString& why) {
    stop();
    refresh_phases();
    view_.update_range_line();
    notice_label_->setText(QStringLiteral("Слежение за файлом остановлено: ") + why);
    notice_->show();
}

}  // namespace logview
