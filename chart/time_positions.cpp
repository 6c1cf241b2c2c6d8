#include "time_positions.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "log/log_table.h"

namespace logview::chart {

void TimeLabels::push_back(std::string_view label) {
    chars_.append(label);
    ends_.push_back(chars_.size());
}

void TimeLabels::reserve(std::size_t count, std::size_t bytes) {
    ends_.reserve(count);
    chars_.reserve(bytes);
}

std::string_view TimeLabels::label_near(double x) const noexcept {
    if (empty() || !std::isfinite(x)) return {};
    // Tick values are computed in floating point: allow for rounding at the ends.
    constexpr double end_tolerance = 1e-9;
    const double last = static_cast<double>(size() - 1);
    if (x < -end_tolerance || x > last + end_tolerance) return {};
    const double nearest = std::round(std::clamp(x, 0.0, last));
    return (*this)[static_cast<std::size_t>(nearest)];
}

std::int64_t hms_seconds(std::string_view label) noexcept {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const std::size_t n = label.size();
    // At least "H:MM:SS"; at most 12 hour digits so the value cannot overflow.
    if (n < 7 || n > 18) return -1;
    const std::size_t h_end = n - 6;
    if (label[h_end] != ':' || label[n - 3] != ':') return -1;
    std::int64_t hours = 0;
    for (std::size_t i = 0; i < h_end; ++i) {
        if (!digit(label[i])) return -1;
        hours = hours * 10 + (label[i] - '0');
    }
    const char m1 = label[h_end + 1], m2 = label[h_end + 2], s1 = label[n - 2], s2 = label[n - 1];
    if (!digit(m1) || !digit(m2) || !digit(s1) || !digit(s2)) return -1;
    return hours * 3600 + ((m1 - '0') * 10 + (m2 - '0')) * 60 + (s1 - '0') * 10 + (s2 - '0');
}

TimePositions compute_time_positions(const TextColumn& elapsed) {
    // Logs mostly repeat a label over consecutive rows and otherwise count up,
    // so a hash lookup per row (over a second on ten million rows) is avoided:
    // a row equal to the row before shares its position; an H:MM:SS label whose
    // value exceeds every earlier one is new (equal texts have equal values).
    // Only the remaining rows consult a map of earlier labels, which is filled
    // lazily up to the labels seen so far when it is first needed.
    const std::size_t rows = elapsed.size();
    TimePositions out;
    out.x.resize(rows);

    std::unordered_map<std::string_view, std::size_t> earlier;  // views into `elapsed`
    std::vector<std::size_t> first_row;  // row where each position first appeared
    std::size_t indexed = 0;              // positions [0, indexed) are in `earlier`
    std::int64_t largest = -1;            // largest H:MM:SS value so far
    std::string_view previous;
    std::size_t previous_position = 0;

    for (std::size_t row = 0; row < rows; ++row) {
        if (elapsed.is_missing(row) && row > 0) {
            out.x[row] = static_cast<double>(previous_position);
            continue;
        }
        const std::string_view label = elapsed[row];
        if (row > 0 && label == previous) {
            out.x[row] = static_cast<double>(previous_position);
            continue;
        }
        std::size_t position = first_row.size();
        const std::int64_t value = hms_seconds(label);
        bool is_new = value > largest;
        if (!is_new) {
            for (; indexed < first_row.size(); ++indexed) earlier.emplace(elapsed[first_row[indexed]], indexed);
            const auto found = earlier.find(label);
            is_new = found == earlier.end();
            if (!is_new) position = found->second;
        }
        if (is_new) {
            first_row.push_back(row);
            if (value > largest) largest = value;
        }
        if (row > 0 && position < previous_position) out.non_decreasing = false;
        out.x[row] = static_cast<double>(position);
        previous = label;
        previous_position = position;
    }

    std::size_t bytes = 0;
    for (std::size_t row : first_row) bytes += elapsed[row].size();
    auto labels = std::make_shared<TimeLabels>();
    labels->reserve(first_row.size(), bytes);
    for (std::size_t row : first_row) labels->push_back(elapsed[row]);
    out.labels = std::move(labels);
    return out;
}

}  // namespace logview::chart
