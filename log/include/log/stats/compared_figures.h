#pragma once

#include <cstddef>
#include <optional>

#include "log/table/log_table.h"

namespace logview {

// What one item of a comparison (a whole log, or a cycle of one) amounts to.
struct ComparedFigures {
    double duration_s = 0;  // the intervals of the rows after the first: its last row's time since its first
    double charge_in_ah = 0, charge_out_ah = 0, net_ah = 0;  // each row with its own interval, as the summary
    double peak_charge_a = 0;     // the largest positive current, 0 when none
    double peak_discharge_a = 0;  // the most negative current, 0 when none
    std::optional<double> temp_min, temp_max;
    std::optional<double> wh_in, wh_out;  // with a voltage: energy as the summary counts it
    bool operator==(const ComparedFigures&) const = default;
};

// Rows [first, end) of `table` (end clamped to its row count); an empty range
// gives zeros and no temperatures.
ComparedFigures compared_figures(const LogTable& table, std::size_t first, std::size_t end);

// `item` less `reference`, field by field; a temperature or an energy only where both have one.
ComparedFigures difference(const ComparedFigures& item, const ComparedFigures& reference);

}  // namespace logview
