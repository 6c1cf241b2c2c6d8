#include "log/index/time_axis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <span>

#include "log/table/row_values.h"
#include "index/median_bracket.h"
#include "log/util/shared_tasks.h"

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
        if (first_present() >= labels_.size()) return false;
        double previous = -1.0;
        for (std::size_t p = first_present(); p < labels_.size(); ++p) {
            const std::optional<double> seconds = of_position(p);
            if (!seconds || (positions_.non_decreasing && *seconds < previous)) return false;
            previous = *seconds;
        }
        if (positions_.non_decreasing) return true;
        // A label may come back after another text of its second ("0:00:01",
        // "0:00:01.0", "0:00:01"): the rows' seconds, not their positions, must not go back.
        const auto& x = positions_.x;
        previous = -1.0;
        for (std::size_t row = 0; row < x.size(); ++row) {
            if (absent(x[row])) continue;
            const double seconds = *of_position(x[row]);
            if (seconds < previous) return false;
            previous = seconds;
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

constexpr std::size_t parallel_rows = 1'000'000;  // from here on the pass is shared among the cores

std::optional<double> dated_start(const LogTable& table) {
    for (const double stamp : table.numeric(columns::timestamp_ms))
        if (!std::isnan(stamp)) return stamp >= first_dated_stamp_ms ? std::optional<double>(stamp) : std::nullopt;
    return std::nullopt;
}

}  // namespace

