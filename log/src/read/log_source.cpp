#include "read/log_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "log/util/load_failure.h"
#include "log/util/system_reason.h"

namespace logview {

LogSource::LogSource(const std::filesystem::path& path) : quoted_name_("'" + path.string() + "'") {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        const int error = errno;
        throw LoadFailure("OpenError", "не удаётся открыть " + quoted_name_ + ": " + system_reason(error));
    }
    struct stat status {};
    std::string refusal;
    if (::fstat(fd_, &status) != 0)
        refusal = "не удаётся открыть " + quoted_name_ + ": " + system_reason(errno);
    else if (S_ISDIR(status.st_mode))
        refusal = quoted_name_ + " — это папка, а не файл журнала";
    else if (!S_ISREG(status.st_mode))
        refusal = quoted_name_ + " — не обычный файл (устройство, канал или сокет), а журнал читается только из файла";
    else if (const int flags = ::fcntl(fd_, F_GETFL); flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0)
        refusal = "не удаётся открыть " + quoted_name_ + ": " + system_reason(errno);
    if (!refusal.empty()) {
        ::close(fd_);
        fd_ = -1;
        throw LoadFailure("OpenError", refusal);
    }
}

LogSource::LogSource(std::string_view bytes, std::string name) : memory_(bytes), quoted_name_("'" + name + "'") {}

LogSource::~LogSource() {
    if (fd_ >= 0) ::close(fd_);
}

std::string_view LogSource::view(std::uint64_t offset, std::size_t size, ReadBuffer& buffer) const {
    if (fd_ < 0) {
        if (offset >= memory_.size()) return {};
        return memory_.substr(static_cast<std::size_t>(offset), size);
    }
    char* out = buffer.reserve(size);
    return std::string_view(out, read(offset, out, size));
}

std::size_t LogSource::read(std::uint64_t offset, char* out, std::size_t size) const {
    if (fd_ < 0) {
        const std::string_view part = offset < memory_.size() ? memory_.substr(static_cast<std::size_t>(offset), size)
                                                              : std::string_view();
        std::copy(part.begin(), part.end(), out);
        return part.size();
    }
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t got = ::pread(fd_, out + filled, size - filled, static_cast<off_t>(offset + filled));
        if (got == 0) break;
        if (got < 0) {
            const int error = errno;
            if (error == EINTR) continue;
            throw LoadFailure("ReadError", "не удаётся прочитать " + quoted_name_ + ": " + system_reason(error));
        }
        filled += static_cast<std::size_t>(got);
    }
    return filled;
}

std::uint64_t LogSource::size_now() const { return state_now().size; }

FileState LogSource::state_now() const {
    if (fd_ < 0) return {0, 0, memory_.size()};
    struct stat status {};
    if (::fstat(fd_, &status) != 0) {
        const int error = errno;
        throw LoadFailure("ReadError", "не удаётся прочитать " + quoted_name_ + ": " + system_reason(error));
    }
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
            status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0};
}

}  // namespace logview
