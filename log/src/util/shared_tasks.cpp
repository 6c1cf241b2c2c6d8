#include "log/util/shared_tasks.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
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

namespace {

// Cores free for helpers while a CoreShare lives; `shared` says whether one does.
std::atomic<bool> shared{false};
std::atomic<std::size_t> free_cores{0};

}  // namespace

CoreShare::CoreShare(std::size_t cores, std::size_t jobs) noexcept {
    free_cores = cores > jobs ? cores - jobs : 0;
    shared = true;
}

CoreShare::~CoreShare() { shared = false; }

void CoreShare::job_done() noexcept { free_cores.fetch_add(1); }

HelperCores::HelperCores(std::size_t wanted) noexcept : count_(0) {
    if (!shared) {
        count_ = std::min(wanted, task_threads() - 1);
        return;
    }
    std::size_t free = free_cores.load();
    std::size_t taken = 0;
    do {
        taken = std::min(wanted, free);
    } while (taken > 0 && !free_cores.compare_exchange_weak(free, free - taken));
    count_ = taken;
}

HelperCores::~HelperCores() {
    if (shared && count_ > 0) free_cores.fetch_add(count_);
}

}  // namespace logview
