#include "log/util/ordered_chunks.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace logview::detail {
namespace {

// What the workers and the taking thread share, all under one mutex. Chunks
// are handed out in order, so "taken by a worker" is "below next".
class ChunkTurns {
public:
    ChunkTurns(std::size_t count, const ChunkOrder& order)
        : count_(count),
          most_ahead_(std::max<std::size_t>(1, order.most_ahead)),
          // Never fewer than the bound: a worker at the bound must see the room its chunk gets.
          room_woken_every_(std::min(chunks_woken_together, most_ahead_)),
          worked_(count, false) {}

    // The next chunk for a worker, once it may work it; nothing when the
    // chunks are all out or the run has stopped. A chunk handed out is
    // always worked unless the run ends: the chunks before a failure are taken.
    std::optional<std::size_t> next_chunk() {
        std::unique_lock lock(mutex_);
        if (stopped_ || next_ == count_) return std::nullopt;
        const std::size_t k = next_++;
        if (!has_room(k)) {
            // The chunks before it wait to be taken: the taking thread is woken for them.
            worked_one_.notify_all();
            ++waiting_for_room_;
            room_.wait(lock, [&] { return ended_ || has_room(k); });
            --waiting_for_room_;
            if (!has_room(k)) return std::nullopt;
        }
        return k;
    }

    // Chunk k was worked; its result is in place.
    void worked(std::size_t k) {
        const std::lock_guard lock(mutex_);
        worked_[k] = true;
        if ((k + 1) % chunks_woken_together == 0) worked_one_.notify_all();
    }

    // A worker failed at chunk k, or outside any chunk (none): no chunk is handed out from now on.
    void failed(std::optional<std::size_t> k, std::exception_ptr failure) {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        const std::size_t at = k.value_or(count_);
        if (!failure_ || at < failed_at_) {
            failure_ = std::move(failure);
            failed_at_ = at;
        }
        if (k) worked_[*k] = true;
        worked_one_.notify_all();
    }

    // A worker is done: the chunks it worked since it last woke the taking thread.
    void worker_done() {
        const std::lock_guard lock(mutex_);
        worked_one_.notify_all();
    }

    // Waits for chunk k to be worked; throws the failure that ends the run
    // there: chunk k's own, or one outside any chunk when no worker will work it.
    void await(std::size_t k) {
        std::unique_lock lock(mutex_);
        const auto ready = [&] { return worked_[k] || (stopped_ && k >= next_); };
        worked_one_.wait(lock, ready);
        if (!worked_[k] || failed_at_ <= k) std::rethrow_exception(failure_);
    }

    // Chunk k was taken.
    void taken(std::size_t k) {
        const std::lock_guard lock(mutex_);
        taken_ = k + 1;
        if (waiting_for_room_ > 0 && taken_ % room_woken_every_ == 0) room_.notify_all();
    }

    // The taking thread is leaving, done or failed: every worker leaves.
    void end() {
        {
            const std::lock_guard lock(mutex_);
            stopped_ = true;
            ended_ = true;
        }
        room_.notify_all();
    }

private:
    static constexpr std::size_t no_chunk = static_cast<std::size_t>(-1);

    bool has_room(std::size_t k) const noexcept { return k - taken_ < most_ahead_; }

    const std::size_t count_;
    const std::size_t most_ahead_;
    const std::size_t room_woken_every_;
    std::mutex mutex_;
    std::condition_variable worked_one_;  // the taking thread waits on it
    std::condition_variable room_;        // workers ahead wait on it
    std::vector<bool> worked_;
    std::size_t next_ = 0;   // the first chunk not handed out
    std::size_t taken_ = 0;  // chunks taken so far
    std::size_t waiting_for_room_ = 0;
    bool stopped_ = false;
    bool ended_ = false;
    std::exception_ptr failure_;
    std::size_t failed_at_ = no_chunk;
};

}  // namespace

void run_chunks_in_order(std::size_t count, const ChunkOrder& order, const std::function<ChunkWork()>& make_work,
                         const std::function<void(std::size_t chunk)>& take) {
    if (count == 0) return;
    ChunkTurns turns(count, order);
    const auto worker = [&] {
        // An exception leaving a thread ends the process: it is told to the taking thread instead.
        std::optional<std::size_t> chunk;  // the chunk being worked, if any
        try {
            const ChunkWork work = make_work();
            while ((chunk = turns.next_chunk())) {
                work(*chunk);
                turns.worked(*chunk);
                chunk.reset();
            }
        } catch (...) {
            turns.failed(chunk, std::current_exception());
            return;
        }
        turns.worker_done();
    };
    std::vector<std::jthread> workers;
    // Joined before anything leaves here, a failure included.
    struct Ending {
        ChunkTurns& turns;
        std::vector<std::jthread>& workers;
        ~Ending() {
            turns.end();
            workers.clear();
        }
    } ending{turns, workers};
    const std::size_t worker_count = std::clamp<std::size_t>(order.workers, 1, count);
    workers.reserve(worker_count);
    for (std::size_t i = 0; i < worker_count; ++i) workers.emplace_back(worker);
    for (std::size_t k = 0; k < count; ++k) {
        turns.await(k);
        take(k);
        turns.taken(k);
    }
}

}  // namespace logview::detail
