#pragma once

#include <QObject>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

class QMimeData;

namespace logview {

// The local files a drag carries, or none: a drag holding a folder, text or
// anything but local files is no log to open.
std::vector<std::filesystem::path> dropped_files(const QMimeData& data);

// Watches a window for drags: takes a drag of local files and hands the path
// of one to `open`, the paths of several to `open_several`, on the drop;
// every other drag is refused.
class FileDrop final : public QObject {
public:
    FileDrop(QWidget& window, std::function<void(const std::filesystem::path&)> open,
             std::function<void(const std::vector<std::filesystem::path>&)> open_several);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(const std::filesystem::path&)> open_;
    std::function<void(const std::vector<std::filesystem::path>&)> open_several_;
};

}  // namespace logview
