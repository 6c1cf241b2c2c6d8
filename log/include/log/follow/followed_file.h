#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace logview {

// What identifies a log being followed while a logger appends to it: which
// file it is (device and inode), how long it is, and a hash of its first bytes,
// so that a file rewritten in place or replaced under the same name is told
// apart from one that only grew.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::uint64_t head_hash = 0;   // of the first head_bytes bytes
    std::uint64_t head_bytes = 0;  // min(size, followed_head_bytes)
};

// Bytes at the start of a file whose hash must stay the same while following.
inline constexpr std::uint64_t followed_head_bytes = 64 * 1024;

// How a followed file compares with what was known of it.
enum class FileChange {
    unchanged,
    grown,      // same file, same head, longer
    shrunk,     // same file, shorter: truncated
    replaced,   // another file under the name, or its head was rewritten
    vanished,   // no file under the name any more
    unreadable  // there, but not a regular file that can be read
};

struct FileCheck {
    FileChange change = FileChange::unchanged;
    FileIdentity now;       // meaningful unless vanished or unreadable
    std::string reason;     // the system's reason for unreadable
};

// The identity of the regular file at `path` now; throws LoadFailure when it
// cannot be opened or read. Opens and closes the file: nothing is held open.
FileIdentity identify_file(const std::filesystem::path& path);

// Compares the file at `path` with `known`. Never throws; opens and closes it.
FileCheck check_file(const std::filesystem::path& path, const FileIdentity& known);

// Up to `max_bytes` bytes of the file from `offset` (fewer at its end), read
// with the file opened and closed again; throws LoadFailure when it cannot be.
std::string read_file_part(const std::filesystem::path& path, std::uint64_t offset, std::uint64_t max_bytes);

// Where a test changes the file between reading a part and checking it.
struct PartHooks {
    std::function<void()> after_read;
    // The file's times as the check is told them: a clock coarser than the
    // writes gives two versions the same (modified, changed) nanoseconds.
    std::function<std::pair<std::int64_t, std::int64_t>(std::int64_t modified, std::int64_t changed)> times_seen;
};

// A part read as read_file_part reads it, checked as the reader checks a
// whole read: when the file's size or times after the read differ from those
// before it, or its last change is too near the read's start for a coarse
// clock, the part is read once more and must be the same bytes. Nothing when
// they are not (the file changed in place while the part was read).
std::optional<std::string> read_unchanged_part(const std::filesystem::path& path, std::uint64_t offset,
                                               std::uint64_t max_bytes, const PartHooks& hooks = {});

}  // namespace logview
