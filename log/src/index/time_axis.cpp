#include "log/index/time_axis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <span>

#include "log/table/row_values.h"

namespace logview {

namespace {

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// Two digits below 60 at text[at], as a number; -1 otherwise.
int two_digits_below_60(std::string_view text, std::size_t at) noexcept {
    if (at + 2 > text.size() || !is_digit(text[at]) || !is_digit(text[at + 1])) return -1;
    const int value = (text[at] - '0') * 10 + (text[at + 1] - '0');
    return value < 60 ? value : -1;
}

// The labels of a log's rows as seconds, for logs whose steps are the labels'.
class LabelSeconds {
public:
    LabelSeconds(const LogTable& table, const TimePositions& positions)
        : positions_(positions), labels_(*positions.labels) {
        const TextColumn* elapsed = table.text(columns::elapsed_hms);
        // Missing cells at the very start of the column share position 0, the empty label.
        absent_first_ = elapsed && elapsed->size() > 0 && elapsed->is_missing(0);
    }

    // The position of the first present label (labels_.size() when none is).
    std::size_t first_present() const noexcept { return absent_first_ ? 1 : 0; }
    bool absent(std::size_t position) const noexcept { return absent_first_ && position == 0; }

    std::optional<double> of_position(std::size_t position) const noexcept {
        if (position == cached_position_) return cached_seconds_;
        cached_position_ = position;
        const std::int64_t whole = labels_.seconds_at(position);
        cached_seconds_ = whole >= 0 ? std::optional<double>(static_cast<double>(whole))
                                     : hms_fraction_seconds(labels_.text_at(position));
        return cached_seconds_;
    }

    // The step to row >= 1: from the last present label before it to its own, 0 when it has none.
    double step(std::size_t row) const noexcept {
        const std::size_t from = positions_.x[row - 1];
        const std::size_t to = positions_.x[row];
        if (from == to || absent(from)) return 0.0;
        const std::optional<double> before = of_position(from);
        const std::optional<double> after = of_position(to);
        return before && after ? *after - *before : 0.0;
    }

    // Every present label reads as H:MM:SS[.fff] and none goes back; at least one is present.
    bool rule_holds() const noexcept {
        if (!positions_.non_decreasing || first_present() >= labels_.size()) return false;
        double previous = -1.0;
        for (std::size_t p = first_present(); p < labels_.size(); ++p) {
            const std::optional<double> seconds = of_position(p);
            if (!seconds || *seconds < previous) return false;
            previous = *seconds;
        }
        return true;
    }

private:
    const TimePositions& positions_;
    const TimeLabels& labels_;
    bool absent_first_ = false;
    mutable std::size_t cached_position_ = static_cast<std::size_t>(-1);
    mutable std::optional<double> cached_seconds_;
};

// The steps of rows >= 1 of one kind, row by row.
class Steps {
public:
    Steps(const LogTable& table, const TimePositions& positions, TimeAxisSteps kind)
        : kind_(kind), intervals_(table), labels_(table, positions) {}

    double operator()(std::size_t row) const noexcept {
        switch (kind_) {
        case TimeAxisSteps::timestamps: return intervals_[row];
        case TimeAxisSteps::labels: return labels_.step(row);
        case TimeAxisSteps::one_second_per_row: break;
        }
        return 1.0;
    }

private:
    TimeAxisSteps kind_;
    RowIntervals intervals_;
    LabelSeconds labels_;
};

// The median of `values` (reordered), the mean of the two middle ones for an even count.
std::optional<double> median_of(std::span<double> values) {
    if (values.empty()) return std::nullopt;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 == 1) return *middle;
    return std::midpoint(*std::max_element(values.begin(), middle), *middle);
}

std::optional<double> dated_start(const LogTable& table) {
    for (const double stamp : table.numeric(columns::timestamp_ms))
        if (!std::isnan(stamp)) return stamp >= first_dated_stamp_ms ? std::optional<double>(stamp) : std::nullopt;
    return std::nullopt;
}

// x of rows [first, size) from x of the row before, and the gaps of all rows by the median now set.
void place_rows(TimeAxis& axis, const Steps& steps, std::size_t first) {
    std::vector<double>& x = axis.x;
    if (!x.empty() && first == 0) x[0] = 0.0;
    const double gap_above = axis.median_step_s ? gap_factor * *axis.median_step_s : HUGE_VAL;
    std::vector<std::size_t>& gaps = axis.gap_rows;
    gaps.erase(std::lower_bound(gaps.begin(), gaps.end(), std::max<std::size_t>(first, 1)), gaps.end());
    for (std::size_t row = std::max<std::size_t>(first, 1); row < x.size(); ++row) {
        const double step = steps(row);
        x[row] = x[row - 1] + step;
        if (step > gap_above) gaps.push_back(row);
    }
}

}  // namespace

