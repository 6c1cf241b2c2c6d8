#pragma once

#include <string>
#include <vector>

#include "log/stats/energy_sums.h"
#include "log/stats/log_statistics.h"

namespace logview {

// `value` in fixed-point notation with `decimals` decimals, rounded to nearest,
// a point as separator whatever the locale; a zero (-0.0 too) without a sign,
// a value that is not finite as "inf", "-inf" or "nan".
std::string format_fixed(double value, int decimals);

// The decimals, 3 to 6, that a column's values are written with: 3, or more
// where 3 would write its lowest and highest value alike (a cell's voltage at
// rest, 3.30093 to 3.30117 V); 3 when they are equal.
int decimals_apart(double lowest, double highest);

// The fifteen lines of the statistics panel, locale-independent.
std::vector<std::string> format_statistics(const LogStatistics& statistics);

// The energy's six lines beside the statistics panel: "🔋 Энергия:", energy
// in, out and net in Вт·ч and the mean voltages in charge and discharge in В,
// 3 decimals each, "—" for a mean over no time.
std::vector<std::string> format_energy(const EnergyStatistics& energy);

// The lines joined by single line feeds, no line feed after the last one.
std::string join_lines(const std::vector<std::string>& lines);

}  // namespace logview
