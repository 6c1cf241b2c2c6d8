#pragma once

#include "log/follow/followed_file.h"

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <filesystem>

namespace logview {

// Watches a log that a logger is still writing: a file-system watcher where it
// works, and a look once a second always, since watchers miss growth on
// network file systems and while some writers keep the file open. The file is
// opened only for a moment at each look, so writers can rotate or rename it.
// Growth is told at most every `min_gap` (what arrives in between is told
// together); any other change ends the watch.
class LogWatch final : public QObject {
    Q_OBJECT
public:
    static constexpr int poll_ms = 1000;
    static constexpr int default_min_gap_ms = 250;

    LogWatch(std::filesystem::path path, const FileIdentity& known, QObject* parent = nullptr,
             int min_gap_ms = default_min_gap_ms);

    const std::filesystem::path& path() const noexcept { return path_; }
    // What the last look found.
    const FileIdentity& known() const noexcept { return known_; }
    bool active() const noexcept { return active_; }
    // Stops watching at once; nothing is told after it.
    void stop();

signals:
    // The file is longer than before; `now` is how it is at this look.
    void grew(const logview::FileIdentity& now);
    // The file shrank, was replaced, is gone or cannot be read: the watch has ended.
    void ended(logview::FileChange change, const QString& reason);

private:
    void look_soon();
    void look();

    std::filesystem::path path_;
    FileIdentity known_;
    QFileSystemWatcher watcher_;
    QTimer poll_;
    QTimer gather_;           // a look waits here until min_gap has passed since the last one told
    QElapsedTimer since_told_;
    int min_gap_ms_;
    bool active_ = true;
};

}  // namespace logview
