/*
 * Lets the user open a file by dropping it on a window, by filtering that window's events and
 * handing the path to a callback. The same check runs while the drag hovers and again on the drop,
 * so both give the same answer for the same data.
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

std::optional<std::filesystem::path> single_dropped_file(const QMimeData& data) {
    if (!data.hasUrls()) return std::nullopt;
    const QList<QUrl> urls = data.urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
    const QString file = urls.front().toLocalFile();
    // A path that does not exist is not a folder either, so it passes; whoever opens it must
    // handle that.
    if (QFileInfo(file).isDir()) return std::nullopt;
    // The file system's own encoding of the name, as the file dialog gives it.
    return std::filesystem::path(QFile::encodeName(file).toStdString());
}

// The window becomes the parent and deletes the filter, so connect_events need not keep the
// pointer.
FileDrop::FileDrop(QWidget& window, std::function<void(const std::filesystem::path&)> open)
    : QObject(&window), open_(std::move(open)) {
    window.setAcceptDrops(true);
    window.installEventFilter(this);
}

bool FileDrop::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (single_dropped_file(*drag->mimeData()))
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const auto file = single_dropped_file(*drop->mimeData());
        if (!file) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        open_(*file);
        return true;
    }
    default:
        return false;
    }
}

}  // namespace logview
