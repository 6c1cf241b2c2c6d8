#include "log/analysis/log_analysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <span>

#include "log/stats/energy_sums.h"
#include "log/stats/log_statistics.h"
#include "log/stats/statistics_sums.h"
#include "log/table/row_values.h"
#include "log/util/shared_tasks.h"
#include "index/median_bracket.h"

namespace logview {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double skipped = std::numeric_limits<double>::quiet_NaN();

// Order statistics of a large set of doubles from one pass over it, by counting
// rather than sorting (std::nth_element over ten million rows costs a copy and
// several passes). Pivots from a random sample bracket the wanted ranks; the
// pass counts the values below and at each pivot and keeps only the few
// strictly between, so a column of equal intervals keeps none. A NaN counted
// is no member of the set.
//
// The pass's loop holds a Tally in a local and writes kept values through a
// pointer into a buffer sized from the sample, never calling out: a call in
// the loop made the compiler keep every running sum in memory.
class RankBracket {
public:
    // `sample` is drawn at random from the set (empty: keep every value); the
    // wanted ranks lie near the fractions q_low..q_high of the set's at most `size` values.
    RankBracket(std::vector<double> sample, double q_low, double q_high, std::size_t size) {
        if (sample.empty()) {
            kept_.resize(size + 1);
            return;
        }
        std::sort(sample.begin(), sample.end());
        // The sample's count below a quantile q is binomial with deviation sqrt(m q (1 - q)): pivots four of those away.
        const double m = static_cast<double>(sample.size());
        const auto margin = [m](double q) { return 4.0 * std::sqrt(m * std::max(q * (1.0 - q), 1.0 / m)) + 2.0; };
        const double low_at = std::floor(q_low * m - margin(q_low));
        const double high_at = std::ceil(q_high * m + margin(q_high));
        if (low_at >= 0.0) low_ = sample[static_cast<std::size_t>(low_at)];
        if (high_at < m) high_ = sample[static_cast<std::size_t>(high_at)];
        // Room for twice the share of the sample strictly between the pivots.
        const auto inside = std::count_if(sample.begin(), sample.end(), [&](double v) { return v > low_ && v < high_; });
        const double share = 2.0 * static_cast<double>(inside + 1) / m;
        kept_.resize(std::min(size, static_cast<std::size_t>(share * static_cast<double>(size)) + 1024) + 1);
    }

    // One pass's counting: a value type the pass keeps in a local, with its
    // own copies of the pivots, so that the compiler holds it all in registers.
    class Tally {
    public:
        void count(double v) {
            // Without a branch: values between the pivots can be a coin toss
            // (intervals of a second and a few milliseconds either way). Every
            // value is written to the next free place, or to the spare one past
            // them once full (or while the pivots are equal), and kept by counting it.
            const std::size_t between = below_high_ - up_to_low_;
            kept_[between < room_ ? between : room_] = v;
            // Only < and <=, which a NaN fails without a second test.
            below_low_ += static_cast<std::size_t>(v < low_);
            up_to_low_ += static_cast<std::size_t>(v <= low_);
            below_high_ += static_cast<std::size_t>(v < high_);
            up_to_high_ += static_cast<std::size_t>(v <= high_);
        }

    private:
        friend class RankBracket;
        Tally(double low, double high, double* kept, std::size_t room)
            : low_(low), high_(high), kept_(kept), room_(room) {}
        double low_;
        double high_;
        double* kept_;
        std::size_t room_;
        std::size_t below_low_ = 0;
        std::size_t up_to_low_ = 0;
        std::size_t below_high_ = 0;
        std::size_t up_to_high_ = 0;
    };
    Tally tally() { return Tally(low_, high_, kept_.data(), room()); }
    void take(const Tally& tally) {
        below_ = tally.below_low_;
        at_low_ = tally.up_to_low_ - tally.below_low_;
        if (high_ != low_) {
            between_ = tally.below_high_ - tally.up_to_low_;
            at_high_ = tally.up_to_high_ - tally.below_high_;
        }
    }

    // The value at a 0-based rank in ascending order, or none when the sample
    // misled: the rank lies outside the bracket, or the values between did not fit.
    std::optional<double> value_at(std::size_t rank) {
        if (rank < below_) return std::nullopt;
        rank -= below_;
        if (rank < at_low_) return low_;
        rank -= at_low_;
        if (rank < between_) {
            if (between_ > room()) return std::nullopt;
            const auto end = kept_.begin() + static_cast<std::ptrdiff_t>(between_);
            const auto at = kept_.begin() + static_cast<std::ptrdiff_t>(rank);
            std::nth_element(kept_.begin(), at, end);
            return *at;
        }
        rank -= between_;
        if (rank < at_high_) return high_;
        return std::nullopt;
    }

private:
    // Places for values kept; one more stays spare.
    std::size_t room() const { return kept_.size() - 1; }

