/*
 * Tells whether a followed file is still the one seen before, and reads parts of it. identify_file
 * takes a FileIdentity (device, inode, size and a hash of the first bytes), which the caller hands
 * back to check_file later to have the difference classed as a FileChange. Both get their facts
 * from describe, which works on an already open descriptor, so the stat and the hash concern the
 * same file even if the path is renamed meanwhile. read_file_part returns whatever one read gives,
 * while read_unchanged_part also checks that the bytes held still around the read.
 */
#include "log/follow/followed_file.h"

#include <cerrno>
#include <string_view>
#include <tuple>
#include <sys/stat.h>

#include "log/util/load_failure.h"
#include "log/util/system_reason.h"
#include "util/byte_hash.h"
#include "util/file_access.h"

namespace logview {
namespace {

// Stats and hashes the open file's first `head_bytes` bytes; false with errno set on failure.
bool describe(int fd, std::uint64_t head_bytes, FileIdentity& out, bool& regular) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return false;
    regular = S_ISREG(info.st_mode);
    // Still a success, with `out` left untouched: callers have to test `regular` before they use
    // the identity.
    if (!regular) return true;
    out.device = static_cast<std::uint64_t>(info.st_dev);
    out.inode = static_cast<std::uint64_t>(info.st_ino);
    out.size = static_cast<std::uint64_t>(info.st_size);
    out.head_bytes = std::min(head_bytes, out.size);
    std::string head(out.head_bytes, '\0');
    const long long got = read_at(fd, head.data(), out.head_bytes, 0);
    if (got < 0) return false;
    out.head_bytes = static_cast<std::uint64_t>(got);  // the file may have shrunk since fstat
    out.head_hash = hash_bytes(std::string_view(head.data(), static_cast<std::size_t>(out.head_bytes)));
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
        // Saved first, because building the path string may overwrite errno.
        const int error = errno;
        throw cannot_read(path.string(), error);
    }
    if (!regular) throw not_regular(path);
    return identity;
}

// Open and read failures come back as a FileChange with a reason, where identify_file throws;
// `now` is filled in only when the file could be described.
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
    // The order matters: sizes and heads compare meaningfully only within one inode, and a
    // shrunken file may also have a shorter head, which would pass for a replacement if the head
    // were tested first.
    if (same_head.device != known.device || same_head.inode != known.inode) {
        check.change = FileChange::replaced;
    } else if (same_head.size < known.size) {
        check.change = FileChange::shrunk;
    } else if (same_head.head_bytes != known.head_bytes || same_head.head_hash != known.head_hash) {
        // Same inode and no smaller, but other first bytes: the file was rewritten in place. With
        // a known head of 100 bytes, growth to 5000 still hashes just those 100, so an append does
        // not end up here.
        check.change = FileChange::replaced;
    } else {
        check.change = same_head.size > known.size ? FileChange::grown : FileChange::unchanged;
    }
    // Described again with the full head length, so a file first seen while short gets a longer
    // head for the next check. A failure may leave `now` half filled, hence the whole assignment.
    if (!describe(file.fd(), followed_head_bytes, check.now, regular)) check.now = same_head;
    return check;
}

namespace {

// What an open file's size and times are now.
struct PartMarks {
    std::uint64_t size = 0;
    // The change time counts too: setting the modification time back by hand still moves it.
    std::int64_t modified_ns = 0, changed_ns = 0;
    friend bool operator==(const PartMarks&, const PartMarks&) = default;
};

PartMarks marks_of(const struct stat& info, const PartHooks& hooks) {
    PartMarks marks{static_cast<std::uint64_t>(info.st_size),
                    static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
                    static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec};
    if (hooks.times_seen) std::tie(marks.modified_ns, marks.changed_ns) = hooks.times_seen(marks.modified_ns, marks.changed_ns);
    return marks;
}

// Up to `size` bytes of the open file at `offset`.
std::string read_open_part(const OpenFile& file, const std::filesystem::path& path, std::uint64_t offset,
                           std::uint64_t size) {
    std::string bytes(size, '\0');
    const long long got = read_at(file.fd(), bytes.data(), bytes.size(), offset);
    if (got < 0) {
        const int error = errno;
        throw cannot_read(path.string(), error);
    }
    // A file that shrank since its size was taken gives a shorter string, not one padded with
    // zeros.
    bytes.resize(static_cast<std::size_t>(got));
    return bytes;
}

}  // namespace

std::string read_file_part(const std::filesystem::path& path, std::uint64_t offset, std::uint64_t max_bytes) {
    const OpenFile file(path);
    if (file.fd() < 0) throw cannot_open(path.string(), file.error());
    struct stat info {};
    if (::fstat(file.fd(), &info) != 0 || !S_ISREG(info.st_mode)) throw not_regular(path);
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // With size 100, offset 90 and max_bytes 50 this asks for 10 bytes; an offset at or past the
    // end asks for 0, as the unsigned subtraction would wrap.
    return read_open_part(file, path, offset, offset < size ? std::min(max_bytes, size - offset) : 0);
}

std::optional<std::string> read_unchanged_part(const std::filesystem::path& path, std::uint64_t offset,
                                               std::uint64_t max_bytes, const PartHooks& hooks) {
    const std::int64_t began_ns = wall_clock_ns();
    const OpenFile file(path);
    if (file.fd() < 0) throw cannot_open(path.string(), file.error());
    struct stat info {};
    if (::fstat(file.fd(), &info) != 0 || !S_ISREG(info.st_mode)) throw not_regular(path);
    const PartMarks before = marks_of(info, hooks);
    const std::string bytes =
        read_open_part(file, path, offset, offset < before.size ? std::min(max_bytes, before.size - offset) : 0);
    // Runs between the read and the second fstat, so a change made by the hook shows up in the
    // marks compared next.
    if (hooks.after_read) hooks.after_read();
    if (::fstat(file.fd(), &info) != 0) {
        const int error = errno;
        throw cannot_read(path.string(), error);
    }
    // A logger appending changes the size and the times but not the bytes read.
    if (marks_of(info, hooks) == before && !changed_lately(before.modified_ns, began_ns)) return bytes;
    // Equal marks on a recently modified file also lead here, since a rewrite within one timestamp
    // step can leave them the same. The same range is read again: an append passes, an overwrite
    // or a cut inside it gives nullopt.
    if (read_open_part(file, path, offset, bytes.size()) != bytes) return std::nullopt;
    return bytes;
}

}  // namespace logview
