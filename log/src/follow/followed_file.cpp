#include "log/follow/followed_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "log/util/load_failure.h"
#include "log/util/system_reason.h"

namespace logview {
namespace {

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// An open file descriptor, closed on every path out.
class OpenFile {
public:
    explicit OpenFile(const std::filesystem::path& path)
        // Without blocking: a FIFO put in the log's place must not hang the window.
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)), error_(fd_ < 0 ? errno : 0) {}
    ~OpenFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int fd() const noexcept { return fd_; }
    int error() const noexcept { return error_; }

private:
    int fd_;
    int error_;
};

// Reads up to `size` bytes at `offset`; -1 with errno on failure.
long long read_at(int fd, char* buffer, std::uint64_t size, std::uint64_t offset) {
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

// FNV-1a: enough to notice a head that was rewritten, cheap for 64 KiB a second.
std::uint64_t hash_bytes(const char* data, std::uint64_t size) noexcept {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (std::uint64_t i = 0; i < size; ++i) {
        hash ^= static_cast<unsigned char>(data[i]);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// Stats and hashes the open file's first `head_bytes` bytes; false with errno set on failure.
bool describe(int fd, std::uint64_t head_bytes, FileIdentity& out, bool& regular) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return false;
    regular = S_ISREG(info.st_mode);
    if (!regular) return true;
    out.device = static_cast<std::uint64_t>(info.st_dev);
    out.inode = static_cast<std::uint64_t>(info.st_ino);
    out.size = static_cast<std::uint64_t>(info.st_size);
    out.head_bytes = std::min(head_bytes, out.size);
    std::string head(out.head_bytes, '\0');
    const long long got = read_at(fd, head.data(), out.head_bytes, 0);
    if (got < 0) return false;
    out.head_bytes = static_cast<std::uint64_t>(got);  // the file may have shrunk since fstat
    out.head_hash = hash_bytes(head.data(), out.head_bytes);
    return true;
}

}  // namespace

FileIdentity identify_file(const std::filesystem::path& path) {
    const OpenFile file(path);
    if (file.fd() < 0)
        throw LoadFailure("OpenError", "не удаётся открыть " + quoted(path) + ": " + system_reason(file.error()));
    FileIdentity identity;
    bool regular = false;
    if (!describe(file.fd(), followed_head_bytes, identity, regular))
        throw LoadFailure("ReadError", "не удаётся прочитать " + quoted(path) + ": " + system_reason(errno));
    if (!regular) throw LoadFailure("OpenError", quoted(path) + " — не обычный файл");
    return identity;
}

FileCheck check_file(const std::filesystem::path& path, const FileIdentity& known) {
    FileCheck check;
    const OpenFile file(path);
    if (file.fd() < 0) {
        check.change = file.error() == ENOENT ? FileChange::vanished : FileChange::unreadable;
        check.reason = system_reason(file.error());
        return check;
    }
    bool regular = false;
    FileIdentity same_head;  // the head as long as it was known, to compare like with like
    if (!describe(file.fd(), known.head_bytes, same_head, regular) || !regular) {
        check.change = FileChange::unreadable;
        check.reason = regular ? system_reason(errno) : "не обычный файл";
        return check;
    }
    if (same_head.device != known.device || same_head.inode != known.inode) {
        check.change = FileChange::replaced;
    } else if (same_head.size < known.size) {
        check.change = FileChange::shrunk;
    } else if (same_head.head_bytes != known.head_bytes || same_head.head_hash != known.head_hash) {
        check.change = FileChange::replaced;
    } else {
        check.change = same_head.size > known.size ? FileChange::grown : FileChange::unchanged;
    }
    if (!describe(file.fd(), followed_head_bytes, check.now, regular)) check.now = same_head;
    return check;
}

std::string read_file_part(const std::filesystem::path& path, std::uint64_t offset, std::uint64_t max_bytes) {
    const OpenFile file(path);
    if (file.fd() < 0)
        throw LoadFailure("OpenError", "не удаётся открыть " + quoted(path) + ": " + system_reason(file.error()));
    struct stat info {};
    if (::fstat(file.fd(), &info) != 0 || !S_ISREG(info.st_mode))
        throw LoadFailure("OpenError", quoted(path) + " — не обычный файл");
    const auto size = static_cast<std::uint64_t>(info.st_size);
    std::string bytes(offset < size ? std::min(max_bytes, size - offset) : 0, '\0');
    const long long got = read_at(file.fd(), bytes.data(), bytes.size(), offset);
    if (got < 0) throw LoadFailure("ReadError", "не удаётся прочитать " + quoted(path) + ": " + system_reason(errno));
    bytes.resize(static_cast<std::size_t>(got));
    return bytes;
}

}  // namespace logview
