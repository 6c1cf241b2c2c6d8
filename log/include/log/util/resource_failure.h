#pragma once

#include <exception>

namespace logview {

// True for an allocation failure and for the system refusing to start a
// thread (no memory for its stack, or no threads left): either means the
// log needs more than the machine gives, a MemoryError and not a fault.
bool is_out_of_resources(const std::exception& fault) noexcept;

}  // namespace logview