    double low_ = -infinity;
    double high_ = infinity;
    std::vector<double> kept_;
    // Counted values below the low pivot, equal to it, strictly between the pivots, equal to the high one.
    std::size_t below_ = 0;
    std::size_t at_low_ = 0;
    std::size_t between_ = 0;
    std::size_t at_high_ = 0;
};

constexpr std::size_t sample_size = sample_rows;

// Values of value(i) at random rows of [first, end), NaNs left out; empty when
// the range is small enough to keep whole or the values are too sparse to sample.
template <class Value>
std::vector<double> sample_values(std::size_t first, std::size_t end, const Value& value) {
    std::vector<double> sample;
    if (end - first <= 4 * sample_size) return sample;
    sample.reserve(sample_size);
    visit_random_rows(first, end, [&](std::size_t row) {
        if (const double v = value(row); !std::isnan(v)) sample.push_back(v);
    });
    if (sample.size() < sample_size / 16) sample.clear();
    return sample;
}

// The value at a 0-based rank among the non-NaN value(i) over [first, end), by a full copy.
template <class Value>
double exact_value_at(std::size_t first, std::size_t end, std::size_t rank, const Value& value) {
    RankBracket everything({}, 0.0, 1.0, end - first);
    RankBracket::Tally tally = everything.tally();
    for (std::size_t i = first; i < end; ++i) tally.count(value(i));
    everything.take(tally);
    return everything.value_at(rank).value_or(skipped);
}

// The row-state threshold t = max(0.001, 0.01 m), m the ceil(0.999 n)-th
// smallest |current|: the 99.9th percentile, so a few overflow codes cannot lift it.
double row_state_threshold(std::span<const double> currents) {
    const std::size_t n = currents.size();
    if (n == 0) return 0.001;
    const std::size_t rank = n - n / 1000 - 1;  // ceil(0.999 n) - 1 in integers
    const auto magnitude = [&](std::size_t i) { return std::abs(current_or_zero(currents[i])); };
    const double q = static_cast<double>(rank) / static_cast<double>(n);
    RankBracket bracket(sample_values(0, n, magnitude), q, q, n);
    RankBracket::Tally tally = bracket.tally();
    for (std::size_t i = 0; i < n; ++i) tally.count(magnitude(i));
    bracket.take(tally);
    const std::optional<double> m = bracket.value_at(rank);
    return std::max(0.001, 0.01 * (m ? *m : exact_value_at(0, n, rank, magnitude)));
}

// The median interval is found over steps in ms rather than intervals, with no
// division per row: an interval never decreases with its step, so the step of
// a rank gives the interval of that rank. (The largest step whose interval is
// 0 is 500 times the smallest double: k times it, divided by 1000, rounds to 0
// up to k = 500, a tie, to even.)
const double largest_vanishing_step_ms = RowIntervals::longest_step_within(0.0);

// The step to row i >= 1 when its interval is positive, else NaN.
double positive_step(const RowIntervals& intervals, std::size_t i) {
    const double step = intervals.step_ms(i);
    return step > largest_vanishing_step_ms ? step : skipped;
}

// Counts the steps of the positive intervals into the bracket giving their median; how many there are.
std::size_t count_positive_intervals(const RowIntervals& intervals, std::size_t n, RankBracket& median) {
    std::size_t positive = 0;
    RankBracket::Tally tally = median.tally();
    for (std::size_t i = 1; i < n; ++i) {  // dt_0 is 0
        const double step = positive_step(intervals, i);
        positive += static_cast<std::size_t>(!std::isnan(step));
        tally.count(step);
    }
    median.take(tally);
    return positive;
}

// The intervals the phases count: the summary's, but 0 for a gap row (a step
// above the longest that is no gap), whose interval is set aside instead.
class PhaseIntervals {
public:
    // `gap_step`: the longest step in ms that is no gap (infinity: no gaps).
    PhaseIntervals(const RowIntervals& intervals, double gap_step) noexcept
        : intervals_(intervals), gap_step_(gap_step) {}

