#include "log/log_analysis.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <future>
#include <limits>
#include <numeric>
#include <optional>
#include <span>

#include "log/row_values.h"
#include "row_storage.h"

namespace logview {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double skipped = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

// x where keep holds, else +0.0, without a branch: the sign of a resting
// current is noise, and a mispredicted branch per row cost more than the rest
// of the pass. Adding +0.0 leaves a sum of non-negative terms exactly as it was.
double select_or_zero(bool keep, double x) {
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) & (0 - static_cast<std::uint64_t>(keep)));
}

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
            kept_.resize(size);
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
        kept_.resize(std::min(size, static_cast<std::size_t>(share * static_cast<double>(size)) + 1024));
    }

    // One pass's counting: a value type the pass keeps in a local, with its
    // own copies of the pivots, so that the compiler holds it all in registers.
    class Tally {
    public:
        void count(double v) {
            below_ += static_cast<std::size_t>(v < low_);
            at_low_ += static_cast<std::size_t>(v == low_);
            at_high_ += static_cast<std::size_t>(v == high_ && high_ != low_);
            // One branch, rarely taken; `&&` made a second one on whether v > low, a coin toss.
            if ((v > low_) & (v < high_)) {
                if (between_ < room_) kept_[between_] = v;
                ++between_;  // counted even without room: value_at then knows
            }
        }

    private:
        friend class RankBracket;
        Tally(double low, double high, double* kept, std::size_t room)
            : low_(low), high_(high), kept_(kept), room_(room) {}
        double low_;
        double high_;
        double* kept_;
        std::size_t room_;
        std::size_t below_ = 0;
        std::size_t at_low_ = 0;
        std::size_t at_high_ = 0;
        std::size_t between_ = 0;
    };
    Tally tally() { return Tally(low_, high_, kept_.data(), kept_.size()); }
    void take(const Tally& tally) { counts_ = tally; }

    // The value at a 0-based rank in ascending order, or none when the sample
    // misled: the rank lies outside the bracket, or the values between did not fit.
    std::optional<double> value_at(std::size_t rank) {
        if (rank < counts_.below_) return std::nullopt;
        rank -= counts_.below_;
        if (rank < counts_.at_low_) return low_;
        rank -= counts_.at_low_;
        if (rank < counts_.between_) {
            if (counts_.between_ > kept_.size()) return std::nullopt;
            const auto end = kept_.begin() + static_cast<std::ptrdiff_t>(counts_.between_);
            const auto at = kept_.begin() + static_cast<std::ptrdiff_t>(rank);
            std::nth_element(kept_.begin(), at, end);
            return *at;
        }
        rank -= counts_.between_;
        if (rank < counts_.at_high_) return high_;
        return std::nullopt;
    }

private:
    double low_ = -infinity;
    double high_ = infinity;
    std::vector<double> kept_;
    Tally counts_{0.0, 0.0, nullptr, 0};
};

constexpr std::size_t sample_size = 16384;

// Calls visit(row) for sample_size rows drawn at random from [first, end),
// first < end, the same rows for the same range every time.
template <class Visit>
void visit_random_rows(std::size_t first, std::size_t end, const Visit& visit) {
    std::uint64_t state = 0x243F6A8885A308D3ULL;
    for (std::size_t j = 0; j < sample_size; ++j) {
        // splitmix64; the modulo's bias is far below the sample's own noise
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        visit(first + static_cast<std::size_t>(z % (end - first)));
    }
}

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

// A stretch of rows of one state: its first row and the sum of its intervals.
// The rows run to the next stretch's first row.
struct Run {
    double duration = 0.0;
    std::size_t first = 0;
    std::size_t prev = none;
    std::size_t next = none;
    RowState state = RowState::rest;
    bool merged = false;  // absorbed into a neighbour
    bool pending = false;  // on the merge's worklist
};

