#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace logview {

// How many threads share_tasks(true, ...) runs tasks on at most: the cores
// this process may run on (its CPU affinity, which a container or taskset
// limits), not all the machine has; at least 1. Found once.
std::size_t task_threads() noexcept;

// Jobs run side by side (the logs of a batch, each on a thread of its own)
// share the cores: while a CoreShare lives, a job's helper threads
// (share_tasks', the reader's) come only from the cores no other job is
// using, so that each job has its own thread's core and the ones left free.
// Without one a call may use every core.
class CoreShare {
public:
    // `cores` in all, of which `jobs` are taken by the jobs' own threads.
    CoreShare(std::size_t cores, std::size_t jobs) noexcept;
    ~CoreShare();
    CoreShare(const CoreShare&) = delete;
    CoreShare& operator=(const CoreShare&) = delete;
    // A job's thread has finished: its core is free for the others' helpers.
    void job_done() noexcept;
};

// Helper threads a call may start beside its own, at most `wanted`, held
// until it is destroyed.
class HelperCores {
public:
    explicit HelperCores(std::size_t wanted) noexcept;
    ~HelperCores();
    HelperCores(const HelperCores&) = delete;
    HelperCores& operator=(const HelperCores&) = delete;
    std::size_t count() const noexcept { return count_; }

private:
    std::size_t count_;
};

// Runs task(0) .. task(count - 1), on every core when `parallel` (the free
// ones under a CoreShare), else here in order. Each thread takes the next task not yet taken, so one that finishes
// early takes more: put the longest tasks first. Returns once all have run;
// an exception a task throws is thrown here.
template <class Task>
void share_tasks(bool parallel, std::size_t count, const Task& task) {
    std::atomic<std::size_t> next = 0;
    std::mutex failure_guard;
    std::exception_ptr failure;
    const auto work = [&] {
        try {
            for (std::size_t k; (k = next.fetch_add(1)) < count;) task(k);
        } catch (...) {
            next = count;
            const std::scoped_lock lock(failure_guard);
            if (!failure) failure = std::current_exception();
        }
    };
    {
        const HelperCores cores(parallel && count > 1 ? std::min(task_threads(), count) - 1 : 0);
        std::vector<std::jthread> helpers;
        for (std::size_t t = 0; t < cores.count(); ++t) helpers.emplace_back(work);
        work();
    }
    if (failure) std::rethrow_exception(failure);
}

// Runs first() and second(), at once on two cores when `parallel` (else
// first() then second() here); returns once both have run. An exception
// either throws is thrown here. The one way the data core splits a job in two
// (run_ordered_chunks, in ordered_chunks.h, the one way it works a stream of
// chunks that must be taken in order).
template <class First, class Second>
void run_both(bool parallel, const First& first, const Second& second) {
    share_tasks(parallel, 2, [&](std::size_t task) { task == 0 ? first() : second(); });
}

// The rows [first, end) of share k of `count` nearly equal shares of `rows`
// rows, in order: the shares of a row range cut for the cores.
struct ShareRange {
    std::size_t first = 0;
    std::size_t end = 0;
};
constexpr ShareRange share_range(std::size_t k, std::size_t count, std::size_t rows) noexcept {
    // rows * k / count without the product, which could overflow.
    const auto start = [&](std::size_t share) { return rows / count * share + rows % count * share / count; };
    return {start(k), start(k + 1)};
}

}  // namespace logview
