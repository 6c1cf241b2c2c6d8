#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "log/read/row_lines.h"
#include "log/util/load_failure.h"
#include "util/file_access.h"

namespace logview {

// A buffer that grows on request and is never filled with zeros first. It
// grows by an eighth more than asked: chunks differ by a few bytes, and a
// buffer made again for each longer one was fresh memory to fault in each time.
class ReadBuffer {
public:
    char* reserve(std::size_t size) {
        if (size > capacity_) {
            capacity_ = size + size / 8;
            data_.reset(new char[capacity_]);
        }
        return data_.get();
    }

private:
    std::unique_ptr<char[]> data_;
    std::size_t capacity_ = 0;
};

// Which file a source reads (its device and inode; zeros for bytes in
// memory) and how long it is now.
struct FileState {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;

    bool same_file(const FileState& other) const noexcept { return device == other.device && inode == other.inode; }
};

// The mark of a file from what stat() or fstat() tells of it.
inline FileMark mark_of(const struct stat& status) noexcept {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
            status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0,
            static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec,
            static_cast<std::int64_t>(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec};
}

// Where a log's bytes come from: a regular file, read with pread() so that
// several threads read their own parts and a file that shrinks while it is
// read just ends early, or bytes in memory. Failures throw LoadFailure naming
// the path and the system's reason.
class LogSource {
public:
    // Opens without blocking (a FIFO without a writer would block open()) and
    // refuses anything but a regular file: a device or a FIFO never ends.
    explicit LogSource(const std::filesystem::path& path);
    LogSource(std::string_view bytes, std::string name);
    ~LogSource();
    LogSource(const LogSource&) = delete;
    LogSource& operator=(const LogSource&) = delete;

    // Up to `size` bytes at `offset`, fewer only at the end (none past it):
    // a view of the memory, or of `buffer` filled from the file.
    std::string_view view(std::uint64_t offset, std::size_t size, ReadBuffer& buffer) const;
    // Copies up to `size` bytes at `offset` to `out`; how many there were.
    std::size_t read(std::uint64_t offset, char* out, std::size_t size) const;
    // The size now: a file may have grown or shrunk since it was opened.
    std::uint64_t size_now() const;
    // The file's identity and size now.
    FileState state_now() const;
    // The open file's identity, size and last change now (of bytes in memory, their size alone).
    FileMark mark_now() const;
    // The file as messages name it (LoadFailure quotes it).
    const std::string& name() const noexcept { return name_; }
    // False for bytes in memory, which cannot change while they are read.
    bool from_file() const noexcept { return file_.fd() >= 0; }

private:
    OpenFile file_;
    std::string_view memory_;
    std::string name_;
};

}  // namespace logview
