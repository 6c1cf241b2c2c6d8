#include "log/follow/followed_file.h"

#include <cerrno>
#include <sys/stat.h>

#include "log/util/load_failure.h"
#include "log/util/system_reason.h"
#include "util/file_access.h"

namespace logview {
namespace {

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

LoadFailure not_regular(const std::filesystem::path& path) {
    return LoadFailure::naming(FailureKind::open, "", path.string(), " — не обычный файл");
}

}  // namespace

FileIdentity identify_file(const std::filesystem::path& path) {
    const OpenFile file(path);
    if (file.fd() < 0) throw cannot_open(path.string(), file.error());
    FileIdentity identity;
    bool regular = false;
    if (!describe(file.fd(), followed_head_bytes, identity, regular)) {
        const int error = errno;
        throw cannot_read(path.string(), error);
    }
    if (!regular) throw not_regular(path);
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
    if (file.fd() < 0) throw cannot_open(path.string(), file.error());
    struct stat info {};
    if (::fstat(file.fd(), &info) != 0 || !S_ISREG(info.st_mode)) throw not_regular(path);
    const auto size = static_cast<std::uint64_t>(info.st_size);
    std::string bytes(offset < size ? std::min(max_bytes, size - offset) : 0, '\0');
    const long long got = read_at(file.fd(), bytes.data(), bytes.size(), offset);
    if (got < 0) {
        const int error = errno;
        throw cannot_read(path.string(), error);
    }
    bytes.resize(static_cast<std::size_t>(got));
    return bytes;
}

}  // namespace logview
