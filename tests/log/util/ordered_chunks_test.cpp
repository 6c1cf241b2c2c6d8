// Chunks worked on several threads and taken in order: the reader's pipeline.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <latch>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "log/util/ordered_chunks.h"
#include "log/util/shared_tasks.h"

namespace logview {
namespace {

struct Shape {
    std::size_t workers;
    std::size_t most_ahead;
};

std::vector<Shape> shapes() {
    std::vector<Shape> out;
    for (const std::size_t workers : {std::size_t{1}, std::size_t{2}, std::size_t{7}, task_threads()})
        for (const std::size_t ahead : {std::size_t{1}, std::size_t{3}, streamed_chunks_ahead, ChunkOrder::no_bound})
            out.push_back({workers, ahead});
    return out;
}

std::string name_of(const Shape& shape) {
    return std::to_string(shape.workers) + " workers, " +
           (shape.most_ahead == ChunkOrder::no_bound ? std::string("no bound") : std::to_string(shape.most_ahead) + " ahead");
}

// Every chunk is taken once, in order, with its own result, and no chunk is
// worked as many chunks ahead of those taken as the bound says; each worker
// keeps its state and sees its chunks in rising order.
TEST(OrderedChunks, TakesEveryResultInOrderWithinTheBound) {
    constexpr std::size_t count = 1000;
    for (const Shape& shape : shapes()) {
        SCOPED_TRACE(name_of(shape));
        std::atomic<std::size_t> taken = 0;
        std::atomic<std::size_t> beyond_bound = 0, out_of_order = 0, workers_made = 0;
        std::vector<std::size_t> got;
        run_ordered_chunks<std::size_t>(
            count, {.workers = shape.workers, .most_ahead = shape.most_ahead},
            [&] {
                ++workers_made;
                return [&, last = std::size_t{0}, first = true](std::size_t k) mutable {
                    if (shape.most_ahead != ChunkOrder::no_bound && k >= taken + shape.most_ahead) ++beyond_bound;
                    if (!first && k <= last) ++out_of_order;
                    first = false;
                    last = k;
                    return k * 3 + 1;
                };
            },
            [&](std::size_t k, std::size_t result) {
                EXPECT_EQ(result, k * 3 + 1);
                got.push_back(k);
                ++taken;
            });
        ASSERT_EQ(got.size(), count);
        for (std::size_t k = 0; k < count; ++k) ASSERT_EQ(got[k], k);
        EXPECT_EQ(beyond_bound, 0u);
        EXPECT_EQ(out_of_order, 0u);
        EXPECT_GE(workers_made, 1u);
        EXPECT_LE(workers_made, shape.workers);
    }
}

// The workers go exactly as far ahead as the bound lets them: while chunk 0
// is being taken, chunks 0 .. N - 1 are all worked and none after them.
TEST(OrderedChunks, WorkersGoAsFarAheadAsTheBound) {
    for (const Shape& shape : shapes()) {
        if (shape.most_ahead == ChunkOrder::no_bound) continue;
        SCOPED_TRACE(name_of(shape));
        const std::size_t count = shape.most_ahead + 20;
        std::latch bound_worked(static_cast<std::ptrdiff_t>(shape.most_ahead));
        std::atomic<std::size_t> worked = 0;
        std::size_t worked_while_taking_first = 0;
        run_ordered_chunks<int>(
            count, {.workers = shape.workers, .most_ahead = shape.most_ahead},
            [&] {
                return [&](std::size_t k) {
                    ++worked;
                    if (k < shape.most_ahead) bound_worked.count_down();
                    return 0;
                };
            },
            [&](std::size_t k, int) {
                if (k != 0) return;
                bound_worked.wait();
                worked_while_taking_first = worked;
            });
        EXPECT_EQ(worked_while_taking_first, shape.most_ahead);
        EXPECT_EQ(worked, count);
    }
}

// A chunk that fails, anywhere: the chunks before it are all taken, none
// after, and its failure is thrown; of two that fail, the first in order.
// A take that fails ends the run there. Either way no worker is left.
TEST(OrderedChunks, StopsOnTheFirstFailure) {
    constexpr std::size_t count = 300;
    struct Case {
        const char* name;
        std::vector<std::size_t> failing_work;
        std::size_t failing_take;  // count: none
        std::size_t want_taken;
        std::string want_what;
    };
    const Case cases[] = {
        {"the first chunk's work", {0}, count, 0, "work 0"},
        {"a middle chunk's work", {9}, count, 9, "work 9"},
        {"the last chunk's work", {count - 1}, count, count - 1, "work 299"},
        {"two chunks' work: the first", {40, 17}, count, 17, "work 17"},
        {"the first take", {}, 0, 0, "take 0"},
        {"a middle take", {}, 150, 150, "take 150"},
        {"the last take", {}, count - 1, count - 1, "take 299"},
        {"a take before a failing chunk", {100}, 50, 50, "take 50"},
    };
    for (const Shape& shape : shapes()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(name_of(shape) + ": " + c.name);
            std::size_t taken = 0;
            std::atomic<std::size_t> worked = 0;
            try {
                run_ordered_chunks<std::size_t>(
                    count, {.workers = shape.workers, .most_ahead = shape.most_ahead},
                    [&] {
                        return [&](std::size_t k) {
                            for (const std::size_t failing : c.failing_work)
                                if (k == failing) throw std::runtime_error("work " + std::to_string(k));
                            ++worked;
                            return k;
                        };
                    },
                    [&](std::size_t k, std::size_t result) {
                        if (k == c.failing_take) throw std::runtime_error("take " + std::to_string(k));
                        EXPECT_EQ(result, k);
                        EXPECT_EQ(k, taken);
                        ++taken;
                    });
                ADD_FAILURE() << "nothing thrown";
            } catch (const std::runtime_error& failure) {
                EXPECT_EQ(failure.what(), c.want_what);
            }
            EXPECT_EQ(taken, c.want_taken);
            if (shape.most_ahead != ChunkOrder::no_bound) {
                EXPECT_LE(worked, c.want_taken + shape.most_ahead);
            }
        }
    }
}

// A worker that cannot set up stops the run as a failing chunk would; no
// chunks at all is nothing to do.
TEST(OrderedChunks, AFailingWorkerSetUpAndNoChunks) {
    for (const Shape& shape : shapes()) {
        SCOPED_TRACE(name_of(shape));
        std::size_t taken = 0;
        EXPECT_THROW(run_ordered_chunks<int>(
                         50, {.workers = shape.workers, .most_ahead = shape.most_ahead},
                         []() -> int (*)(std::size_t) { throw std::length_error("set-up"); },
                         [&](std::size_t, int) { ++taken; }),
                     std::length_error);
        EXPECT_EQ(taken, 0u);
        run_ordered_chunks<int>(
            0, {.workers = shape.workers, .most_ahead = shape.most_ahead},
            [&] {
                ADD_FAILURE() << "a worker for no chunks";
                return [](std::size_t) { return 0; };
            },
            [&](std::size_t, int) { ++taken; });
        EXPECT_EQ(taken, 0u);
    }
}

// Shares of a row range: in order, end to end, sizes a row apart at most, as
// rows * k / count gives them, and without its overflow.
TEST(ShareRange, CutsRowsIntoNearlyEqualSharesInOrder) {
    constexpr std::size_t huge = std::numeric_limits<std::size_t>::max() / 3;
    for (const auto& [rows, count] : {std::pair<std::size_t, std::size_t>{0, 1}, {1, 1}, {5, 8}, {100, 7}, {1'000'003, 16},
                                      {huge, 15}}) {
        SCOPED_TRACE(std::to_string(rows) + " rows in " + std::to_string(count));
        std::size_t end = 0;
        for (std::size_t k = 0; k < count; ++k) {
            const ShareRange share = share_range(k, count, rows);
            EXPECT_EQ(share.first, end);
            EXPECT_LE(share.end - share.first, rows / count + 1);
            EXPECT_GE(share.end - share.first, rows / count);
            if (rows < std::numeric_limits<std::size_t>::max() / count) {
                EXPECT_EQ(share.first, rows * k / count);
            }
            end = share.end;
        }
        EXPECT_EQ(end, rows);
    }
}

}  // namespace
}  // namespace logview