std::optional<double> hms_fraction_seconds(std::string_view label) noexcept {
    std::size_t at = 0;
    std::int64_t hours = 0;
    for (; at < label.size() && is_digit(label[at]); ++at) {
        hours = hours * 10 + (label[at] - '0');
        if (hours > hms_seconds_limit / 3600) return std::nullopt;  // beyond the limit, and never overflowing
    }
    if (at == 0 || at >= label.size() || label[at] != ':') return std::nullopt;
    const int minutes = two_digits_below_60(label, at + 1);
    if (minutes < 0 || at + 3 >= label.size() || label[at + 3] != ':') return std::nullopt;
    const int seconds = two_digits_below_60(label, at + 4);
    if (seconds < 0) return std::nullopt;
    at += 6;
    const std::int64_t whole_seconds = hours * 3600 + minutes * 60 + seconds;
    if (whole_seconds >= hms_seconds_limit) return std::nullopt;
    const auto whole = static_cast<double>(whole_seconds);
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

double TimeAxis::label_seconds(std::size_t position) const noexcept {
    const TimeLabels& labels = *positions_->labels;
    const std::int64_t whole = labels.seconds_at(position);
    return whole >= 0 ? static_cast<double>(whole) : hms_fraction_seconds(labels.text_at(position)).value_or(0.0);
}

double TimeAxis::x(std::size_t row) const noexcept {
    switch (steps_) {
    case TimeAxisSteps::timestamps: {
        // Only the stretches that reach into the row's block: a few, where a
        // search of all of them read one of every few hundred rows' stretch.
        const std::size_t block = row / stretch_block_rows;
        const auto first = stretches_.begin() + static_cast<std::ptrdiff_t>(first_stretch_of_block_[block]);
        const auto end = block + 1 < first_stretch_of_block_.size()
                             ? stretches_.begin() + static_cast<std::ptrdiff_t>(first_stretch_of_block_[block + 1] + 1)
                             : stretches_.end();
        const auto after =
            std::upper_bound(first, end, row, [](std::size_t r, const Stretch& s) { return r < s.first_row; });
        return after[-1].x_at(stamps_[row]);
    }
    case TimeAxisSteps::labels: {
        const std::size_t position = positions_->x[row];
        return absent_first_label_ && position == 0 ? 0.0 : label_seconds(position) - first_seconds_;
    }
    case TimeAxisSteps::one_second_per_row: break;
    }
    return static_cast<double>(row);
}

std::size_t TimeAxis::lower_bound(double t) const noexcept {
    return first_row_past(0, [t](double at) { return !(at < t); });
}

std::size_t TimeAxis::upper_bound(double t) const noexcept {
    return first_row_past(0, [t](double at) { return !(at <= t); });
}

void TimeAxis::index_blocks() {
    block_first_x_.clear();
    block_first_x_.reserve(rows_ / stretch_block_rows + 1);
    for (std::size_t first = 0; first < rows_; first += stretch_block_rows) block_first_x_.push_back(x(first));
}

std::optional<std::size_t> TimeAxis::gap_around(double t) const noexcept {
    const std::size_t row = upper_bound(t);
    if (row == 0 || row == rows_ || !(x(row - 1) < t)) return std::nullopt;
    if (!std::binary_search(gap_rows_.begin(), gap_rows_.end(), row)) return std::nullopt;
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
    if (!labels.rule_holds()) return true;  // one second a row
    std::optional<double> first;
    for (std::size_t p = labels.first_present(); p < positions.labels->size(); ++p) {
        const std::optional<double> seconds = labels.of_position(p);
        if (!seconds || (first && *seconds != *first)) return true;
        first = seconds;
    }
    return !first;  // no label present at all: one second a row
}

TimeAxis compute_time_axis(const LogTable& table, std::shared_ptr<const TimePositions> shared_positions) {
    const TimePositions& positions = *shared_positions;
    TimeAxis axis;
    axis.steps_ = time_axis_steps(table, positions);
    axis.rows_ = positions.x.size();
    axis.start_ms_ = dated_start(table);
    const std::size_t rows = axis.rows_;
    if (axis.steps_ == TimeAxisSteps::one_second_per_row) {
        if (rows > 1) axis.median_step_s_ = 1.0;
        axis.index_blocks();
        return axis;
    }
    const LabelSeconds labels(table, positions);
    if (axis.steps_ == TimeAxisSteps::labels) {
        axis.positions_ = std::move(shared_positions);
        axis.absent_first_label_ = labels.absent(0);
        axis.first_seconds_ = labels.of_position(labels.first_present()).value_or(0.0);
    }
    const RowIntervals intervals(table);
    const std::span<const double> stamps = table.numeric(columns::timestamp_ms);
    axis.stamps_ = stamps;
    const auto step_at = [&](std::size_t row) {
        return axis.steps_ == TimeAxisSteps::timestamps ? intervals[row] : labels.step(row);
    };

    // The bracket keeps every step of a short log instead of drawing a sample.
    std::vector<double> sample;
    if (rows > 4 * sample_rows)
        visit_random_rows(1, rows, [&](std::size_t row) {
            if (const double step = step_at(row); step > 0) sample.push_back(step);
        });
    const MedianBracket bracket(std::move(sample), rows);
    // Rows whose step may be a gap, kept while the pass does not know the median yet.
    const double candidate_above = gap_factor * bracket.floor();
    const std::size_t candidate_room = rows / 64 + 4096;

    // The pass, in shares of the rows on all cores for a long log: each counts
    // its positive steps and notes where a stretch of stamps begins (a missing
    // stamp after a present one, a present one after a missing one or going back).
    struct Share {
        BracketTally tally;
        std::vector<std::size_t> candidates;
        bool candidates_overflow = false;
        std::vector<std::size_t> breaks;
    };
    // More shares than cores: a core that another program holds up leaves its shares to the others.
    const std::size_t share_count = rows >= parallel_rows ? 64 : 1;
    std::vector<Share> shares(share_count);
    // Room taken here, not on the threads: what a thread allocates stays in its
    // allocator's arena, which later phases of the window do not get back.
    for (Share& share : shares) {
        share.tally = bracket.tally(share_count);
        share.candidates.reserve(candidate_room / share_count);
        share.breaks.reserve(rows / share_count / 256 + 64);
    }
    share_tasks(share_count > 1, share_count, [&](std::size_t k) {
        // Worked on this thread's stack, not in the shares side by side: their
        // counters would share cache lines between the cores.
        Share share = std::move(shares[k]);
        const std::size_t first = std::max<std::size_t>(1, share_range(k, share_count, rows).first);
        const std::size_t end = share_range(k, share_count, rows).end;
        const std::size_t room = candidate_room / share_count;
        const auto candidate = [&](std::size_t row) {
            if (share.candidates.size() < room)
                share.candidates.push_back(row);
            else
                share.candidates_overflow = true;
        };
        if (axis.steps_ == TimeAxisSteps::timestamps) {
            const double* stamp = stamps.data();
            bracket.count(
                share.tally, first, end, [stamp](std::size_t row) { return (stamp[row] - stamp[row - 1]) / 1000.0; },
                [&](std::size_t row) {
                    if (std::isnan(stamp[row]) != std::isnan(stamp[row - 1]) || stamp[row] < stamp[row - 1])
                        share.breaks.push_back(row);
                },
                candidate_above, candidate);
        } else {
            const LabelSeconds own_labels(table, positions);  // its cache is its own
            bracket.count(
                share.tally, first, end, [&](std::size_t row) { return own_labels.step(row); }, [](std::size_t) {},
                candidate_above, candidate);
        }
        shares[k] = std::move(share);
    });
    BracketTally tally = std::move(shares.front().tally);
    std::vector<std::size_t> candidates = std::move(shares.front().candidates);
    bool candidates_overflow = shares.front().candidates_overflow;
    for (std::size_t k = 1; k < share_count; ++k) {
        tally.join(std::move(shares[k].tally));
        candidates.insert(candidates.end(), shares[k].candidates.begin(), shares[k].candidates.end());
        candidates_overflow = candidates_overflow || shares[k].candidates_overflow;
    }
    if (axis.steps_ == TimeAxisSteps::timestamps && rows > 0) {
        std::vector<TimeAxis::Stretch>& stretches = axis.stretches_;
        stretches.push_back({0, 0.0, stamps[0], std::isnan(stamps[0])});
        for (const Share& share : shares)
            for (const std::size_t row : share.breaks) {
                const double x_before = stretches.back().x_at(stamps[row - 1]);
                stretches.push_back({row, x_before, stamps[row], std::isnan(stamps[row])});
            }
        axis.first_stretch_of_block_.reserve(rows / TimeAxis::stretch_block_rows + 1);
        std::size_t stretch = 0;
        for (std::size_t first = 0; first < rows; first += TimeAxis::stretch_block_rows) {
            while (stretch + 1 < stretches.size() && stretches[stretch + 1].first_row <= first) ++stretch;
            axis.first_stretch_of_block_.push_back(stretch);
        }
    }
    shares = {};

    std::optional<double> median = bracket.median(tally);
    const bool misled = !median && tally.count > 0;
    if (misled) {
        // A second pass, keeping the steps inside the bracket, which were too
        // varied to count by value; then, should the sample have misled, a third keeping them all.
        tally = {};
        const auto keep_steps = [&](const MedianBracket& by, BracketTally& into) {
            by.count(into, 1, rows, step_at, [](std::size_t) {}, HUGE_VAL, [](std::size_t) {});
            return by.median(into);
        };
        BracketTally inside = bracket.tally(1, true);
        median = keep_steps(bracket, inside);
        if (!median) {
            inside = {};
            const MedianBracket everything(std::vector<double>{}, 0);
            BracketTally all = everything.tally(1);
            median = keep_steps(everything, all);
        }
    }
    axis.median_step_s_ = median;
    axis.index_blocks();
    if (!median) return axis;
    const double gap_above = gap_factor * *median;
    if (misled || candidates_overflow) {
        for (std::size_t row = 1; row < rows; ++row)
            if (step_at(row) > gap_above) axis.gap_rows_.push_back(row);
    } else {
        for (const std::size_t row : candidates)
            if (step_at(row) > gap_above) axis.gap_rows_.push_back(row);
    }
    return axis;
}

void extend_time_axis(TimeAxis& axis, const LogTable& table, std::shared_ptr<const TimePositions> positions) {
    axis = compute_time_axis(table, std::move(positions));
}

RowRange rows_between(const TimeAxis& axis, double lower, double upper) {
    if (!(lower <= upper)) return {};
    const std::size_t first = axis.lower_bound(lower);
    return {first, std::max(first, axis.upper_bound(upper))};
}

}  // namespace logview