std::optional<double> hms_fraction_seconds(std::string_view label) noexcept {
    std::size_t at = 0;
    double hours = 0;
    while (at < label.size() && is_digit(label[at])) hours = hours * 10 + (label[at++] - '0');
    if (at == 0 || at > 15 || at >= label.size() || label[at] != ':') return std::nullopt;
    const int minutes = two_digits_below_60(label, at + 1);
    if (minutes < 0 || at + 3 >= label.size() || label[at + 3] != ':') return std::nullopt;
    const int seconds = two_digits_below_60(label, at + 4);
    if (seconds < 0) return std::nullopt;
    at += 6;
    double whole = hours * 3600 + minutes * 60 + seconds;
    if (at == label.size()) return whole;
    if (label[at] != '.' || at + 1 == label.size()) return std::nullopt;
    std::uint64_t digits = 0;
    double scale = 1;
    for (++at; at < label.size(); ++at) {
        if (!is_digit(label[at])) return std::nullopt;
        if (scale < 1e18) digits = digits * 10 + static_cast<std::uint64_t>(label[at] - '0'), scale *= 10;
    }
    return whole + static_cast<double>(digits) / scale;
}

std::optional<std::size_t> TimeAxis::gap_around(double t) const noexcept {
    const auto after = std::upper_bound(x.begin(), x.end(), t);
    if (after == x.begin() || after == x.end()) return std::nullopt;
    const auto row = static_cast<std::size_t>(after - x.begin());
    if (!(x[row - 1] < t) || !std::binary_search(gap_rows.begin(), gap_rows.end(), row)) return std::nullopt;
    return row;
}

TimeAxisSteps time_axis_steps(const LogTable& table, const TimePositions& positions) {
    if (table.has_column(columns::timestamp_ms)) return TimeAxisSteps::timestamps;
    return LabelSeconds(table, positions).rule_holds() ? TimeAxisSteps::labels : TimeAxisSteps::one_second_per_row;
}

bool has_positive_time_step(const LogTable& table, const TimePositions& positions) {
    const std::size_t rows = positions.x.size();
    if (table.has_column(columns::timestamp_ms)) {
        const RowIntervals intervals(table);
        for (std::size_t row = 1; row < rows; ++row)
            if (intervals[row] > 0) return true;
        return false;
    }
    if (rows < 2) return false;
    // Without stamps, only labels that all read as one and the same time give no step:
    // any other label either steps forward or breaks the label rule (one second a row).
    const LabelSeconds labels(table, positions);
    if (!positions.non_decreasing) return true;
    std::optional<double> first;
    for (std::size_t p = labels.first_present(); p < positions.labels->size(); ++p) {
        const std::optional<double> seconds = labels.of_position(p);
        if (!seconds || (first && *seconds != *first)) return true;
        first = seconds;
    }
    return !first;  // no label present at all: one second a row
}

TimeAxis compute_time_axis(const LogTable& table, const TimePositions& positions) {
    TimeAxis axis;
    axis.steps = time_axis_steps(table, positions);
    const Steps steps(table, positions, axis.steps);
    axis.x.resize(positions.x.size());
    // The positive steps are gathered at the front of x for their median, then x is written over them.
    std::size_t positive = 0;
    for (std::size_t row = 1; row < axis.x.size(); ++row)
        if (const double step = steps(row); step > 0) axis.x[positive++] = step;
    axis.median_step_s = median_of(std::span<double>(axis.x.data(), positive));
    place_rows(axis, steps, 0);
    axis.start_ms = dated_start(table);
    return axis;
}

void extend_time_axis(TimeAxis& axis, const LogTable& table, const TimePositions& positions,
                      std::size_t first_changed) {
    const TimeAxisSteps kind = time_axis_steps(table, positions);
    if (kind != axis.steps || first_changed == 0) {
        axis = compute_time_axis(table, positions);
        return;
    }
    const Steps steps(table, positions, kind);
    std::vector<double> positive;
    for (std::size_t row = 1; row < positions.x.size(); ++row)
        if (const double step = steps(row); step > 0) positive.push_back(step);
    const std::optional<double> median = median_of(positive);
    first_changed = std::min(first_changed, axis.x.size());
    axis.x.resize(positions.x.size());
    if (median != axis.median_step_s) {
        axis.median_step_s = median;
        axis.gap_rows.clear();
        place_rows(axis, steps, 0);
    } else {
        place_rows(axis, steps, first_changed);
    }
    axis.start_ms = dated_start(table);
}

RowRange rows_between(const TimeAxis& axis, double lower, double upper) {
    if (!(lower <= upper)) return {};
    const auto first = std::lower_bound(axis.x.begin(), axis.x.end(), lower);
    const auto last = std::upper_bound(first, axis.x.end(), upper);
    return {static_cast<std::size_t>(first - axis.x.begin()), static_cast<std::size_t>(last - axis.x.begin())};
}

}  // namespace logview
