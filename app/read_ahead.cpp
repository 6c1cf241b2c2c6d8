#include "app/read_ahead.h"

#include "log/plan/column_plan.h"
#include "log/read/log_reader.h"

#include <chrono>
#include <system_error>
#include <utility>

namespace logview {

ReadAhead::ReadAhead(std::filesystem::path path) : path_(std::move(path)) {
    try {
        read_ = std::async(std::launch::async, [this] {
            Read read;
            const PlanSearch found = find_column_plan(path_);
            if (found.outcome == PlanSearch::Outcome::native || found.outcome == PlanSearch::Outcome::none)
                read.table = read_log(path_, [this](double percent) { percent_ = percent; }, read.places);
            return read;
        });
    } catch (const std::system_error&) {
        // No thread to be had: the load reads the file itself.
    }
}

ReadAhead::~ReadAhead() { wait(); }

void ReadAhead::wait() const {
    if (read_.valid()) read_.wait();
}

std::optional<LogTable> ReadAhead::take(RowPlaces& places, const std::function<void(double percent)>& progress) {
    // The bar as the read moves on; a read already done shows it whole at once.
    if (!read_.valid()) return std::nullopt;
    constexpr auto glance = std::chrono::milliseconds(20);
    while (read_.wait_for(glance) != std::future_status::ready) progress(percent_);
    Read read = read_.get();
    if (read.table) {
        progress(100.0);
        places = std::move(read.places);
    }
    return std::move(read.table);
}

}  // namespace logview