    // A row's interval as the phases count it, and as set aside: the summary's
    // interval is one of the two, the other is 0.
    struct Split {
        double counted;
        double set_aside;
    };
    Split split(std::size_t row) const noexcept {
        if (row == 0) return {0.0, 0.0};
        // Only a gap's step is above gap_step (a missing stamp's NaN compares false).
        const double step = intervals_.step_ms(row);
        const double dt = RowIntervals::of_step(step);
        const bool gap = step > gap_step_;
        return {select_or_zero(!gap, dt), select_or_zero(gap, dt)};
    }
    double operator[](std::size_t row) const noexcept {
        if (row == 0) return 0.0;
        const double step = intervals_.step_ms(row);
        return RowIntervals::of_step(step > gap_step_ ? 0.0 : step);  // a gap as a step of 0
    }

private:
    const RowIntervals& intervals_;
    double gap_step_;
};

// The longest step in ms that is no gap: a gap's interval exceeds ten times the
// median; with no median there are none.
double longest_step_without_gap(const std::optional<double>& median_interval_s) {
    return median_interval_s ? RowIntervals::longest_step_within(gap_factor * *median_interval_s) : infinity;
}

// A stretch of rows of one state: its first row and the sum of its intervals.
// The rows run to the next stretch's first row.
struct Run {
    double duration = 0.0;
    std::size_t first = 0;
    RowState state = RowState::rest;
};

// The runs of one stretch of the log, merged into phases as they arrive.
//
// The rule merges the shortest run below min_phase_seconds first, the
// earliest of equal ones. A run's merge reads and changes only the run and its
// two neighbours, and runs only grow; so a run shorter than every run within
// two places of it (a local minimum) merges the same way now as when the rule
// would reach it: nothing shorter can touch its neighbours first. Merging
// local minima in any order therefore gives the rule's result, and a run can
// be judged as soon as the two after it are known. So merging follows the row
// pass: runs not yet merged stay in a short vector whose end is hot in cache,
// and a million runs of noise never exist at once.
//
// A stretch that does not begin the log cannot judge its first two runs, nor
// one that does not end it its last two; join() judges them once the stretch
// beside is known, so stretches of the log can be merged on different cores.
class RunMerger {
public:
    explicit RunMerger(bool at_log_start) : at_log_start_(at_log_start) {}

    // The next run in row order; it differs in state from the one before.
    void add(const Run& run) {
        runs_.push_back(run);
        if (runs_.size() >= 3) settle(runs_.size() - 3, runs_.size() - 3);
    }

    // The last run added ends the log.
    void finish() {
        at_log_end_ = true;
        if (!runs_.empty()) settle(runs_.size() < 2 ? 0 : runs_.size() - 2, runs_.size() - 1);
    }

    // Appends the runs of the stretch that follows this one, whose first run
    // differs in state from this one's last.
    void join(RunMerger&& later) {
        const std::size_t seam = runs_.size();
        runs_.insert(runs_.end(), later.runs_.begin(), later.runs_.end());
        at_log_end_ = later.at_log_end_;
        if (!runs_.empty()) settle(seam < 2 ? 0 : seam - 2, std::min(seam + 1, runs_.size() - 1));
    }

    // The phases, once the stretch is the whole log.
    std::vector<Run> take() && { return std::move(runs_); }

private:
    // Whether the runs within two places of run i are all known.
    bool judged(std::size_t i) const {
        return (i >= 2 || at_log_start_) && (i + 2 < runs_.size() || at_log_end_);
    }

    // Ties go to the earlier run: an equal run before i is shorter, one after is not.
    bool is_local_minimum(std::size_t i) const {
        const double duration = runs_[i].duration;
        if (!(duration < min_phase_seconds)) return false;
        for (std::size_t j = i < 2 ? 0 : i - 2; j < i; ++j)
            if (runs_[j].duration <= duration) return false;
        for (std::size_t j = i + 1; j < runs_.size() && j <= i + 2; ++j)
            if (runs_[j].duration < duration) return false;
        return true;
    }

    // Merges run i into its neighbours by the rule; returns the index of the run that grew.
    std::size_t merge(std::size_t i) {
        const auto at = runs_.begin() + static_cast<std::ptrdiff_t>(i);
        const bool has_before = i > 0;
        const bool has_after = i + 1 < runs_.size();
        if (has_before && has_after && runs_[i - 1].state == runs_[i + 1].state) {
            runs_[i - 1].duration = runs_[i - 1].duration + runs_[i].duration + runs_[i + 1].duration;
            runs_.erase(at, at + 2);
            return i - 1;
        }
        if (!has_after || (has_before && runs_[i - 1].duration >= runs_[i + 1].duration)) {
            runs_[i - 1].duration = runs_[i - 1].duration + runs_[i].duration;
            runs_.erase(at);
            return i - 1;
        }
        runs_[i + 1].duration = runs_[i].duration + runs_[i + 1].duration;
        runs_[i + 1].first = runs_[i].first;
        runs_.erase(at);
        return i;
    }

