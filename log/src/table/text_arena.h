#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace logview {

// Room for the characters of a big text column's blocks, taken from a few
// large regions. Blocks of a hundred kilobytes each from the heap are mapped
// one by one, and each mapping takes the address space's lock that every
// reader thread's page faults wait on (a third of the parse of a 10 M-row
// log on fifteen cores). Room is never given back before the arena goes;
// threads may take room at once.
class TextArena {
public:
    explicit TextArena(std::size_t region_bytes) noexcept : region_bytes_(region_bytes) {}

    // `bytes` of room, aligned to a cache line (threads fill neighbouring blocks).
    char* take(std::size_t bytes);

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<char[]>> regions_;
    char* next_ = nullptr;
    char* end_ = nullptr;
    std::size_t region_bytes_;
};

}  // namespace logview