// The runs of equal state, from one pass over the currents and intervals.
// The inner loop covers one run and calls nothing.
std::vector<Run> find_runs(std::span<const double> currents, const RowIntervals& intervals, double threshold) {
    const auto state_of = [threshold](double current) {
        return current > threshold    ? RowState::charge
               : current < -threshold ? RowState::discharge
                                      : RowState::rest;
    };
    const std::size_t n = currents.size();
    std::vector<Run> runs;
    if (n > 4 * sample_size) {
        // Room for the runs a sample of row pairs foresees, so that a million
        // runs are not copied on every growth of the vector.
        std::size_t changes = 0;
        visit_random_rows(1, n, [&](std::size_t row) {
            changes += static_cast<std::size_t>(state_of(current_or_zero(currents[row])) !=
                                                state_of(current_or_zero(currents[row - 1])));
        });
        const std::size_t expected = static_cast<std::size_t>(static_cast<double>(n) * 1.25 *
                                                              static_cast<double>(changes) / sample_size);
        reserve_rows(runs, expected + 1024);
    }
    for (std::size_t i = 0; i < n;) {
        Run run{.first = i, .state = state_of(current_or_zero(currents[i]))};
        double duration = 0.0;
        do {
            duration += intervals[i];
            ++i;
        } while (i < n && state_of(current_or_zero(currents[i])) == run.state);
        run.duration = duration;
        runs.push_back(run);
    }
    return runs;
}

// Counts the positive intervals into the bracket giving their median; how many there are.
std::size_t count_positive_intervals(const RowIntervals& intervals, std::size_t n, RankBracket& median) {
    std::size_t positive = 0;
    RankBracket::Tally tally = median.tally();
    for (std::size_t i = 1; i < n; ++i) {  // dt_0 is 0
        const double dt = intervals[i];
        positive += static_cast<std::size_t>(dt > 0.0);
        tally.count(dt > 0.0 ? dt : skipped);
    }
    median.take(tally);
    return positive;
}

// Merges runs shorter than min_phase_seconds into their neighbours and
// returns the runs left in row order.
//
// The rule takes the shortest run first, the earliest of equal ones. A run's
// merge reads and changes only the run and its two neighbours, and runs only
// grow; so a run shorter than every run within two places of it (a local
// minimum) merges the same way now as when the rule would reach it: nothing
// shorter can touch its neighbours first. Merging local minima in any order
// therefore gives the rule's result. A worklist takes them in row order, near
// each other in memory; taking them by length from a heap jumped across all
// runs, and a million runs cost half a second in cache misses.
std::vector<Run> merge_short_runs(std::vector<Run> runs) {
    const std::size_t count = runs.size();
    for (std::size_t i = 0; i < count; ++i) {
        runs[i].prev = i == 0 ? none : i - 1;
        runs[i].next = i + 1 == count ? none : i + 1;
    }
    // Indexes of runs not merged keep row order, so they break ties.
    const auto shorter = [&](std::size_t a, std::size_t b) {
        return runs[a].duration < runs[b].duration || (runs[a].duration == runs[b].duration && a < b);
    };
    const auto is_local_minimum = [&](std::size_t s) {
        if (runs[s].merged || !(runs[s].duration < min_phase_seconds)) return false;
        std::size_t before = runs[s].prev;
        std::size_t after = runs[s].next;
        for (int step = 0; step < 2; ++step) {
            if (before != none) {
                if (shorter(before, s)) return false;
                before = runs[before].prev;
            }
            if (after != none) {
                if (shorter(after, s)) return false;
                after = runs[after].next;
            }
        }
        return true;
    };
    const auto unlink = [&](std::size_t i) {
        Run& run = runs[i];
        run.merged = true;
        if (run.prev != none) runs[run.prev].next = run.next;
        if (run.next != none) runs[run.next].prev = run.prev;
    };

    // Every run is checked once as a cursor passes it; runs behind the cursor
    // whose neighbourhood a merge changed are checked again from a stack.
    std::size_t cursor = 0;
    std::vector<std::size_t> pending;
    const auto recheck = [&](std::size_t i) {
        if (i < cursor && !runs[i].pending && runs[i].duration < min_phase_seconds) {
            pending.push_back(i);
            runs[i].pending = true;
        }
    };
    std::size_t left = count;
    while (left > 1) {
        std::size_t s = cursor;
        if (!pending.empty()) {
            s = pending.back();
            pending.pop_back();
            runs[s].pending = false;
        } else if (cursor < count) {
            ++cursor;
        } else {
            break;
        }
        if (!is_local_minimum(s)) continue;

        const Run& shortest = runs[s];
        const std::size_t before = shortest.prev;
        const std::size_t after = shortest.next;
        std::size_t grown = none;
        if (before != none && after != none && runs[before].state == runs[after].state) {
            runs[before].duration = runs[before].duration + shortest.duration + runs[after].duration;
            unlink(s);
            unlink(after);
            left -= 2;
            grown = before;
        } else {
            const bool into_before = after == none || (before != none && runs[before].duration >= runs[after].duration);
            grown = into_before ? before : after;
            if (into_before) {
                runs[before].duration = runs[before].duration + shortest.duration;
            } else {
                runs[after].duration = shortest.duration + runs[after].duration;
                runs[after].first = shortest.first;
            }
            unlink(s);
            left -= 1;
        }
        // Only runs within three places of the change can have become local minima; the earliest goes on top.
        std::size_t last = grown;
        for (int step = 0; step < 3 && runs[last].next != none; ++step) last = runs[last].next;
        for (std::size_t i = last;; i = runs[i].prev) {
            recheck(i);
            if (i == grown) break;
        }
        for (std::size_t i = runs[grown].prev, step = 0; i != none && step < 3; i = runs[i].prev, ++step) recheck(i);
    }
    std::erase_if(runs, [](const Run& run) { return run.merged; });
    return runs;
}

