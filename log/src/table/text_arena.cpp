#include "table/text_arena.h"

#include <algorithm>
#include <cstdint>

#include <sys/mman.h>

namespace logview {

TextArena::TextArena(std::size_t region_bytes) noexcept
    : region_bytes_((region_bytes + huge_page - 1) / huge_page * huge_page) {}

TextArena::~TextArena() {
    for (const auto& [start, bytes] : regions_) ::munmap(start, bytes);
}

char* TextArena::take(std::size_t bytes) noexcept {
    constexpr std::size_t line = 64;
    bytes = (bytes + line - 1) / line * line;
    const std::lock_guard lock(mutex_);
    if (static_cast<std::size_t>(end_ - next_) < bytes) {
        const std::size_t size = std::max(region_bytes_, (bytes + huge_page - 1) / huge_page * huge_page);
        // Mapped a huge page larger, then trimmed to a huge page's boundary:
        // the kernel backs only aligned 2 MiB with a huge page.
        void* mapped = ::mmap(nullptr, size + huge_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) return nullptr;
        const auto first = reinterpret_cast<std::uintptr_t>(mapped);
        const std::uintptr_t aligned = (first + huge_page - 1) & ~(std::uintptr_t{huge_page} - 1);
        if (aligned > first) ::munmap(mapped, aligned - first);
        if (const std::uintptr_t tail = first + size + huge_page - (aligned + size); tail > 0)
            ::munmap(reinterpret_cast<void*>(aligned + size), tail);
        char* region = reinterpret_cast<char*>(aligned);
#ifdef MADV_HUGEPAGE
        ::madvise(region, size, MADV_HUGEPAGE);
#endif
        regions_.emplace_back(region, size);
        next_ = region;
        end_ = region + size;
    }
    char* room = next_;
    next_ += bytes;
    return room;
}

}  // namespace logview
