#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "log/table/log_table.h"

namespace logview {

// What the gap rows (the rows whose interval exceeds gap_factor times the
// median, LogQuality's gaps) of a stretch of rows amount to: the summary
// counts their current over the pause as any other row's.
struct GapFigures {
    std::size_t gaps = 0;
    double seconds = 0.0;               // the sum of their intervals
    double ah_in = 0.0, ah_out = 0.0;   // the charge the summary counts over them, as total_in and total_out
};

// A log's gap rows in row order with running sums, so that the gaps of any
// row range are told without a pass over its rows. Made from the table as it
// is and the median the quality report found (none: no gaps).
class GapRows {
public:
    GapRows() = default;
    GapRows(const LogTable& table, const std::optional<double>& median_interval_s);

    // The gap rows in [first, end).
    GapFigures between(std::size_t first, std::size_t end) const;
    std::size_t size() const noexcept { return rows_.size(); }

private:
    std::vector<std::size_t> rows_;
    // Sums over the gap rows before each one, and all of them last (size() + 1 each).
    std::vector<double> seconds_, ah_in_, ah_out_;
};

}  // namespace logview