// The figures of each phase, from one pass over its rows.
void measure_phases(const LogTable& table, const std::vector<Run>& runs, const RowIntervals& intervals,
                    std::vector<LogPhase>& phases, std::size_t& missing_temperature_rows) {
    const std::span<const double> currents = table.current_A();
    const std::span<const double> temperatures = table.temperature_C();
    const TextColumn* labels = table.text(columns::elapsed_hms);
    const auto label = [&](std::size_t row) -> std::optional<std::string> {
        if (!labels || labels->is_missing(row)) return std::nullopt;
        return std::string((*labels)[row]);
    };
    phases.reserve(runs.size());
    for (std::size_t p = 0; p < runs.size(); ++p) {
        LogPhase phase;
        phase.state = runs[p].state;
        phase.first_row = runs[p].first;
        phase.last_row = p + 1 < runs.size() ? runs[p + 1].first - 1 : currents.size() - 1;
        phase.start = label(phase.first_row);
        phase.end = label(phase.last_row);

        // The same sums as the summary's, so a phase's charge equals its rows' range statistics.
        double duration = 0.0;
        double charge_in = 0.0;
        double charge_out = 0.0;
        double largest = -1.0;
        double peak = 0.0;
        std::size_t temperature_rows = 0;
        double temp_max = -infinity;
        for (std::size_t i = phase.first_row; i <= phase.last_row; ++i) {
            const double current = current_or_zero(currents[i]);
            const double dt = intervals[i];
            duration += dt;
            charge_in += select_or_zero(current > 0.0, current * dt);
            charge_out += select_or_zero(current < 0.0, -current * dt);
            if (std::abs(current) > largest) {
                largest = std::abs(current);
                peak = current;
            }
            const double temperature = temperatures[i];
            temperature_rows += static_cast<std::size_t>(!std::isnan(temperature));
            temp_max = temperature > temp_max ? temperature : temp_max;  // a NaN compares false
        }
        phase.duration_s = duration;
        phase.peak_a = peak;
        missing_temperature_rows += (phase.last_row - phase.first_row + 1) - temperature_rows;
        phase.ah_in = charge_in / 3600.0;
        phase.ah_out = charge_out / 3600.0;
        phase.mean_a = phase.duration_s > 0.0 ? (phase.ah_in - phase.ah_out) * 3600.0 / phase.duration_s : 0.0;
        if (temperature_rows > 0) {
            // The first and last present ones, found from each end of the phase.
            std::size_t first = phase.first_row;
            while (std::isnan(temperatures[first])) ++first;
            std::size_t last = phase.last_row;
            while (std::isnan(temperatures[last])) --last;
            phase.temp_start = temperatures[first];
            phase.temp_end = temperatures[last];
            phase.temp_max = temp_max;
        }
        phases.push_back(std::move(phase));
    }
}

