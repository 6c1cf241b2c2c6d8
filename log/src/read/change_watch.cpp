#include "read/change_watch.h"

#include <algorithm>
#include <atomic>

#include "log/util/shared_tasks.h"
#include "util/byte_hash.h"
#include "util/file_access.h"

namespace logview {
namespace {

// How many of a file's first bytes are checked to be unchanged after it is read.
constexpr std::size_t leading_size = 4096;

}  // namespace

LoadFailure changed_failure(const LogSource& source) {
    return LoadFailure::naming(FailureKind::read, "", source.name(), " изменился во время чтения; откройте его снова");
}

void ChangeWatch::begin() {
    const std::int64_t began_ns = wall_clock_ns();
    before_ = marks_now();
    // Hashing what is parsed costs a tenth of the parse: only for a file
    // whose times may not show a change.
    hashes_ = source_.from_file() && changed_lately(before_.modified_ns, began_ns);
    spans_.clear();
    leading_.assign(leading_size, '\0');
    leading_.resize(source_.read(0, leading_.data(), leading_.size()));
}

void ChangeWatch::check_used_bytes(const FileState& opened, std::uint64_t used_end) const {
    const FileState now = source_.state_now();
    if (!now.same_file(opened) || (now.size == 0 && opened.size > 0)) throw changed_failure(source_);
    std::string leading(static_cast<std::size_t>(std::min<std::uint64_t>(leading_.size(), now.size)), '\0');
    leading.resize(source_.read(0, leading.data(), leading.size()));
    if (leading_.compare(0, leading.size(), leading) != 0) throw changed_failure(source_);
    if (now.size < used_end) throw CutShort{};
}

void ChangeWatch::check_unchanged() const {
    if (!source_.from_file()) return;
    const FileMark after = marks_now();
    if (after.size == before_.size && after.modified_ns != before_.modified_ns) throw changed_failure(source_);
    if (hashes_ && !same_bytes_as_read()) throw changed_failure(source_);
}

FileMark ChangeWatch::marks_now() const {
    const FileMark told = source_.mark_now();
    return marks_seen_ ? marks_seen_(told) : told;
}

// Every span of bytes used reads from the file as it did, on all cores.
bool ChangeWatch::same_bytes_as_read() const {
    std::atomic<bool> same{true};
    share_tasks(spans_.size() > 8, spans_.size(), [&](std::size_t k) {
        if (!same) return;
        const Span& span = spans_[k];
        ReadBuffer buffer;
        const std::string_view bytes = source_.view(span.offset, span.size, buffer);
        if (bytes.size() != span.size || hash_bytes(bytes) != span.hash) same = false;
    });
    return same;
}

}  // namespace logview
