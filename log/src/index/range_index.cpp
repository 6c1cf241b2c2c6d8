#include "log/index/range_index.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace logview {
namespace detail {

SeriesSummary SeriesSummary::join(const SeriesSummary& a, const SeriesSummary& b) noexcept {
    if (a.first == no_row && a.missing == 0) return b;
    if (b.first == no_row && b.missing == 0) return a;
    SeriesSummary out = a;
    out.missing = a.missing + b.missing;
    if (out.first_missing == no_row) out.first_missing = b.first_missing;
    if (b.first == no_row) return out;
    if (a.first == no_row) {
        out.min = b.min, out.max = b.max, out.min_row = b.min_row, out.max_row = b.max_row;
        out.first = b.first, out.last = b.last;
        out.first_value = b.first_value, out.last_value = b.last_value;
        return out;
    }
    // `a` holds the earlier rows: on a tie its row stays.
    if (b.min < a.min) out.min = b.min, out.min_row = b.min_row;
    if (b.max > a.max) out.max = b.max, out.max_row = b.max_row;
    out.last = b.last;
    out.last_value = b.last_value;
    return out;
}

StatisticsSums StatisticsSums::join(const StatisticsSums& a, const StatisticsSums& b) noexcept {
    StatisticsSums out;
    out.charge_in = a.charge_in + b.charge_in;
    out.charge_out = a.charge_out + b.charge_out;
    out.sum_pos = a.sum_pos + b.sum_pos;
    out.sum_neg = a.sum_neg + b.sum_neg;
    out.count_pos = a.count_pos + b.count_pos;
    out.count_neg = a.count_neg + b.count_neg;
    out.max_pos = a.count_pos == 0 ? b.max_pos : b.count_pos == 0 ? a.max_pos : std::max(a.max_pos, b.max_pos);
    out.min_neg = a.count_neg == 0 ? b.min_neg : b.count_neg == 0 ? a.min_neg : std::min(a.min_neg, b.min_neg);
    out.duration_s = a.duration_s + b.duration_s;
    out.temp_sum = a.temp_sum + b.temp_sum;
    out.temp_count = a.temp_count + b.temp_count;
    out.temp_min = a.temp_count == 0 ? b.temp_min : b.temp_count == 0 ? a.temp_min : std::min(a.temp_min, b.temp_min);
    out.temp_max = a.temp_count == 0 ? b.temp_max : b.temp_count == 0 ? a.temp_max : std::max(a.temp_max, b.temp_max);
    return out;
}

}  // namespace detail

void SeriesIndex::extend(SeriesValues values, std::size_t first_changed) {
    // Whole blocks before the first changed row stay; the rest is read again.
    const std::size_t kept =
        std::min({first_changed, values_.size(), values.size()}) / range_block_rows * range_block_rows;
    tree_.truncate(kept);
    while (!missing_runs_.empty() && missing_runs_.back().first >= kept) missing_runs_.pop_back();
    if (!missing_runs_.empty()) missing_runs_.back().end = std::min(missing_runs_.back().end, kept);
    values_ = values;
    tree_.grow(values.size(), [this](std::size_t first, std::size_t end) { return read(first, end); });
    for (std::size_t block = kept / range_block_rows; block < tree_.blocks().size(); ++block)
        if (tree_.blocks()[block].missing > 0)
            note_missing(block * range_block_rows, std::min(size(), (block + 1) * range_block_rows));
    update_pieces(kept);
}

void SeriesIndex::update_pieces(std::size_t kept) {
    const std::size_t count = missing_runs_.size() + 1;
    if (count > values_.size() / range_block_rows + 1) {
        pieces_ = {};
        return;
    }
    // Piece k ends where missing run k starts; those ending by `kept` read rows that did not change.
    std::size_t valid = 0;
    while (valid < std::min(pieces_.size(), missing_runs_.size()) && missing_runs_[valid].first <= kept) ++valid;
    pieces_.resize(valid);
    for (std::size_t k = valid; k < count; ++k) {
        const std::size_t first = k == 0 ? 0 : missing_runs_[k - 1].end;
        const std::size_t end = k < missing_runs_.size() ? missing_runs_[k].first : values_.size();
        pieces_.push_back(tree_.query(first, end, [this](std::size_t from, std::size_t to) { return read(from, to); }));
    }
}

