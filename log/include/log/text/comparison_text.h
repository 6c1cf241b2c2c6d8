#pragma once

#include <string>
#include <vector>

#include "log/stats/compared_figures.h"
#include "log/text/analysis_report.h"

namespace logview {

// The comparison's table as shown: a row per figure, a column per item named
// by `names` and, after each item but the first, its difference to the first
// ("Δ " and its name). Numbers as the summary writes them (А·ч with 3
// decimals, А with 2, °C with 1, Вт·ч with 3, durations H:MM:SS), differences
// with their sign, "—" where a value is missing; the energy rows only when an
// item has a voltage.
TextTable comparison_cells(const std::vector<std::string>& names, const std::vector<ComparedFigures>& figures);

}  // namespace logview
