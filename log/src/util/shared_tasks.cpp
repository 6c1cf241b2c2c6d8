#include "log/util/shared_tasks.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace logview {

namespace {

std::size_t allowed_cores() noexcept {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        const int count = CPU_COUNT(&allowed);
        if (count > 0) return static_cast<std::size_t>(count);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

std::size_t task_threads() noexcept {
    // More threads than the cores they may use only take turns, each switch a cost.
    static const std::size_t cores = allowed_cores();
    return cores;
}

}  // namespace logview