void SeriesIndex::note_missing(std::size_t first, std::size_t end) {
    std::array<double, range_block_rows> values{};
    for (std::size_t from = first; from < end; from += values.size()) {
        const std::size_t to = std::min(end, from + values.size());
        values_.copy(from, to, values.data());
        for (std::size_t row = from; row < to; ++row) {
            if (!std::isnan(values[row - from])) continue;
            if (!missing_runs_.empty() && missing_runs_.back().end == row)
                ++missing_runs_.back().end;
            else
                missing_runs_.push_back({row, row + 1});
        }
    }
}

namespace {

// The summary of rows [first, first + count) whose values are v[0, count).
detail::SeriesSummary summarise(const double* v, std::size_t first, std::size_t count) noexcept {
    // One branch-free pass for the extremes and the count of missing values,
    // in four lanes (one running minimum waits for the comparison before it;
    // four keep the processor busy), two at a step as the compiler's pairs of
    // doubles (one instruction compares or picks both), then short searches
    // for the rows that hold them. A NaN fails every comparison, so it is
    // never an extreme.
    using DoublePair = double __attribute__((vector_size(16)));
    using CountPair = std::int64_t __attribute__((vector_size(16)));
    detail::SeriesSummary out;
    if (count == 0) return out;
    constexpr double inf = std::numeric_limits<double>::infinity();
    DoublePair low01 = {inf, inf}, low23 = low01;
    DoublePair high01 = {-inf, -inf}, high23 = high01;
    CountPair missing01 = {0, 0}, missing23 = missing01;
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        DoublePair v01, v23;
        std::memcpy(&v01, v + i, sizeof v01);
        std::memcpy(&v23, v + i + 2, sizeof v23);
        low01 = v01 < low01 ? v01 : low01;
        low23 = v23 < low23 ? v23 : low23;
        high01 = v01 > high01 ? v01 : high01;
        high23 = v23 > high23 ? v23 : high23;
        missing01 -= v01 != v01;  // a true comparison is -1 in its lane
        missing23 -= v23 != v23;
    }
    double low0 = low01[0], low1 = low01[1], low2 = low23[0], low3 = low23[1];
    double high0 = high01[0], high1 = high01[1], high2 = high23[0], high3 = high23[1];
    auto missing = static_cast<std::size_t>(missing01[0] + missing01[1] + missing23[0] + missing23[1]);
    for (; i < count; ++i) {
        low0 = v[i] < low0 ? v[i] : low0;
        high0 = v[i] > high0 ? v[i] : high0;
        missing += std::isnan(v[i]) ? std::size_t{1} : 0;
    }
    const double lowest = std::min({low0, low1, low2, low3});
    const double highest = std::max({high0, high1, high2, high3});
    out.missing = missing;
    if (out.missing > 0) {
        i = 0;
        while (!std::isnan(v[i])) ++i;
        out.first_missing = first + i;
        if (out.missing == count) return out;
    }
    i = 0;
    while (std::isnan(v[i])) ++i;
    const std::size_t first_present = i;
    out.first = first + i;
    out.first_value = v[i];
    i = count - 1;
    while (std::isnan(v[i])) --i;
    out.last = first + i;
    out.last_value = v[i];
    out.min = lowest;
    out.max = highest;
    for (i = first_present; v[i] != lowest; ++i) {
    }
    out.min_row = first + i;
    for (i = first_present; v[i] != highest; ++i) {
    }
    out.max_row = first + i;
    return out;
}

}  // namespace

detail::SeriesSummary SeriesIndex::read(std::size_t first, std::size_t end) const noexcept {
    // The values are made on request (a smoothed curve is averaged here), a
    // block or two at a time.
    std::array<double, 2 * range_block_rows> values;
    detail::SeriesSummary out;
    for (std::size_t from = first; from < end; from += values.size()) {
        const std::size_t to = std::min(end, from + values.size());
        values_.copy(from, to, values.data());
        out = detail::SeriesSummary::join(out, summarise(values.data(), from, to - from));
    }
    return out;
}

detail::SeriesSummary SeriesIndex::summary(std::size_t first, std::size_t end, std::size_t k) const {
    if (!pieces_.empty() && first < end) {
        const std::size_t piece_first = k == 0 ? 0 : missing_runs_[k - 1].end;
        const std::size_t piece_end = k < missing_runs_.size() ? missing_runs_[k].first : size();
        if (piece_first == first && piece_end == end) return pieces_[k];
    }
    return tree_.query(first, end, [this](std::size_t from, std::size_t to) { return read(from, to); });
}

