#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace logview {

// How run_ordered_chunks shares its chunks out.
struct ChunkOrder {
    static constexpr std::size_t no_bound = std::numeric_limits<std::size_t>::max();

    std::size_t workers = 1;  // threads that work the chunks; the calling thread only takes them
    // A worker waits rather than work a chunk this many chunks or more past
    // the first one not yet taken: what waits to be taken stays this small,
    // however many workers there are.
    std::size_t most_ahead = no_bound;
};

// Chunks woken for together. Waking the taking thread for every chunk worked
// took a core from the workers thousands of times, and waking the workers for
// every chunk taken cost more than a chunk's work: each side wakes the other
// once per this many chunks (the workers at least once per bound).
inline constexpr std::size_t chunks_woken_together = 8;

// How far ahead of the rows handed over a streamed read parses: on fifteen
// cores the chunks waiting to be handed over once grew to 1.9 GB unbounded.
inline constexpr std::size_t streamed_chunks_ahead = 64;

namespace detail {

// The untyped core of run_ordered_chunks: runs work(k) for each chunk on the
// workers, each with a work function of its own from make_work(), and take(k)
// here in chunk order.
using ChunkWork = std::function<void(std::size_t chunk)>;
void run_chunks_in_order(std::size_t count, const ChunkOrder& order, const std::function<ChunkWork()>& make_work,
                         const std::function<void(std::size_t chunk)>& take);

}  // namespace detail

// Ordered chunks, at most N ahead, stop on the first failure: `order.workers`
// threads work chunks 0 .. count - 1, each taking the next chunk not yet
// worked, while this thread takes their results, take(k, result), strictly in
// chunk order; returns once every chunk is taken. `make_work()` is called once
// on each worker thread for a function Result(std::size_t chunk) of that
// worker's own, which may keep state from one chunk to the next.
//
// An exception that work or make_work throws ends the run: the chunks before a
// chunk that failed are all taken first, then its exception is thrown here (the
// first in chunk order, when several fail). An exception that take throws ends
// it at once and is thrown here. Either way no worker is left running. A thread
// that cannot be started throws here before any chunk is taken.
template <class Result, class MakeWork, class Take>
void run_ordered_chunks(std::size_t count, const ChunkOrder& order, const MakeWork& make_work, const Take& take) {
    std::vector<std::optional<Result>> results(count);
    detail::run_chunks_in_order(
        count, order,
        [&]() -> detail::ChunkWork {
            // Shared, since a work function may hold what cannot be copied.
            auto work = std::make_shared<decltype(make_work())>(make_work());
            return [&results, work](std::size_t k) { results[k].emplace((*work)(k)); };
        },
        [&](std::size_t k) {
            Result result = std::move(*results[k]);
            results[k].reset();
            take(k, std::move(result));
        });
}

}  // namespace logview
