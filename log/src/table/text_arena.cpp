#include "table/text_arena.h"

#include <algorithm>
#include <cstdint>

namespace logview {

char* TextArena::take(std::size_t bytes) {
    constexpr std::size_t line = 64;
    bytes = (bytes + line - 1) / line * line;
    const std::lock_guard lock(mutex_);
    if (static_cast<std::size_t>(end_ - next_) < bytes) {
        // Not zeroed: the pages are touched first by the threads that fill them.
        const std::size_t size = std::max(region_bytes_, bytes) + line;
        char* region = regions_.emplace_back(new char[size]).get();
        next_ = region + (line - reinterpret_cast<std::uintptr_t>(region) % line) % line;
        end_ = region + size;
    }
    char* room = next_;
    next_ += bytes;
    return room;
}

}  // namespace logview
