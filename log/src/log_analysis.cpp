#include "log/log_analysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <span>

#include "log/row_values.h"

namespace logview {
namespace {

constexpr double skipped = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

// The values at 0-based ranks `rank` and `rank + 1` (the latter clamped to the
// largest) in ascending order of value(i) over rows [first, end), rows where
// value(i) is NaN left out; `count` rows are left in and count > rank.
//
// Sorting or std::nth_element over ten million rows costs several passes and a
// copy of the column; instead a random sample gives two pivots that bracket
// the ranks, and one pass counts the values outside them and keeps only the
// few between. Values equal to a pivot are counted, not kept, so a column of
// equal intervals costs nothing extra. Should the sample mislead, the exact
// answer comes from a full copy.
template <class Value>
std::array<double, 2> values_at_ranks(std::size_t first, std::size_t end, std::size_t count, std::size_t rank,
                                      const Value& value) {
    const std::size_t next_rank = std::min(rank + 1, count - 1);
    const auto exact = [&] {
        std::vector<double> kept;
        kept.reserve(count);
        for (std::size_t i = first; i < end; ++i)
            if (const double v = value(i); !std::isnan(v)) kept.push_back(v);
        const auto at = kept.begin() + static_cast<std::ptrdiff_t>(rank);
        std::nth_element(kept.begin(), at, kept.end());
        return std::array<double, 2>{*at, next_rank == rank ? *at : *std::min_element(at + 1, kept.end())};
    };
    constexpr std::size_t sample_size = 16384;
    if (count <= 4 * sample_size) return exact();

    std::vector<double> sample;
    sample.reserve(sample_size);
    std::uint64_t state = 0x243F6A8885A308D3ULL;  // fixed seed: the same log always takes the same path
    for (std::size_t j = 0; j < sample_size; ++j) {
        // splitmix64; the modulo's bias is far below the sample's own noise
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        const std::size_t row = first + static_cast<std::size_t>(z % (end - first));
        if (const double v = value(row); !std::isnan(v)) sample.push_back(v);
    }
    if (sample.size() < sample_size / 16) return exact();  // the kept rows are too sparse to sample this way
    std::sort(sample.begin(), sample.end());

    // The sample's count below a quantile q is binomial with deviation sqrt(m q (1 - q)): pivots four of those away.
    const double m = static_cast<double>(sample.size());
    const double q = static_cast<double>(rank) / static_cast<double>(count);
    const double q_next = static_cast<double>(next_rank) / static_cast<double>(count);
    const double margin = 4.0 * std::sqrt(m * std::max(q * (1.0 - q), 1.0 / m)) + 2.0;
    const double low_at = std::floor(q * m - margin);
    const double high_at = std::ceil(q_next * m + margin);
    const double low = low_at < 0.0 ? -std::numeric_limits<double>::infinity() : sample[static_cast<std::size_t>(low_at)];
    const double high = high_at >= m ? std::numeric_limits<double>::infinity() : sample[static_cast<std::size_t>(high_at)];

    std::size_t below = 0;
    std::size_t at_low = 0;
    std::size_t at_high = 0;
    std::vector<double> between;
    for (std::size_t i = first; i < end; ++i) {
        const double v = value(i);
        if (std::isnan(v)) continue;
        if (v < low)
            ++below;
        else if (v == low)
            ++at_low;
        else if (v < high)
            between.push_back(v);
        else if (v == high)
            ++at_high;
    }
    bool found = true;
    const auto pick = [&](std::size_t r) {
        if (r >= below) {
            r -= below;
            if (r < at_low) return low;
            r -= at_low;
            if (r < between.size()) {
                const auto at = between.begin() + static_cast<std::ptrdiff_t>(r);
                std::nth_element(between.begin(), at, between.end());
                return *at;
            }
            r -= between.size();
            if (r < at_high) return high;
        }
        found = false;
        return skipped;
    };
    const std::array<double, 2> values{pick(rank), pick(next_rank)};
    return found ? values : exact();
}

// t = max(0.001, 0.01 m), m the ceil(0.999 n)-th smallest |current|: the
// 99.9th percentile, so a few overflow codes cannot lift it.
double row_state_threshold(std::span<const double> currents) {
    const std::size_t n = currents.size();
    if (n == 0) return 0.001;
    const std::size_t k = n - n / 1000;  // ceil(0.999 n) in integers
    const double m =
        values_at_ranks(0, n, n, k - 1, [&](std::size_t i) { return std::abs(current_or_zero(currents[i])); })[0];
    return std::max(0.001, 0.01 * m);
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
};

std::vector<Run> find_runs(std::span<const double> currents, const RowIntervals& intervals, double threshold) {
    std::vector<Run> runs;
    RowState state = RowState::rest;
    double duration = 0.0;
    for (std::size_t i = 0; i < currents.size(); ++i) {
        const double current = current_or_zero(currents[i]);
        const RowState row_state = current > threshold    ? RowState::charge
                                   : current < -threshold ? RowState::discharge
                                                          : RowState::rest;
        if (i == 0 || row_state != state) {
            if (i > 0) runs.back().duration = duration;
            runs.push_back({.first = i, .state = row_state});
            state = row_state;
            duration = 0.0;
        }
        duration += intervals[i];
    }
    if (!runs.empty()) runs.back().duration = duration;
    return runs;
}

// Merges runs shorter than min_phase_seconds into their neighbours, shortest
// first (the earliest of equal ones), and returns the runs left in row order.
// The shortest comes from a heap of the short runs only; an entry whose
// duration no longer matches its run is stale and skipped. Run indexes keep
// row order among the runs not merged, so they break ties.
std::vector<Run> merge_short_runs(std::vector<Run> runs) {
    const std::size_t count = runs.size();
    for (std::size_t i = 0; i < count; ++i) {
        runs[i].prev = i == 0 ? none : i - 1;
        runs[i].next = i + 1 == count ? none : i + 1;
    }
    struct Entry {
        double duration;
        std::size_t run;
    };
    const auto later = [](const Entry& a, const Entry& b) {
        return a.duration > b.duration || (a.duration == b.duration && a.run > b.run);
    };
    std::vector<Entry> heap;
    for (std::size_t i = 0; i < count; ++i)
        if (runs[i].duration < min_phase_seconds) heap.push_back({runs[i].duration, i});
    std::make_heap(heap.begin(), heap.end(), later);

    const auto unlink = [&](std::size_t i) {
        Run& run = runs[i];
        run.merged = true;
        if (run.prev != none) runs[run.prev].next = run.next;
        if (run.next != none) runs[run.next].prev = run.prev;
    };
    std::size_t left = count;
    while (left > 1 && !heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), later);
        const Entry entry = heap.back();
        heap.pop_back();
        const Run& shortest = runs[entry.run];
        if (shortest.merged || shortest.duration != entry.duration) continue;

