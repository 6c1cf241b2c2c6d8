#pragma once

#include <cstddef>

namespace logview::chart {

// Asks the kernel to back a large buffer not yet touched with huge pages: the
// chart fills tens of megabytes per curve for a big log, and one page fault per
// 4 KiB costs more than the filling on a virtual machine. Only advice.
void advise_huge_pages(const void* data, std::size_t bytes) noexcept;

}  // namespace logview::chart
