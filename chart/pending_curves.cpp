/*
 * Shares a fixed list of reductions between helper threads and the thread that asks for points. A
 * shared counter offers tasks in order, each task's taken flag settles who runs it, and done, set
 * under the mutex, tells a waiting reader that points and failure may be read.
 */
#include "pending_curves.h"

#include <algorithm>

namespace logview::chart {

PendingCurves::PendingCurves(std::vector<Reduction> reductions, bool parallel) {
    for (Reduction& reduction : reductions) {
        tasks_.push_back(std::make_unique<Task>());
        tasks_.back()->reduction = std::move(reduction);
    }
    const std::size_t count = tasks_.size();
    // The thread that draws takes its share too: one helper fewer than the reductions.
    cores_ = std::make_unique<HelperCores>(parallel && count > 1 ? std::min(task_threads(), count) - 1 : 0);
    for (std::size_t t = 0; t < cores_->count(); ++t)
        helpers_.emplace_back([this] {
            while (take_next()) {
            }
        });
}

PendingCurves::~PendingCurves() {
    next_ = tasks_.size();  // no helper takes another
    helpers_.clear();       // joined
}

void PendingCurves::run(Task& task) {
    std::vector<CurvePoint> points;
    std::exception_ptr failure;
    try {
        points = task.reduction();
    } catch (...) {
        failure = std::current_exception();
    }
    {
        // The reduction has run outside the lock, so other threads can store their results
        // meanwhile.
        const std::scoped_lock lock(mutex_);
        task.points = std::move(points);
        task.failure = failure;
        task.done = true;
    }
    done_.notify_all();
}

bool PendingCurves::take_next() {
    for (std::size_t k; (k = next_.fetch_add(1)) < tasks_.size();) {
        Task& task = *tasks_[k];
        // The counter alone cannot decide, since points() takes tasks by index without advancing
        // it. Whoever turns the flag from false to true runs the task; a task already taken is
        // skipped for the next.
        if (!task.taken.exchange(true)) {
            run(task);
            return true;
        }
    }
    return false;
}

const std::vector<CurvePoint>* PendingCurves::points(std::size_t i) {
    Task& task = *tasks_[i];
    if (!task.taken.exchange(true)) {
        run(task);
    } else {
        // Taken by a helper: later reductions meanwhile, then wait for it.
        while (true) {
            {
                const std::scoped_lock lock(mutex_);
                if (task.done) break;
            }
            if (take_next()) continue;
            std::unique_lock lock(mutex_);
            done_.wait(lock, [&] { return task.done; });
            break;
        }
    }
    return task.failure ? nullptr : &task.points;
}

std::exception_ptr PendingCurves::finish() {
    std::exception_ptr first;
    for (std::size_t i = 0; i < tasks_.size(); ++i) {
        points(i);
        // Read without the lock: points(i) returns only once task i is done, and nothing writes to
        // it afterwards.
        if (!first) first = tasks_[i]->failure;
    }
    return first;
}

}  // namespace logview::chart