    // Judges runs low..high, every other judged run being no local minimum,
    // from the highest down: a merge can change only the runs within three
    // places of the one that grew, so those are judged again and the runs
    // above them stay settled.
    void settle(std::size_t low, std::size_t high) {
        std::ptrdiff_t lowest = static_cast<std::ptrdiff_t>(low);
        std::ptrdiff_t next = static_cast<std::ptrdiff_t>(high);
        while (next >= lowest) {
            const auto i = static_cast<std::size_t>(next);
            if (i < runs_.size() && runs_.size() > 1 && judged(i) && is_local_minimum(i)) {
                const auto grown = static_cast<std::ptrdiff_t>(merge(i));
                lowest = std::max<std::ptrdiff_t>(0, std::min(lowest, grown - 3));
                next = grown + 3;
            } else {
                --next;
            }
        }
    }

    std::vector<Run> runs_;
    bool at_log_start_;
    bool at_log_end_ = false;
};

// The state of a row's current against the threshold.
class RowStates {
public:
    explicit RowStates(double threshold) : threshold_(threshold) {}
    // Without a branch: in noise the state is a coin toss from row to row. A
    // missing reading compares false both ways, as its 0 A would.
    RowState operator()(double reading) const {
        static_assert(static_cast<int>(RowState::rest) == 0 && static_cast<int>(RowState::charge) == 1 &&
                      static_cast<int>(RowState::discharge) == 2);
        return static_cast<RowState>(static_cast<int>(reading > threshold_) |
                                     static_cast<int>(reading < -threshold_) << 1);
    }

private:
    double threshold_;
};

// Adds to the merger the runs that start in rows first..end, the last of them
// running on past `end` to its own end, from one pass over their currents
// and intervals. Runs are found a batch at a time by a loop that calls
// nothing: with the merger's calls inside it, the compiler kept the running
// duration and the views in memory and reloaded them on every row.
void add_runs(RunMerger& merger, std::span<const double> currents, const PhaseIntervals& intervals,
              const RowStates& state_of, std::size_t first, std::size_t end) {
    std::array<Run, 256> batch;
    for (std::size_t i = first; i < end;) {
        std::size_t found = 0;
        while (found < batch.size() && i < end) {
            const std::size_t start = i;
            const RowState state = state_of(currents[i]);
            double duration = 0.0;
            do {
                duration += intervals[i];
                ++i;
            } while (i < currents.size() && state_of(currents[i]) == state);
            batch[found++] = Run{.duration = duration, .first = start, .state = state};
        }
        for (std::size_t k = 0; k < found; ++k) merger.add(batch[k]);
    }
}

// The first and last value of rows first..last (inclusive) that is no NaN, or none.
std::optional<double> first_present(std::span<const double> values, std::size_t first, std::size_t last) {
    for (std::size_t i = first; i <= last; ++i)
        if (!std::isnan(values[i])) return values[i];
    return std::nullopt;
}
std::optional<double> last_present(std::span<const double> values, std::size_t first, std::size_t last) {
    for (std::size_t i = last + 1; i-- > first;)
        if (!std::isnan(values[i])) return values[i];
    return std::nullopt;
}

// A phase's energy, over its rows and with the intervals its charge counts.
void measure_phase_energy(std::span<const double> currents, std::span<const double> voltages,
                          const PhaseIntervals& intervals, LogPhase& phase) {
    EnergySums sums;
    for (std::size_t i = phase.first_row; i <= phase.last_row; ++i)
        sums.add_row(currents[i], intervals[i], voltages[i]);
    const EnergyStatistics energy = sums.to_statistics();
    phase.wh_in = energy.wh_in;
    phase.wh_out = energy.wh_out;
    phase.mean_v = sums.mean_voltage();
    phase.v_start = first_present(voltages, phase.first_row, phase.last_row);
    phase.v_end = last_present(voltages, phase.first_row, phase.last_row);
}

// What the cycles need of a phase's rows beyond LogPhase's figures.
struct PhaseRows {
    double lowest_current = infinity;
    double highest_current = -infinity;
    double temp_min = infinity;
    double temp_seconds = 0.0;       // the intervals of the rows with a temperature
    double temp_time = 0.0;          // their temperatures times those intervals
};

// The figures of the phases from runs[first_phase] to before runs[end_phase],
// each from one pass over its rows, into the same places of `phases` and
// `phase_rows`; returns how many of their rows lack a temperature.
std::size_t measure_phases(const LogTable& table, const std::vector<Run>& runs, const PhaseIntervals& intervals,
                           std::size_t first_phase, std::size_t end_phase, std::vector<LogPhase>& phases,
                           std::vector<PhaseRows>& phase_rows) {
    const std::span<const double> currents = table.current_A();
    const std::span<const double> temperatures = table.temperature_C();
    const std::span<const double> voltages = table.voltage_V();
    const TextColumn* labels = table.text(columns::elapsed_hms);
    const auto label = [&](std::size_t row) -> std::optional<std::string> {
        if (!labels || labels->is_missing(row)) return std::nullopt;
        return std::string((*labels)[row]);
    };
    std::size_t missing_temperature_rows = 0;
    for (std::size_t p = first_phase; p < end_phase; ++p) {
        LogPhase& phase = phases[p];
        phase.state = runs[p].state;
        phase.first_row = runs[p].first;
        phase.last_row = p + 1 < runs.size() ? runs[p + 1].first - 1 : currents.size() - 1;
        phase.start = label(phase.first_row);
        phase.end = label(phase.last_row);

        // The summary's sums over the phases' intervals: a phase without gaps
        // has the range statistics of its rows.
        StatisticsSums sums;
        double gap_s = 0.0;
        double largest = -1.0;
        double peak = 0.0;
        PhaseRows rows;
        for (std::size_t i = phase.first_row; i <= phase.last_row; ++i) {
            const double current = current_or_zero(currents[i]);
            const PhaseIntervals::Split dt = intervals.split(i);
            const double temperature = temperatures[i];
            sums.add_row(current, dt.counted, temperature);
            gap_s += dt.set_aside;
            if (std::abs(current) > largest) {
                largest = std::abs(current);
                peak = current;
            }
            rows.lowest_current = std::min(rows.lowest_current, current);
            rows.highest_current = std::max(rows.highest_current, current);
            // A NaN fails the comparison and adds +0.0.
            const bool present = !std::isnan(temperature);
            rows.temp_min = temperature < rows.temp_min ? temperature : rows.temp_min;
            rows.temp_seconds += select_or_zero(present, dt.counted);
            rows.temp_time += select_or_zero(present, temperature * dt.counted);
        }
        phase_rows[p] = rows;
        const RangeStatistics figures = sums.to_statistics();
        const std::size_t temperature_rows = sums.temperature_rows();
        phase.duration_s = figures.duration_s;
        phase.gap_s = gap_s;
        phase.peak_a = peak;
        missing_temperature_rows += (phase.last_row - phase.first_row + 1) - temperature_rows;
        phase.ah_in = figures.statistics.total_in;
        phase.ah_out = figures.statistics.total_out;
        phase.mean_a = phase.duration_s > 0.0 ? (phase.ah_in - phase.ah_out) * 3600.0 / phase.duration_s : 0.0;
        if (temperature_rows > 0) {
            phase.temp_start = first_present(temperatures, phase.first_row, phase.last_row);
            phase.temp_end = last_present(temperatures, phase.first_row, phase.last_row);
            phase.temp_max = figures.statistics.temp_max;
        }
        if (!voltages.empty()) measure_phase_energy(currents, voltages, intervals, phase);
    }
    return missing_temperature_rows;
}

// The quality report's counts and gaps, from one pass over the rows once the
// median interval is known. Gaps are found by their steps, and intervals are
// worked out only for the rows that add them to a figure.
void measure_quality(const LogTable& table, const RowIntervals& intervals, LogQuality& quality) {
    const std::span<const double> currents = table.current_A();
    const std::span<const double> stamps = table.numeric(columns::timestamp_ms);
    const bool stamped = intervals.from_timestamps();
    const double gap_step = longest_step_without_gap(quality.median_interval_s);
    // Running counts in locals, kept in registers through the rows.
    std::size_t missing_currents = 0;
    double time_without_current = 0.0;
    std::size_t zero_intervals = 0;
    std::size_t backward_steps = 0;
    std::size_t gaps = 0;
    double gap_seconds = 0.0;
    StatisticsSums gap_charge;  // the summary's sums over the gap rows
    double largest_gap = 0.0;
    std::size_t largest_gap_row = 0;
    // Row 0's interval is 0: it adds no time and is no gap.
    if (!currents.empty()) missing_currents += static_cast<std::size_t>(std::isnan(currents[0]));
    for (std::size_t i = 1; i < currents.size(); ++i) {
        const bool no_current = std::isnan(currents[i]);
        missing_currents += static_cast<std::size_t>(no_current);
        if (no_current) time_without_current += intervals[i];
        if (stamped) {
            zero_intervals += static_cast<std::size_t>(static_cast<int>(std::isnan(stamps[i - 1])) |
                                                       static_cast<int>(std::isnan(stamps[i])));
            backward_steps += static_cast<std::size_t>(stamps[i] < stamps[i - 1]);
        }
        if (const double step = intervals.step_ms(i); step > gap_step) {
            const double dt = RowIntervals::of_step(step);
            ++gaps;
            gap_seconds += dt;
            gap_charge.add_current(currents[i], dt);
            if (dt > largest_gap) {
                largest_gap = dt;
                largest_gap_row = i;
            }
        }
    }
    if (table.has_voltage()) {
        const std::span<const double> voltages = table.voltage_V();
        quality.rows_without_voltage =
            static_cast<std::size_t>(std::count_if(voltages.begin(), voltages.end(), [](double v) { return std::isnan(v); }));
    }
    quality.missing_current_rows = missing_currents;
    quality.time_without_current_s = time_without_current;
    quality.zero_interval_rows = zero_intervals;
    quality.backward_steps = backward_steps;
    quality.gaps = gaps;
    quality.gap_seconds = gap_seconds;
    const LogStatistics gap_figures = gap_charge.to_statistics().statistics;
    quality.gap_ah_in = gap_figures.total_in;
    quality.gap_ah_out = gap_figures.total_out;
    if (gaps > 0) {
        quality.largest_gap_s = largest_gap;
        quality.largest_gap_row = largest_gap_row;
    }
}

// How many shares of rows a pass over them is cut into when it is shared
// among the cores: enough for them to finish close together.
constexpr std::size_t parallel_shares = 16;

// The phases: the runs of rows merged by the rule. Each share of rows finds
// and merges its runs on its own, from its first row that starts a run (so no
// run is measured in two pieces) to the end of the run that crosses its end;
// the shares are then joined in row order.
std::vector<Run> find_phases(std::span<const double> currents, const PhaseIntervals& intervals,
                             const RowStates& state_of, std::size_t shares) {
    const std::size_t n = currents.size();
    std::vector<RunMerger> mergers(shares, RunMerger(false));
    share_tasks(shares > 1, shares, [&](std::size_t share) {
        const std::size_t end = share_range(share, shares, n).end;
        std::size_t first = share_range(share, shares, n).first;
        // Shares of fewer rows than shares begin at row 0 too: those have no row before.
        if (first > 0)
            while (first < end && state_of(currents[first]) == state_of(currents[first - 1])) ++first;
        // Merged in a local: mergers side by side in the vector share cache lines.
        RunMerger merger(first == 0);
        add_runs(merger, currents, intervals, state_of, first, end);
        mergers[share] = std::move(merger);
    });
    RunMerger& phases = mergers.front();
    for (std::size_t share = 1; share < shares; ++share) phases.join(std::move(mergers[share]));
    phases.finish();
    return std::move(phases).take();
}

// The median of the positive intervals, of whose steps the bracket has seen all `count`.
std::optional<double> median_interval(RankBracket& bracket, std::size_t count, const RowIntervals& intervals,
                                      std::size_t rows) {
    if (count == 0) return std::nullopt;
    const auto value_at = [&](std::size_t rank) {
        const std::optional<double> step = bracket.value_at(rank);
        return RowIntervals::of_step(
            step ? *step : exact_value_at(1, rows, rank, [&](std::size_t i) { return positive_step(intervals, i); }));
    };
    return count % 2 == 1 ? value_at(count / 2) : std::midpoint(value_at(count / 2 - 1), value_at(count / 2));
}

// sum(c dt) / sum(dt) from the phases' charges, which sum c dt over their rows; empty when no time passed.
std::optional<double> mean_current(double ah_in, double ah_out, double seconds) {
    if (!(seconds > 0.0)) return std::nullopt;
    return (ah_in - ah_out) * 3600.0 / seconds;
}

// The figures of a cycle its phases give, the running ones from the cycle before.
LogCycle measure_cycle(const std::vector<LogPhase>& phases, std::vector<std::size_t> charges, std::size_t discharge,
                       const LogCycle* before, const LogCycle* first_complete) {
    const std::size_t first = charges.empty() ? discharge : charges.front();
    const LogPhase& out = phases[discharge];
    LogCycle cycle{.charge_phases = std::move(charges), .discharge_phase = discharge};
    cycle.number = before ? before->number + 1 : 1;
    cycle.first_row = phases[first].first_row;
    cycle.last_row = out.last_row;
    cycle.start = phases[first].start;
    double charge_out = 0.0;  // what its charge phases gave out (merged short discharges)
    for (std::size_t p = first; p <= discharge; ++p) {
        const LogPhase& phase = phases[p];
        cycle.gap_s += phase.gap_s;
        if (phase.state == RowState::rest) cycle.rest_s += phase.duration_s;
        if (phase.state != RowState::charge) continue;
        cycle.charge_s += phase.duration_s;
        cycle.charge_in_ah += phase.ah_in;
        charge_out += phase.ah_out;
    }
    for (std::size_t p = first; p <= discharge; ++p)
        if (const std::optional<double>& hottest = phases[p].temp_max)
            cycle.temp_max = cycle.temp_max ? std::max(*cycle.temp_max, *hottest) : *hottest;
    cycle.discharge_s = out.duration_s;
    cycle.duration_s = cycle.charge_s + cycle.discharge_s + cycle.rest_s;
    cycle.charge_out_ah = out.ah_out;
    if (cycle.charge_in_ah != 0.0) cycle.efficiency_pct = out.ah_out / cycle.charge_in_ah * 100.0;
    for (const std::size_t c : cycle.charge_phases) cycle.wh_in += phases[c].wh_in;
    cycle.wh_out = out.wh_out;
    if (cycle.wh_in != 0.0) cycle.energy_efficiency_pct = cycle.wh_out / cycle.wh_in * 100.0;
    cycle.throughput_ah = (before ? before->throughput_ah : 0.0) + cycle.charge_in_ah + cycle.charge_out_ah;
    if (before) {
        cycle.loss_ah = before->charge_out_ah - cycle.charge_out_ah;
        if (before->charge_out_ah != 0.0) cycle.loss_pct = *cycle.loss_ah / before->charge_out_ah * 100.0;
    }
    cycle.mean_charge_a = mean_current(cycle.charge_in_ah, charge_out, cycle.charge_s);
    cycle.mean_discharge_a = mean_current(out.ah_in, out.ah_out, out.duration_s);
    if (out.temp_start && out.temp_end) cycle.temp_rise = *out.temp_end - *out.temp_start;
    const bool starts_the_log = !before && phases.front().state == RowState::charge;
    cycle.complete = !starts_the_log && discharge + 1 < phases.size();
    const LogCycle* reference = first_complete ? first_complete : cycle.complete ? &cycle : nullptr;
    if (reference && reference->charge_out_ah != 0.0)
        cycle.retention_pct = cycle.charge_out_ah / reference->charge_out_ah * 100.0;
    return cycle;
}

// The figures of the cycles' rows, from those of their phases' rows.
void measure_cycle_rows(std::vector<LogCycle>& cycles, const std::vector<LogPhase>& phases,
                        const std::vector<PhaseRows>& phase_rows) {
    for (LogCycle& cycle : cycles) {
        const std::size_t first = cycle.charge_phases.empty() ? cycle.discharge_phase : cycle.charge_phases.front();
        double temp_min = infinity;
        double temp_seconds = 0.0;
        double temp_time = 0.0;
        for (std::size_t p = first; p <= cycle.discharge_phase; ++p) {
            const PhaseRows& rows = phase_rows[p];
            temp_min = std::min(temp_min, rows.temp_min);
            temp_seconds += rows.temp_seconds;
            temp_time += rows.temp_time;
            if (phases[p].state == RowState::charge)
                cycle.peak_charge_a = std::max(cycle.peak_charge_a.value_or(-infinity), rows.highest_current);
        }
        cycle.peak_discharge_a = phase_rows[cycle.discharge_phase].lowest_current;
        if (temp_min != infinity) cycle.temp_min = temp_min;
        if (temp_seconds > 0.0) cycle.temp_mean = temp_time / temp_seconds;
    }
}

}  // namespace

