#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "curve_reduction.h"
#include "log/util/shared_tasks.h"

namespace logview::chart {

// The reductions of a figure's curves, worked out while the figure is drawn:
// helper threads take them in order as they start, and whoever asks for a
// curve's points first takes its reduction when no thread has yet, or else
// takes later ones while it waits for it. A replot asks for each curve's
// points as it comes to draw that curve, so the grid and the curves done are
// painted while the others are reduced.
class PendingCurves {
public:
    using Reduction = std::function<std::vector<CurvePoint>()>;

    // Starts helpers when `parallel` and there is more than one reduction;
    // without, each reduction is worked out when its points are asked for.
    PendingCurves(std::vector<Reduction> reductions, bool parallel);
    // Waits for the reductions taken.
    ~PendingCurves();
    PendingCurves(const PendingCurves&) = delete;
    PendingCurves& operator=(const PendingCurves&) = delete;

    std::size_t size() const noexcept { return tasks_.size(); }
    // The points of reduction `i`, once it is done; null when it threw. Call from one thread only.
    const std::vector<CurvePoint>* points(std::size_t i);
    // The first failure of any reduction, once all are done; null without one.
    std::exception_ptr finish();

private:
    struct Task {
        Reduction reduction;
        std::atomic<bool> taken = false;
        bool done = false;  // under mutex_
        std::vector<CurvePoint> points;
        std::exception_ptr failure;
    };
    void run(Task& task);
    // Takes the next reduction no thread has taken and works it out; false when none is left.
    bool take_next();

    std::vector<std::unique_ptr<Task>> tasks_;
    std::atomic<std::size_t> next_ = 0;
    std::mutex mutex_;
    std::condition_variable done_;
    std::unique_ptr<HelperCores> cores_;
    std::vector<std::jthread> helpers_;  // last: they stop before what they use goes
};

}  // namespace logview::chart
