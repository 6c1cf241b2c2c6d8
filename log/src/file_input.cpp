/*
 * Opens a log once and serves it in order through one descriptor, which the object owns until its
 * destructor. read() moves the descriptor's offset on and rewind() puts it back to the start, so
 * callers of one object share a single position.
 */
#include "file_input.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "log/load_failure.h"

namespace logview {
namespace {

std::string system_reason(int error) { return std::generic_category().message(error); }

}  // namespace

FileInput::FileInput(const std::filesystem::path& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        throw LoadFailure("OpenError", "cannot open " + quoted_path() + ": " + system_reason(error));
    }
    struct stat status {};
    if (::fstat(fd_, &status) != 0) {
        // A throwing constructor never gets its destructor run, so the descriptor is closed here
        // by hand, after errno is saved from what close() may do to it.
        const int error = errno;
        ::close(fd_);
        throw LoadFailure("OpenError", "cannot examine " + quoted_path() + ": " + system_reason(error));
    }
    if (S_ISDIR(status.st_mode)) {
        ::close(fd_);
        throw LoadFailure("OpenError", quoted_path() + " is a folder, not a log file");
    }
    size_ = status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
}

FileInput::~FileInput() {
    if (fd_ >= 0) ::close(fd_);
}

std::string FileInput::quoted_path() const { return "'" + path_.string() + "'"; }

std::size_t FileInput::read(char* buffer, std::size_t capacity) {
    std::size_t filled = 0;
    while (filled < capacity) {
        // One read() may return less than asked before the end, so only a return of 0 stops the
        // loop early; an interrupting signal just means another try.
        const ssize_t got = ::read(fd_, buffer + filled, capacity - filled);
        if (got == 0) break;
        if (got < 0) {
            const int error = errno;
            if (error == EINTR) continue;
            throw LoadFailure("ReadError", "cannot read " + quoted_path() + ": " + system_reason(error));
        }
        filled += static_cast<std::size_t>(got);
    }
    return filled;
}

void FileInput::rewind() {
    if (::lseek(fd_, 0, SEEK_SET) != 0) {
        const int error = errno;
        throw LoadFailure("ReadError", "cannot read " + quoted_path() + " again: " + system_reason(error));
    }
}

}  // namespace logview
