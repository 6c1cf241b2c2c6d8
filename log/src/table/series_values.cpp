/*
 * Reads a series raw, with missing values as zero, or smoothed, one row or a range at a time, and
 * fills a column of power.
 */
#include "log/table/series_values.h"

#include <algorithm>

#include "log/table/row_values.h"
#include "log/table/smoothing.h"

namespace logview {

double SeriesValues::operator[](std::size_t row) const noexcept {
    if (!missing_as_zero_) return source_[row];
    if (window_ == 1) return current_or_zero(source_[row]);
    double value = 0;
    // Uses the routine copy() uses, so single rows and ranges agree.
    smooth_current_rows(source_, window_, row, row + 1, &value);
    return value;
}

void SeriesValues::copy(std::size_t first, std::size_t end, double* out) const noexcept {
    const auto from = source_.begin() + static_cast<std::ptrdiff_t>(first);
    const auto to = source_.begin() + static_cast<std::ptrdiff_t>(end);
    if (!missing_as_zero_)
        std::copy(from, to, out);
    else if (window_ == 1)
        std::transform(from, to, out, current_or_zero);
    else
        smooth_current_rows(source_, window_, first, end, out);
}

void fill_power(const LogTable& table, std::size_t first, NumberColumn& into) {
    const std::span<const double> current = table.current_A(), voltage = table.voltage_V();
    // Cut to the old size before the resize, so rows new to `into` are computed even if `first`
    // lies beyond them. Earlier rows keep their values, and NaN in either factor gives NaN.
    first = std::min(first, into.size());
    into.resize(table.row_count());
    for (std::size_t row = first; row < into.size(); ++row) into[row] = voltage[row] * current[row];
}

}  // namespace logview
