#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <sys/mman.h>

namespace logview {

// The capacity a column of `rows` rows is given: an eighth more, for the
// rows a followed log appends later. It is address space only until they
// come; without it the first append would copy every column of the log.
constexpr std::size_t rows_with_room(std::size_t rows) noexcept { return rows + rows / 8; }

// Reserves room for `rows` values and asks the kernel to back it with huge
// pages: a column of ten million rows otherwise takes one page fault per
// 4 KiB while the threads fill it. The one place where the data core gives
// memory advice; nothing changes where it is not followed.
template <class T, class Allocator>
void reserve_rows(std::vector<T, Allocator>& values, std::size_t rows) {
    values.reserve(rows);
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t page = 4096;
    const auto begin = (reinterpret_cast<std::uintptr_t>(values.data() + values.size()) + page - 1) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(values.data() + values.capacity()) & ~(page - 1);
    if (end > begin + (std::uintptr_t{4} << 20)) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

}  // namespace logview
