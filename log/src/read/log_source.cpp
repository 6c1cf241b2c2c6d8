/*
 * Serves byte ranges of a log through one set of calls, each choosing its branch by the
 * descriptor: negative means bytes in memory. For files view() fills the caller's buffer through
 * read(), and size_now() and state_now() are cut down from mark_now(). No read position is kept,
 * so callers pass their own offsets.
 */
#include "read/log_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#include "log/util/system_reason.h"

namespace logview {

LogSource::LogSource(const std::filesystem::path& path) : file_(path), name_(path.string()) {
    if (file_.fd() < 0) throw cannot_open(name_, file_.error());
    struct stat status {};
    if (::fstat(file_.fd(), &status) != 0) throw cannot_open(name_, errno);
    if (S_ISDIR(status.st_mode))
        throw LoadFailure::naming(FailureKind::open, {}, name_, " — это папка, а не файл журнала");
    if (!S_ISREG(status.st_mode))
        throw LoadFailure::naming(FailureKind::open, {}, name_,
                                  " — не обычный файл (устройство, канал или сокет), а журнал читается только из файла");
    // Reading the flags first lets F_SETFL clear O_NONBLOCK alone and keep the others.
    if (const int flags = ::fcntl(file_.fd(), F_GETFL);
        flags < 0 || ::fcntl(file_.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw cannot_open(name_, errno);
}

// The bytes are not copied, so they must outlive this source and the views it returns.
LogSource::LogSource(std::string_view bytes, std::string name) : memory_(bytes), name_(std::move(name)) {}

LogSource::~LogSource() = default;

std::string_view LogSource::view(std::uint64_t offset, std::size_t size, ReadBuffer& buffer) const {
    if (file_.fd() < 0) {
        // substr() throws when the offset exceeds the size, hence this test; with 10 bytes, offset
        // 6 and size 8 give 4 bytes.
        if (offset >= memory_.size()) return {};
        return memory_.substr(static_cast<std::size_t>(offset), size);
    }
    // The returned view lasts only until `buffer` is refilled, regrown or destroyed.
    char* out = buffer.reserve(size);
    return std::string_view(out, read(offset, out, size));
}

std::size_t LogSource::read(std::uint64_t offset, char* out, std::size_t size) const {
    if (file_.fd() < 0) {
        const std::string_view part = offset < memory_.size() ? memory_.substr(static_cast<std::size_t>(offset), size)
                                                              : std::string_view();
        std::copy(part.begin(), part.end(), out);
        return part.size();
    }
    const long long got = read_at(file_.fd(), out, size, offset);
    if (got < 0) {
        // Saved at once, as later calls may overwrite errno.
        const int error = errno;
        throw cannot_read(name_, error);
    }
    return static_cast<std::size_t>(got);
}

std::uint64_t LogSource::size_now() const { return state_now().size; }

FileState LogSource::state_now() const {
    const FileMark mark = mark_now();
    return {mark.device, mark.inode, mark.size};
}

FileMark LogSource::mark_now() const {
    if (file_.fd() < 0) return {0, 0, memory_.size(), 0, 0};
    struct stat status {};
    if (::fstat(file_.fd(), &status) != 0) {
        const int error = errno;
        throw cannot_read(name_, error);
    }
    return mark_of(status);
}

}  // namespace logview
