/*
 * Turns drags over a window into calls that open files. The event filter asks dropped_files on
 * each enter and move whether to accept, and asks again on the drop, whose paths then go to one of
 * the two callbacks.
 */
#include "file_drop.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace logview {

std::vector<std::filesystem::path> dropped_files(const QMimeData& data) {
    if (!data.hasUrls()) return {};
    std::vector<std::filesystem::path> files;
    for (const QUrl& url : data.urls()) {
        // One folder or non-local URL empties the whole result: two logs and a folder give no
        // files, not two.
        if (!url.isLocalFile() || QFileInfo(url.toLocalFile()).isDir()) return {};
        // The file system's own encoding of the name, as the file dialog gives it.
        files.emplace_back(QFile::encodeName(url.toLocalFile()).toStdString());
    }
    return files;
}

// The window becomes the parent, so Qt deletes this filter with it.
FileDrop::FileDrop(QWidget& window, std::function<void(const std::filesystem::path&)> open,
                   std::function<void(const std::vector<std::filesystem::path>&)> open_several)
    : QObject(&window), open_(std::move(open)), open_several_(std::move(open_several)) {
    window.setAcceptDrops(true);
    window.installEventFilter(this);
}

bool FileDrop::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so this cast holds for both event types.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!dropped_files(*drag->mimeData()).empty())
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const std::vector<std::filesystem::path> files = dropped_files(*drop->mimeData());
        if (files.empty()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        // The callback runs inside the drop event, which ends only when it returns.
        if (files.size() == 1)
            open_(files.front());
        else
            open_several_(files);
        return true;
    }
    default:
        // False passes other events on to the window; the true above keeps drags from its own
        // handlers.
        return false;
    }
}

}  // namespace logview
