#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "log/read/row_lines.h"
#include "log/util/load_failure.h"
#include "read/log_source.h"

namespace logview {

// "'path' изменился во время чтения; откройте его снова".
LoadFailure changed_failure(const LogSource& source);

// The file is shorter than the bytes already used: it is read again as it is now.
struct CutShort {};

// Tells whether the bytes a read used are still the file's, so that a file
// rewritten while it is read is refused rather than loaded as a mix of two
// versions: by its identity and first bytes (the header), its size and its
// two change times before and after; where those times may not show a change
// (the file was changed within moments of the read's start), by the bytes
// used hashed as they are parsed and read once more at the end.
class ChangeWatch {
public:
    // The file's marks as the reader is told them (empty: as they are).
    using MarksSeen = std::function<FileMark(const FileMark& told)>;

    ChangeWatch(const LogSource& source, const MarksSeen& marks_seen) : source_(source), marks_seen_(marks_seen) {}

    // Before the first byte is read: the marks and the first bytes, and
    // whether the bytes used are to be hashed. Forgets any spans noted.
    void begin();
    // The bytes used must be hashed as they are parsed (note_used).
    bool hashes() const noexcept { return hashes_; }
    // The first bytes as they were when the read began.
    const std::string& leading_bytes() const noexcept { return leading_; }
    // Bytes used at `offset` (in file order), with their hash when hashes().
    void note_used(std::uint64_t offset, std::size_t size, std::uint64_t hash) {
        if (hashes_) spans_.push_back({offset, size, hash});
    }

    // Whether the bytes used so far, up to `used_end`, are still the file's:
    // the same file as `opened`, not emptied, the same first bytes. Throws
    // changed_failure when they are not; CutShort when it merely ends before
    // `used_end` now.
    void check_used_bytes(const FileState& opened, std::uint64_t used_end) const;

    // Whether the file is the one read, by its size and its times before and
    // after the read: a file of the same size whose bytes have another time
    // is refused (rewritten in place, or only touched: the reader cannot tell
    // which). A file last changed too near the read's start for a coarse
    // clock to tell has the bytes used read once more and compared: then also
    // when it grew (a log being written) or only its entry changed (a file
    // renamed over it changes the one read only in its change time). Throws
    // changed_failure when they are not the bytes read.
    void check_unchanged() const;

private:
    // Bytes the read used, and their hash.
    struct Span {
        std::uint64_t offset = 0;
        std::size_t size = 0;
        std::uint64_t hash = 0;
    };

    FileMark marks_now() const;
    bool same_bytes_as_read() const;

    const LogSource& source_;
    const MarksSeen& marks_seen_;
    std::string leading_;        // the file's first bytes (its header) when the read began
    FileMark before_;            // the file's marks when the read began
    bool hashes_ = false;        // spans_ are kept: the file's times cannot tell a change
    std::vector<Span> spans_;    // the bytes used so far, in file order
};

}  // namespace logview
