#pragma once

#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

namespace logview {

// Room for the characters of a big text column's blocks, taken from a few
// large regions that the kernel may back with huge pages: blocks of a
// hundred kilobytes each from the heap are mapped one by one and fault in
// 4 KiB at a time while the reader's threads fill them. Room is never given
// back before the arena goes; threads may take room at once.
class TextArena {
public:
    static constexpr std::size_t huge_page = std::size_t{2} << 20;

    explicit TextArena(std::size_t region_bytes) noexcept;
    ~TextArena();
    TextArena(const TextArena&) = delete;
    TextArena& operator=(const TextArena&) = delete;

    // `bytes` of room, aligned to a cache line (threads fill neighbouring
    // blocks); nullptr when the system has no more to map.
    char* take(std::size_t bytes) noexcept;

private:
    std::mutex mutex_;
    std::vector<std::pair<void*, std::size_t>> regions_;
    char* next_ = nullptr;
    char* end_ = nullptr;
    std::size_t region_bytes_;
};

}  // namespace logview