        const std::size_t before = shortest.prev;
        const std::size_t after = shortest.next;
        std::size_t grown = none;
        if (before != none && after != none && runs[before].state == runs[after].state) {
            runs[before].duration = runs[before].duration + shortest.duration + runs[after].duration;
            unlink(entry.run);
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
            unlink(entry.run);
            left -= 1;
        }
        if (runs[grown].duration < min_phase_seconds) {
            heap.push_back({runs[grown].duration, grown});
            std::push_heap(heap.begin(), heap.end(), later);
        }
    }
    std::erase_if(runs, [](const Run& run) { return run.merged; });
    return runs;
}

std::vector<LogPhase> phase_figures(const LogTable& table, const std::vector<Run>& runs, const RowIntervals& intervals) {
    const std::span<const double> currents = table.current_A();
    const std::span<const double> temperatures = table.temperature_C();
    const TextColumn* labels = table.text(columns::elapsed_hms);
    const auto label = [&](std::size_t row) -> std::optional<std::string> {
        if (!labels || labels->is_missing(row)) return std::nullopt;
        return std::string((*labels)[row]);
    };

    std::vector<LogPhase> phases;
    phases.reserve(runs.size());
    for (std::size_t p = 0; p < runs.size(); ++p) {
        LogPhase phase;
        phase.state = runs[p].state;
        phase.first_row = runs[p].first;
        phase.last_row = p + 1 < runs.size() ? runs[p + 1].first - 1 : currents.size() - 1;
        phase.start = label(phase.first_row);
        phase.end = label(phase.last_row);

        // The same sums as the summary's, so a phase's charge equals its rows' range statistics.
        double charge_in = 0.0;
        double charge_out = 0.0;
        double largest = -1.0;
        for (std::size_t i = phase.first_row; i <= phase.last_row; ++i) {
            const double current = current_or_zero(currents[i]);
            const double dt = intervals[i];
            phase.duration_s += dt;
            if (current > 0.0)
                charge_in += current * dt;
            else if (current < 0.0)
                charge_out += -current * dt;
            if (std::abs(current) > largest) {
                largest = std::abs(current);
                phase.peak_a = current;
            }
            if (const double temperature = temperatures[i]; !std::isnan(temperature)) {
                if (!phase.temp_start) phase.temp_start = temperature;
                phase.temp_end = temperature;
                phase.temp_max = phase.temp_max ? std::max(*phase.temp_max, temperature) : temperature;
            }
        }
        phase.ah_in = charge_in / 3600.0;
        phase.ah_out = charge_out / 3600.0;
        phase.mean_a = phase.duration_s > 0.0 ? (phase.ah_in - phase.ah_out) * 3600.0 / phase.duration_s : 0.0;
        phases.push_back(std::move(phase));
    }
    return phases;
}