SeriesRange SeriesIndex::range_of(const detail::SeriesSummary& s) const {
    SeriesRange out;
    out.first_missing = s.first_missing;
    out.missing = s.missing;
    if (s.first != no_row) {
        out.min = RowValue{s.min_row, s.min};
        out.max = RowValue{s.max_row, s.max};
        out.first = RowValue{s.first, s.first_value};
        out.last = RowValue{s.last, s.last_value};
    }
    return out;
}

SeriesRange SeriesIndex::range(std::size_t first, std::size_t end) const {
    end = std::min(end, size());
    // The piece `first` lies in, if any: a range that is exactly one is answered from its summary.
    const std::size_t k = static_cast<std::size_t>(
        std::partition_point(missing_runs_.begin(), missing_runs_.end(),
                             [first](const MissingRun& run) { return run.end <= first; }) -
        missing_runs_.begin());
    return range_of(summary(first, end, k));
}

std::size_t SeriesIndex::next_missing(std::size_t row) const noexcept {
    // The first run that ends after `row`.
    const auto run = std::upper_bound(missing_runs_.begin(), missing_runs_.end(), row,
                                      [](std::size_t r, const MissingRun& m) { return r < m.end; });
    if (run == missing_runs_.end()) return no_row;
    return std::max(row, run->first);
}

std::size_t SeriesIndex::next_present(std::size_t row) const noexcept {
    const auto run = std::upper_bound(missing_runs_.begin(), missing_runs_.end(), row,
                                      [](std::size_t r, const MissingRun& m) { return r < m.end; });
    if (run == missing_runs_.end() || row < run->first) return std::min(row, values_.size());
    return run->end;
}

void StatisticsIndex::extend(const LogTable& table) {
    current_ = table.current_A();
    temperature_ = table.temperature_C();
    intervals_.emplace(table);
    tree_.grow(table.row_count(), [this](std::size_t first, std::size_t end) { return read(first, end); });
}

detail::StatisticsSums StatisticsIndex::read(std::size_t first, std::size_t end) const noexcept {
    // The same arithmetic, row by row, as compute_range_statistics.
    detail::StatisticsSums out;
    const RowIntervals& intervals = *intervals_;
    for (std::size_t row = first; row < end; ++row) {
        const double current = current_or_zero(current_[row]);
        const double dt = intervals[row];
        out.duration_s += dt;
        if (current > 0.0) {
            out.charge_in += current * dt;
            out.sum_pos += current;
            out.max_pos = out.count_pos++ == 0 ? current : std::max(out.max_pos, current);
        } else if (current < 0.0) {
            out.charge_out += -current * dt;
            out.sum_neg += current;
            out.min_neg = out.count_neg++ == 0 ? current : std::min(out.min_neg, current);
        }
        const double temperature = temperature_[row];
        if (std::isnan(temperature)) continue;
        out.temp_min = out.temp_count == 0 ? temperature : std::min(out.temp_min, temperature);
        out.temp_max = out.temp_count == 0 ? temperature : std::max(out.temp_max, temperature);
        out.temp_sum += temperature;
        ++out.temp_count;
    }
    return out;
}

RangeStatistics StatisticsIndex::statistics(std::size_t first, std::size_t end) const {
    const detail::StatisticsSums s =
        tree_.query(first, end, [this](std::size_t from, std::size_t to) { return read(from, to); });
    RangeStatistics range;
    LogStatistics& out = range.statistics;
    range.duration_s = s.duration_s;
    out.total_in = s.charge_in / 3600.0;
    out.total_out = s.charge_out / 3600.0;
    out.net_balance = out.total_in - out.total_out;
    out.max_pos = s.count_pos > 0 ? s.max_pos : 0.0;
    out.min_neg = s.count_neg > 0 ? s.min_neg : 0.0;
    out.avg_pos = s.count_pos > 0 ? s.sum_pos / static_cast<double>(s.count_pos) : 0.0;
    out.avg_neg = s.count_neg > 0 ? s.sum_neg / static_cast<double>(s.count_neg) : 0.0;
    if (s.temp_count > 0) {
        out.temp_min = s.temp_min;
        out.temp_max = s.temp_max;
        out.temp_mean = s.temp_sum / static_cast<double>(s.temp_count);
    }
    return range;
}

}  // namespace logview
