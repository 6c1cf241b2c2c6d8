/*
 * The file-system watcher and the poll timer both just call look_soon(), which puts off the look
 * until the gap since the last reported growth has passed. look() then compares the file with
 * known_. Growth moves known_ forward; a change of another kind stops the watch before ended is
 * emitted.
 */
#include "log_watch.h"

#include "qt_text.h"

#include <QFile>

#include <algorithm>

namespace logview {

LogWatch::LogWatch(std::filesystem::path path, const FileIdentity& known, QObject* parent, int min_gap_ms)
    : QObject(parent), path_(std::move(path)), known_(known), min_gap_ms_(min_gap_ms) {
    watcher_.addPath(qt_path(path_));
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &LogWatch::look_soon);
    poll_.setInterval(poll_ms);
    connect(&poll_, &QTimer::timeout, this, &LogWatch::look_soon);
    poll_.start();
    gather_.setSingleShot(true);
    connect(&gather_, &QTimer::timeout, this, &LogWatch::look);
}

void LogWatch::stop() {
    active_ = false;
    poll_.stop();
    gather_.stop();
    watcher_.removePaths(watcher_.files());
}

void LogWatch::look_soon() {
    if (!active_ || gather_.isActive()) return;
    // With a gap of 250 ms and growth told 100 ms ago, the look waits 150 ms.
    const qint64 wait = since_told_.isValid() ? std::max<qint64>(0, min_gap_ms_ - since_told_.elapsed()) : 0;
    gather_.start(static_cast<int>(wait));
}

void LogWatch::look() {
    if (!active_) return;
    const FileCheck check = check_file(path_, known_);
    switch (check.change) {
    case FileChange::unchanged:
        return;
    case FileChange::grown:
        known_ = check.now;
        since_told_.start();
        // A writer that replaces the file drops it from the watcher; the poll carries on regardless.
        if (watcher_.files().isEmpty()) watcher_.addPath(qt_path(path_));
        // The receiver may delete this watch while handling the signal, so no member is touched
        // afterwards.
        emit grew(known_);
        return;
    case FileChange::shrunk:
    case FileChange::replaced:
    case FileChange::vanished:
    case FileChange::unreadable:
        stop();
        emit ended(check.change, QString::fromStdString(check.reason));
        return;
    }
}

}  // namespace logview
