#pragma once

#include <QObject>

#include <filesystem>
#include <functional>
#include <optional>

class QMimeData;

namespace logview {

// The one local file a drag carries, or none: several files, a folder,
// text or anything else is not a log to open.
std::optional<std::filesystem::path> single_dropped_file(const QMimeData& data);

// Watches a window for drags: takes a drag of one local file and hands its
// path to `open` on the drop; every other drag is refused.
class FileDrop final : public QObject {
public:
    FileDrop(QWidget& window, std::function<void(const std::filesystem::path&)> open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(const std::filesystem::path&)> open_;
};

}  // namespace logview
