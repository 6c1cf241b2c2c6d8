#include "log/util/resource_failure.h"

#include <new>
#include <system_error>

namespace logview {

bool is_out_of_resources(const std::exception& fault) noexcept {
    if (dynamic_cast<const std::bad_alloc*>(&fault)) return true;
    // std::thread, std::jthread and std::async report a refused thread so.
    const auto* refused = dynamic_cast<const std::system_error*>(&fault);
    return refused && (refused->code() == std::errc::resource_unavailable_try_again ||
                       refused->code() == std::errc::not_enough_memory);
}

}  // namespace logview