std::string_view state_name(RowState state) noexcept {
    switch (state) {
    case RowState::charge:
        return "charge";
    case RowState::discharge:
        return "discharge";
    case RowState::rest:
        break;
    }
    return "rest";
}

std::string_view interval_source_name(IntervalSource source) noexcept {
    return source == IntervalSource::timestamp_ms ? "timestamp_ms" : "one_second_per_row";
}

std::vector<LogCycle> find_cycles(const std::vector<LogPhase>& phases) {
    std::vector<LogCycle> cycles;
    std::vector<std::size_t> charges;  // since the last discharge phase
    std::optional<std::size_t> first_complete;
    for (std::size_t p = 0; p < phases.size(); ++p) {
        if (phases[p].state == RowState::charge) {
            charges.push_back(p);
        } else if (phases[p].state == RowState::discharge) {
            if (!charges.empty()) {
                const LogCycle* before = cycles.empty() ? nullptr : &cycles.back();
                LogCycle cycle = measure_cycle(phases, std::move(charges), p, before,
                                               first_complete ? &cycles[*first_complete] : nullptr);
                if (!first_complete && cycle.complete) first_complete = cycles.size();
                cycles.push_back(std::move(cycle));
            }
            charges.clear();
        }
    }
    return cycles;
}

void rate_cycles(std::vector<LogCycle>& cycles, std::optional<double> nominal_ah) {
    const bool rated = nominal_ah && std::isfinite(*nominal_ah) && *nominal_ah > 0.0;
    for (LogCycle& cycle : cycles) {
        cycle.efc = rated ? std::optional(cycle.throughput_ah / 2.0 / *nominal_ah) : std::nullopt;
        const auto rate = [&](const std::optional<double>& mean) {
            return rated && mean ? std::optional(*mean / *nominal_ah) : std::nullopt;
        };
        cycle.c_rate_charge = rate(cycle.mean_charge_a);
        cycle.c_rate_discharge = rate(cycle.mean_discharge_a);
    }
}

