/*
 * Finds the rows whose interval exceeds the gap limit in one pass and keeps running totals of
 * their time and charge, so that the gap figures of a row range come from two binary searches and
 * a few subtractions.
 */
#include "log/analysis/gap_rows.h"

#include <algorithm>
#include <limits>
#include <span>

#include "log/table/row_values.h"

namespace logview {

GapRows::GapRows(const LogTable& table, const std::optional<double>& median_interval_s) {
    // Each total starts with 0, so entry k sums the first k gaps and between() can index one past
    // the last gap.
    seconds_ = ah_in_ = ah_out_ = {0.0};
    if (!median_interval_s) return;
    const RowIntervals intervals(table);
    // As the quality report finds them: by their steps, the division only for a gap.
    const double gap_step = RowIntervals::longest_step_within(gap_factor * *median_interval_s);
    const std::span<const double> currents = table.current_A();
    for (std::size_t i = 1; i < currents.size(); ++i) {
        const double step = intervals.step_ms(i);
        // Negated so that a NaN step is skipped too.
        if (!(step > gap_step)) continue;
        const double dt = RowIntervals::of_step(step);
        const double ah = current_or_zero(currents[i]) * dt / 3600.0;
        rows_.push_back(i);
        seconds_.push_back(seconds_.back() + dt);
        ah_in_.push_back(ah_in_.back() + std::max(ah, 0.0));
        ah_out_.push_back(ah_out_.back() + std::max(-ah, 0.0));
    }
}

GapFigures GapRows::between(std::size_t first, std::size_t end) const {
    // Half-open: with gaps at rows 5, 9 and 20, between(6, 20) gets low 1 and high 2, so only row
    // 9 counts.
    const auto low = static_cast<std::size_t>(std::lower_bound(rows_.begin(), rows_.end(), first) - rows_.begin());
    const auto high = static_cast<std::size_t>(std::lower_bound(rows_.begin(), rows_.end(), end) - rows_.begin());
    if (high <= low) return {};
    return {.gaps = high - low,
            .seconds = seconds_[high] - seconds_[low],
            .ah_in = ah_in_[high] - ah_in_[low],
            .ah_out = ah_out_[high] - ah_out_[low]};
}

}  // namespace logview
