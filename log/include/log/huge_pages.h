#pragma once

#include <cstddef>

namespace logview {

// Asks the kernel to back a large, not yet touched buffer with huge pages:
// filling a column or a chart curve of ten million values otherwise costs one
// page fault per 4 KiB, which on a virtual machine takes longer than the work
// itself. Only advice: nothing changes when the system does not follow it.
void advise_huge_pages(const void* data, std::size_t bytes) noexcept;

}  // namespace logview