LogAnalysis analyse_log(const LogTable& table, std::size_t parallel_rows) {
    LogAnalysis analysis;
    const RowIntervals intervals(table);
    const std::span<const double> currents = table.current_A();
    const std::size_t n = currents.size();
    LogQuality& quality = analysis.quality;
    quality.interval_source =
        intervals.from_timestamps() ? IntervalSource::timestamp_ms : IntervalSource::one_second_per_row;
    quality.rows = n;
    analysis.has_voltage = table.has_voltage();

    // Passes that read the same rows for different results run side by side,
    // each in row order, so every figure is what one pass would give.
    const auto step = [&](std::size_t i) { return positive_step(intervals, i); };
    RankBracket median(sample_values(1, std::max<std::size_t>(n, 1), step), 0.5, 0.5, n);
    std::size_t positive_intervals = 0;
    const bool parallel = n >= parallel_rows;
    run_both(
        parallel, [&] { positive_intervals = count_positive_intervals(intervals, n, median); },
        [&] { analysis.threshold_a = row_state_threshold(currents); });
    quality.median_interval_s = median_interval(median, positive_intervals, intervals, n);

    const std::size_t shares = parallel ? parallel_shares : 1;
    const PhaseIntervals phase_intervals(intervals, longest_step_without_gap(quality.median_interval_s));
    const std::vector<Run> runs = find_phases(currents, phase_intervals, RowStates(analysis.threshold_a), shares);

    // The phases' figures, each phase in row order by one thread, beside the quality pass.
    analysis.phases.resize(runs.size());
    std::vector<PhaseRows> phase_rows(runs.size());
    std::vector<std::size_t> missing_temperatures(shares);
    share_tasks(parallel, shares + 1, [&](std::size_t task) {
        if (task == 0) return measure_quality(table, intervals, quality);
        const std::size_t share = task - 1;
        const auto starts_before = [&](std::size_t row) {
            return std::partition_point(runs.begin(), runs.end(), [row](const Run& run) { return run.first < row; }) -
                   runs.begin();
        };
        const auto first = static_cast<std::size_t>(starts_before(share_range(share, shares, n).first));
        const auto end = static_cast<std::size_t>(starts_before(share_range(share, shares, n).end));
        missing_temperatures[share] = measure_phases(table, runs, phase_intervals, first, end, analysis.phases, phase_rows);
    });
    quality.missing_temperature_rows = std::reduce(missing_temperatures.begin(), missing_temperatures.end());
    analysis.cycles = find_cycles(analysis.phases);
    measure_cycle_rows(analysis.cycles, analysis.phases, phase_rows);
    return analysis;
}

}  // namespace logview
