#pragma once

#include "log/read/row_lines.h"
#include "log/table/log_table.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>

namespace logview {

// A log named on the command line, read on a thread of its own from the
// program's start while the window is put together; the window's load of
// the same file takes it instead of reading the file again. A log of another
// tester (read through a column plan, which may ask) is left to the load.
class ReadAhead {
public:
    // Starts reading `path`.
    explicit ReadAhead(std::filesystem::path path);
    ~ReadAhead();  // waits for the read
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }
    // Waits for the read to end.
    void wait() const;
    // The table read and where its rows lie, once the read ends, telling
    // `progress` how far it is now and then while it waits; none when the log
    // is left to the load (or no thread could read it). Throws what the read
    // threw. Once only.
    std::optional<LogTable> take(RowPlaces& places, const std::function<void(double percent)>& progress);

private:
    struct Read {
        std::optional<LogTable> table;
        RowPlaces places;
    };

    std::filesystem::path path_;
    std::atomic<double> percent_ = 0.0;  // how far the read is, written by its thread
    std::future<Read> read_;
};

}  // namespace logview
