#pragma once

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fcntl.h>
#include <string>
#include <time.h>
#include <unistd.h>

#include "log/util/load_failure.h"
#include "log/util/system_reason.h"

namespace logview {

// A file opened for reading, closed on every path out. Opened without
// blocking: a FIFO put in a log's place must not hang the program.
class OpenFile {
public:
    OpenFile() noexcept = default;  // none: for bytes in memory
    explicit OpenFile(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)), error_(fd_ < 0 ? errno : 0) {}
    ~OpenFile() { close(); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    // -1 when the file could not be opened, error() saying why.
    int fd() const noexcept { return fd_; }
    int error() const noexcept { return error_; }
    void close() noexcept {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    int error_ = 0;
};

// Reads up to `size` bytes at `offset` with pread, so that threads read their
// own parts; fewer only at the end of the file. -1 with errno on failure.
inline long long read_at(int fd, char* buffer, std::uint64_t size, std::uint64_t offset) noexcept {
    std::uint64_t filled = 0;
    while (filled < size) {
        const ssize_t got = ::pread(fd, buffer + filled, size - filled, static_cast<off_t>(offset + filled));
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;
        filled += static_cast<std::uint64_t>(got);
    }
    return static_cast<long long>(filled);
}

// The wall clock now, in nanoseconds since 1970, as file times count.
inline std::int64_t wall_clock_ns() noexcept {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// A file system's clock may be coarser than the writes (file times move in
// ticks of milliseconds): a file last changed this close to a read's start
// (or later, by another clock) may change again with the same times.
inline constexpr std::int64_t coarse_clock_ns = 100'000'000;

// Whether a file last changed at `modified_ns` may have changed again,
// unseen by its times, since `began_ns`.
inline bool changed_lately(std::int64_t modified_ns, std::int64_t began_ns) noexcept {
    return modified_ns > began_ns - coarse_clock_ns;
}

// "не удаётся открыть 'path': <the system's reason>" and the same for reading.
inline LoadFailure cannot_open(std::string path, int error) {
    return LoadFailure::naming(FailureKind::open, "не удаётся открыть ", std::move(path), ": " + system_reason(error));
}
inline LoadFailure cannot_read(std::string path, int error) {
    return LoadFailure::naming(FailureKind::read, "не удаётся прочитать ", std::move(path), ": " + system_reason(error));
}

}  // namespace logview