// The quality report's counts and gaps, from one pass over the rows.
void measure_quality(const LogTable& table, const RowIntervals& intervals, LogQuality& quality) {
    const std::span<const double> currents = table.current_A();
    const std::span<const double> stamps = table.numeric(columns::timestamp_ms);
    const bool stamped = intervals.from_timestamps();
    const double gap_limit = quality.median_interval_s ? 10.0 * *quality.median_interval_s : infinity;
    // Running counts in locals, kept in registers through the rows.
    std::size_t missing_currents = 0;
    double time_without_current = 0.0;
    std::size_t zero_intervals = 0;
    std::size_t backward_steps = 0;
    std::size_t gaps = 0;
    double gap_seconds = 0.0;
    double largest_gap = 0.0;
    std::size_t largest_gap_row = 0;
    for (std::size_t i = 0; i < currents.size(); ++i) {
        const double dt = intervals[i];
        const bool no_current = std::isnan(currents[i]);
        missing_currents += static_cast<std::size_t>(no_current);
        time_without_current += select_or_zero(no_current, dt);
        if (stamped && i > 0) {
            zero_intervals += static_cast<std::size_t>(static_cast<int>(std::isnan(stamps[i - 1])) |
                                                       static_cast<int>(std::isnan(stamps[i])));
            backward_steps += static_cast<std::size_t>(stamps[i] < stamps[i - 1]);
        }
        if (dt > gap_limit) {
            ++gaps;
            gap_seconds += dt;
            if (dt > largest_gap) {
                largest_gap = dt;
                largest_gap_row = i;
            }
        }
    }
    quality.missing_current_rows = missing_currents;
    quality.time_without_current_s = time_without_current;
    quality.zero_interval_rows = zero_intervals;
    quality.backward_steps = backward_steps;
    quality.gaps = gaps;
    quality.gap_seconds = gap_seconds;
    if (gaps > 0) {
        quality.largest_gap_s = largest_gap;
        quality.largest_gap_row = largest_gap_row;
    }
}

// From this many rows on, passes with outputs of their own run on two cores.
constexpr std::size_t parallel_rows = 1'000'000;

// Runs `task` on another thread when there are many rows, else when asked for.
template <class Task>
auto beside(std::size_t rows, Task task) {
    return std::async(rows >= parallel_rows ? std::launch::async : std::launch::deferred, std::move(task));
}

// The median of the positive intervals, of which the bracket has seen all `count`.
std::optional<double> median_interval(RankBracket& bracket, std::size_t count, const RowIntervals& intervals,
                                      std::size_t rows) {
    if (count == 0) return std::nullopt;
    const auto value_at = [&](std::size_t rank) {
        const std::optional<double> value = bracket.value_at(rank);
        return value ? *value : exact_value_at(1, rows, rank, [&](std::size_t i) {
            const double dt = intervals[i];
            return dt > 0.0 ? dt : skipped;
        });
    };
    return count % 2 == 1 ? value_at(count / 2) : std::midpoint(value_at(count / 2 - 1), value_at(count / 2));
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
    for (std::size_t p = 0; p < phases.size(); ++p) {
        if (phases[p].state == RowState::charge) {
            charges.push_back(p);
        } else if (phases[p].state == RowState::discharge) {
            if (!charges.empty()) {
                double charged = 0.0;
                for (const std::size_t c : charges) charged += phases[c].ah_in;
                LogCycle cycle{.charge_phases = charges, .discharge_phase = p};
                if (charged != 0.0) cycle.efficiency_pct = phases[p].ah_out / charged * 100.0;
                cycles.push_back(std::move(cycle));
            }
            charges.clear();
        }
    }
    return cycles;
}

LogAnalysis analyse_log(const LogTable& table) {
    LogAnalysis analysis;
    const RowIntervals intervals(table);
    const std::span<const double> currents = table.current_A();
    const std::size_t n = currents.size();

    // Passes that read the same rows for different results run side by side,
    // each in row order, so every figure is what one pass would give.
    const auto positive = [&](std::size_t i) {
        const double dt = intervals[i];
        return dt > 0.0 ? dt : skipped;
    };
    RankBracket median(sample_values(1, std::max<std::size_t>(n, 1), positive), 0.5, 0.5, n);
    std::future<std::size_t> positive_intervals =
        beside(n, [&] { return count_positive_intervals(intervals, n, median); });
    analysis.threshold_a = row_state_threshold(currents);
    std::vector<Run> runs = find_runs(currents, intervals, analysis.threshold_a);

    LogQuality& quality = analysis.quality;
    quality.interval_source =
        intervals.from_timestamps() ? IntervalSource::timestamp_ms : IntervalSource::one_second_per_row;
    quality.rows = n;
    quality.median_interval_s = median_interval(median, positive_intervals.get(), intervals, n);
    std::future<void> quality_pass = beside(n, [&] { measure_quality(table, intervals, quality); });
    const std::vector<Run> phase_runs = merge_short_runs(std::move(runs));
    std::size_t missing_temperature_rows = 0;
    measure_phases(table, phase_runs, intervals, analysis.phases, missing_temperature_rows);
    quality_pass.get();
    quality.missing_temperature_rows = missing_temperature_rows;
    analysis.cycles = find_cycles(analysis.phases);
    return analysis;
}

}  // namespace logview
