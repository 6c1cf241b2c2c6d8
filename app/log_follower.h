#pragma once

#include "log/follow/log_follow.h"

#include <QAction>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QWidget;

namespace logview {
namespace chart {
class ChartToolbar;
}

class LogDocument;
class LogWatch;

// What following works on and tells, as the window hands it over.
struct FollowedView {
    // The log loaded last, which following grows while the chart on screen
    // draws it (LogDocument::charted); null before any load.
    std::function<LogDocument*()> document;
    // The document grew from row `first_changed` on: the summary and the chart show its rows now.
    std::function<void(std::size_t first_changed)> rows_appended;
    // Whether the phases are on screen, and the document's phases analysed again.
    std::function<bool()> phases_shown;
    std::function<void()> reanalyse;
    // The line under the chart, told of the rows and phases now.
    std::function<void()> update_range_line;
    // "Загрузить заново": the log at `path` loaded afresh.
    std::function<void(const std::filesystem::path& path)> reload;
    // How many of the file's rows the log shown was loaded without, when it
    // was loaded without bad rows (following then skips them too); none otherwise.
    std::function<std::optional<std::size_t>()> rows_skipped;
    // Appended rows skipped, by their lines in the file.
    std::function<void(const std::vector<std::uint64_t>& lines)> skipped_while_following;
};

// The window's side of following a log a logger still writes: the toggle
// "Следить за файлом" (key F over the chart), a LogWatch while it is on, the
// new rows read in pieces and shown at most view_gap_ms apart (statistics,
// chart, smoothing, range line; the phases at most phases_gap_ms apart while
// their window is open), and the notice under the chart when following stops
// by itself.
class LogFollower final : public QObject {
    Q_OBJECT
public:
    static constexpr int view_gap_ms = 250;
    static constexpr int phases_gap_ms = 5000;

    // The notice is made hidden in `notice_parent`, where the window lays it out.
    LogFollower(FollowedView view, QWidget& notice_parent, QObject* parent = nullptr);
    ~LogFollower() override;

    // A log was loaded from `path` and its chart shown with `toolbar`: the toggle goes there, off.
    void attach(chart::ChartToolbar& toolbar, const std::filesystem::path& path);
    // The toggle could not be set up for the log loaded from `path`: the notice
    // under the chart says why, with "Загрузить заново".
    void show_unavailable(const std::filesystem::path& path, const QString& why);
    // Stops following at once, without a notice (another load, the toggle turned off).
    void stop();

    bool following() const noexcept { return follow_ != nullptr; }
    QAction* follow_action() const noexcept { return action_.data(); }
    // Under the chart: why following stopped, and "Загрузить заново".
    QWidget* notice() const noexcept { return notice_; }
    QLabel* notice_label() const noexcept { return notice_label_; }
    QPushButton* btn_reload() const noexcept { return btn_reload_; }

    // The phases of the rows appended so far, now: for a phases window being opened.
    void refresh_phases();

    // Reads what was appended, piece after piece until the end, and shows it
    // now: what the watch and its timers do, for tests and the bench.
    void look_now();

private:
    void set_following(bool on);
    void start();
    void pump();
    void show_soon();
    void show_pending();
    void end(const QString& why);

    const FollowedView view_;
    QPointer<QAction> action_;  // in the chart's toolbar, which owns it and goes with the chart
    QWidget* notice_ = nullptr;
    QLabel* notice_label_ = nullptr;
    QPushButton* btn_reload_ = nullptr;
    std::filesystem::path path_;

    std::unique_ptr<LogFollow> follow_;
    LogWatch* watch_ = nullptr;
    std::vector<FollowStep> pending_;  // read, not yet in the table
    QTimer piece_timer_;               // the next piece of a large append, after the event loop has run
    QTimer show_timer_;
    QElapsedTimer since_shown_;
    QElapsedTimer since_phases_;
    bool phases_stale_ = false;
};

}  // namespace logview