LogQuality assess_quality(const LogTable& table, const RowIntervals& intervals) {
    LogQuality quality;
    const std::span<const double> currents = table.current_A();
    const std::span<const double> temperatures = table.temperature_C();
    const std::size_t n = table.row_count();
    quality.interval_source =
        intervals.from_timestamps() ? IntervalSource::timestamp_ms : IntervalSource::one_second_per_row;
    quality.rows = n;

    std::size_t positive_intervals = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double dt = intervals[i];
        if (std::isnan(currents[i])) {
            ++quality.missing_current_rows;
            quality.time_without_current_s += dt;
        }
        if (std::isnan(temperatures[i])) ++quality.missing_temperature_rows;
        if (dt > 0.0) ++positive_intervals;  // dt_0 is 0
    }
    if (intervals.from_timestamps()) {
        const std::span<const double> stamps = table.numeric(columns::timestamp_ms);
        for (std::size_t i = 1; i < n; ++i) {
            if (std::isnan(stamps[i - 1]) || std::isnan(stamps[i]))
                ++quality.zero_interval_rows;
            else if (stamps[i] < stamps[i - 1])
                ++quality.backward_steps;
        }
    }
    if (positive_intervals == 0) return quality;

    const std::array<double, 2> middle =
        values_at_ranks(1, n, positive_intervals, (positive_intervals - 1) / 2, [&](std::size_t i) {
            const double dt = intervals[i];
            return dt > 0.0 ? dt : skipped;
        });
    const double median = positive_intervals % 2 == 1 ? middle[0] : std::midpoint(middle[0], middle[1]);
    quality.median_interval_s = median;

    const double limit = 10.0 * median;
    std::size_t largest_row = 0;
    double largest = 0.0;
    for (std::size_t i = 1; i < n; ++i) {
        const double dt = intervals[i];
        if (dt <= limit) continue;
        ++quality.gaps;
        quality.gap_seconds += dt;
        if (dt > largest) {
            largest = dt;
            largest_row = i;
        }
    }
    if (quality.gaps > 0) {
        quality.largest_gap_s = largest;
        quality.largest_gap_row = largest_row;
    }
    return quality;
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
    analysis.threshold_a = row_state_threshold(table.current_A());
    const std::vector<Run> phases = merge_short_runs(find_runs(table.current_A(), intervals, analysis.threshold_a));
    analysis.phases = phase_figures(table, phases, intervals);
    analysis.cycles = find_cycles(analysis.phases);
    analysis.quality = assess_quality(table, intervals);
    return analysis;
}

}  // namespace logview
