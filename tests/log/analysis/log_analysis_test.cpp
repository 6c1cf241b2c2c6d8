/*
 * Tests how a current log is split into charge, discharge and rest phases, paired into cycles,
 * checked for quality and written out as JSON, tables and lines. Small tables carry their expected
 * results; random logs are compared with plain_phases, which applies the merge rule by rescanning,
 * with sums taken row by row, or, through bits_of, with the serial analysis. The generators have
 * fixed seeds, so a failing log comes back on the next run. The report tests share one hand-made
 * analysis, so changing a field there changes several expected texts.
 */
#include "log/analysis/log_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "log/text/analysis_report.h"
#include "log/stats/log_statistics.h"
#include "log/table/row_values.h"
#include "same_statistics.h"
#include "support/test_tables.h"

namespace logview {

// GoogleTest calls this to print a LogQuality when a comparison fails. It looks the function up by
// the argument's namespace, and such a lookup does not enter an unnamed namespace, so the printer
// has to stay outside the one that opens below.
void PrintTo(const LogQuality& q, std::ostream* out) {
    const auto opt = [](const auto& value) { return value ? std::to_string(*value) : std::string("none"); };
    *out << interval_source_name(q.interval_source) << " rows " << q.rows << " missing current "
         << q.missing_current_rows << " missing temperature " << q.missing_temperature_rows << " without current "
         << q.time_without_current_s << " s, zero intervals " << q.zero_interval_rows << " backward "
         << q.backward_steps << " median " << opt(q.median_interval_s) << " gaps " << q.gaps << " of "
         << q.gap_seconds << " s, " << q.gap_ah_in << " A·h in, " << q.gap_ah_out << " A·h out, largest "
         << opt(q.largest_gap_s) << " at " << opt(q.largest_gap_row);
}

namespace {

using test_support::missing;
constexpr RowState C = RowState::charge;
constexpr RowState D = RowState::discharge;
constexpr RowState R = RowState::rest;

// A log to build by hand: test_support::TestLog.
using Log = test_support::TestLog;
using test_support::make_table;

// Stretches of equal currents: {{1, 100}, {0, 10}} is 100 rows of 1 A, then 10 of 0 A.
// Without stamps row 0 lasts 0 s and every other row 1 s.
std::vector<double> stretches(std::initializer_list<std::pair<double, std::size_t>> parts) {
    std::vector<double> current;
    for (const auto& [value, rows] : parts) current.insert(current.end(), rows, value);
    return current;
}

// A phase reduced to its state and its first and last row, both included. The defaulted comparison
// lets whole vectors of them be compared, and the stream operator makes GoogleTest print them
// readably on failure.
struct Span {
    RowState state;
    std::size_t first;
    std::size_t last;
    bool operator==(const Span&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Span& s) {
        return out << state_name(s.state) << " " << s.first << ".." << s.last;
    }
};

std::vector<Span> spans(const LogAnalysis& analysis) {
    std::vector<Span> result;
    for (const LogPhase& p : analysis.phases) result.push_back({p.state, p.first_row, p.last_row});
    return result;
}

TEST(Phases, ShortRunsMergeByTheRules) {
    struct Case {
        std::string_view name;
        Log log;
        std::vector<Span> phases;
    };
    // The rule the cases pin down: while the shortest run lasts under 60 s it is merged, the
    // earliest one among equals. Between two runs of one state all three become one; otherwise it
    // joins the longer neighbour, or the earlier if both last equally long, and takes that
    // neighbour's state. With runs of 60, 59 and 100 s the middle rest joins the discharge, which
    // then covers rows 61 to 219.
    const std::vector<Case> cases{
        {.name = "a single short run is the one phase", .log = {.current = {1, 1, 1}}, .phases = {{C, 0, 2}}},
        {.name = "a short first run joins its only neighbour",
         .log = {.current = stretches({{0, 10}, {1, 100}})},
         .phases = {{C, 0, 109}}},
        {.name = "a short last run joins its only neighbour",
         .log = {.current = stretches({{1, 100}, {0, 10}})},
         .phases = {{C, 0, 109}}},
        {.name = "a short run between two of one state makes one run of the three",
         .log = {.current = stretches({{1, 100}, {0, 10}, {1, 100}})},
         .phases = {{C, 0, 209}}},
        {.name = "three-way merges repeat",  // 99, 10, 10, 10, 100 s
         .log = {.current = stretches({{1, 100}, {0, 10}, {1, 10}, {0, 10}, {1, 100}})},
         .phases = {{C, 0, 229}}},
        {.name = "a short run joins its longer neighbour and takes its state",
         .log = {.current = stretches({{1, 100}, {0, 10}, {-1, 200}})},
         .phases = {{C, 0, 99}, {D, 100, 309}}},
        {.name = "neighbours of equal duration: the earlier one",  // 100, 10, 100 s
         .log = {.current = stretches({{1, 101}, {0, 10}, {-1, 100}})},
         .phases = {{C, 0, 110}, {D, 111, 210}}},
        // 100, 5, 5, 100 s: the rest goes first and joins the charge; taking
        // the discharge first would have merged it with both rests instead.
        {.name = "equally short runs: the earlier merges first",
         .log = {.current = stretches({{1, 101}, {0, 5}, {-1, 5}, {0, 100}})},
         .phases = {{C, 0, 110}, {R, 111, 210}}},
        {.name = "a run of exactly 60 s stays a phase",
         .log = {.current = stretches({{1, 61}, {0, 60}, {-1, 60}})},
         .phases = {{C, 0, 60}, {R, 61, 120}, {D, 121, 180}}},
        {.name = "a run of 59 s does not",
         .log = {.current = stretches({{1, 61}, {0, 59}, {-1, 100}})},
         .phases = {{C, 0, 60}, {D, 61, 219}}},
        {.name = "missing currents are rest",
         .log = {.current = stretches({{1, 100}, {missing, 10}, {1, 100}})},
         .phases = {{C, 0, 209}}},
        {.name = "durations come from the time stamps",  // 30, 70, 100 s
         .log = {.current = {1, 1, 0, -1, -1}, .stamps = {0, 30'000, 100'000, 101'000, 200'000}},
         .phases = {{R, 0, 2}, {D, 3, 4}}},
        {.name = "runs of 0 s merge from the first until one is left",
         .log = {.current = {1, 0, -1, -1}, .stamps = {missing, missing, missing, missing}},
         .phases = {{D, 0, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(spans(analyse_log(make_table(c.log))), c.phases);
    }
}

// The phases by the rule done plainly: runs summed in row order, then a
// rescan of all runs for the shortest after every merge.
std::vector<Span> plain_phases(const std::vector<RowState>& states, const RowIntervals& intervals) {
    // A run stores no last row, because it ends where the next one begins. A merge therefore only
    // has to keep state, first and duration right.
    struct Run {
        RowState state;
        std::size_t first;
        double duration;
    };
    std::vector<Run> runs;
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (runs.empty() || runs.back().state != states[i]) runs.push_back({states[i], i, 0.0});
        // Intervals go in as they are, with no regard to gaps. The logs compared with this
        // function keep their steps within ten times the median interval, so no row of theirs
        // counts as a gap; a log with pauses would get other phases here than from the analysis.
        runs.back().duration += intervals[i];
    }
    while (runs.size() > 1) {
        std::size_t s = 0;
        // The strict comparison keeps the first of equally short runs, which is the order the rule
        // asks for.
        for (std::size_t i = 1; i < runs.size(); ++i)
            if (runs[i].duration < runs[s].duration) s = i;
        if (runs[s].duration >= 60.0) break;
        const bool has_before = s > 0;
        const bool has_after = s + 1 < runs.size();
        if (has_before && has_after && runs[s - 1].state == runs[s + 1].state) {
            // Added in row order. Durations are doubles, so another order could change the last
            // bits and with them which of two nearly equal runs is taken next.
            runs[s - 1].duration = runs[s - 1].duration + runs[s].duration + runs[s + 1].duration;
            // Removes the short run and the one after it; the run before keeps its state and first
            // row and now stands for all three.
            runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(s), runs.begin() + static_cast<std::ptrdiff_t>(s) + 2);
        } else if (!has_after || (has_before && runs[s - 1].duration >= runs[s + 1].duration)) {
            // The earlier neighbour absorbs the run: its state and first row hold, and only its
            // duration grows. The last run of the log always comes here, having no neighbour after
            // it.
            runs[s - 1].duration += runs[s].duration;
            runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(s));
        } else {
            runs[s + 1].duration = runs[s].duration + runs[s + 1].duration;
            // The later neighbour absorbs the run and so has to start where the run did; otherwise
            // these rows would fall to the run before, or to none at the start of the log.
            runs[s + 1].first = runs[s].first;
            runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(s));
        }
    }
    std::vector<Span> phases;
    // The last row of a run is one before the next run's first, and the final run ends with the
    // log. Without rows there are no runs, and the result is empty.
    for (std::size_t i = 0; i < runs.size(); ++i)
        phases.push_back({runs[i].state, runs[i].first, i + 1 < runs.size() ? runs[i + 1].first - 1 : states.size() - 1});
    return phases;
}

// Runs change almost every row, so merging dominates. The merge takes runs in
// its own order; the result must be the rule's.
TEST(Phases, MergeMatchesThePlainRule) {
    std::mt19937_64 random(7);
    // Steps in ms: a few values so that ties are common, zeros among them, or any value.
    const std::vector<std::vector<double>> step_sets{{0, 2500, 5000, 7500}, {0, 0, 1000}, {1000}, {}};
    for (int log_number = 0; log_number < 40; ++log_number) {
        const std::vector<double>& steps = step_sets[static_cast<std::size_t>(log_number) % step_sets.size()];
        std::vector<double> current(1000 + random() % 2000);
        std::vector<double> stamps(current.size());
        std::vector<RowState> states;
        double stamp = 0.0;
        for (std::size_t i = 0; i < current.size(); ++i) {
            // Currents of -1, 0 or 1 A put the threshold at 0.01 A, so the sign alone tells each
            // row's state in the expected list.
            current[i] = static_cast<double>(static_cast<int>(random() % 3) - 1);
            states.push_back(current[i] > 0 ? C : current[i] < 0 ? D : R);
            stamp += steps.empty() ? std::uniform_real_distribution(0.0, 20'000.0)(random) : steps[random() % steps.size()];
            stamps[i] = stamp;
        }
        const LogTable table = make_table({.current = current, .stamps = stamps});
        EXPECT_EQ(spans(analyse_log(table)), plain_phases(states, RowIntervals(table))) << "log " << log_number;
    }
}

// A long log merged in pieces on several cores: short runs everywhere, so
// merges cascade across wherever the pieces meet, and the result must still
// be the rule's.
TEST(Phases, LongNoisyLogsMergeAsTheRuleSays) {
    constexpr std::size_t rows = 1'200'000;
    std::mt19937_64 random(11);
    std::vector<double> current, stamps;
    std::vector<RowState> states;
    double stamp = 0.0;
    while (current.size() < rows) {
        const double level = std::vector<double>{2.5, -1.5, 0.0}[random() % 3];
        // The last stretch is cut so that the log ends at exactly `rows` rows. A stretch averages
        // about 200 rows of 150 ms, some 30 s, well under the 60 s a phase needs, so merges are
        // frequent.
        const std::size_t length = std::min(rows - current.size(), std::size_t{1} + random() % 400);
        for (std::size_t i = 0; i < length; ++i) {
            current.push_back(level);
            states.push_back(level > 0 ? C : level < 0 ? D : R);
            stamp += static_cast<double>(random() % 4) * 100.0;
            stamps.push_back(stamp);
        }
    }
    const LogTable table = make_table({.current = current, .stamps = stamps});
    EXPECT_EQ(spans(analyse_log(table)), plain_phases(states, RowIntervals(table)));
}

// A log of more than a million rows (its threshold from a sample, its
// passes side by side): phases, durations and sums are those of one pass in
// row order. Steps of a tenth of a second make sums in another order differ
// in their last bits.
TEST(Phases, LargeLogsMatchOnePassInRowOrder) {
    constexpr std::size_t rows = 1'200'000;
    constexpr std::size_t middle = rows / 2;
    // Around the middle, 1 s a row: charge, a 50 s rest across the middle, a
    // 30 s discharge, a long rest. The discharge merges first (the two rests
    // become one); a rest run measured on one side only would merge first instead.
    const auto pattern_level = [](std::size_t row) -> std::optional<double> {
        // The fixed part covers rows 598,990 to 601,069. Its charge runs to row 599,989, the 50 s
        // rest from 599,990 to 600,039 across the middle at 600,000, the 30 s discharge to 600,069
        // and the long rest to the end. Other rows return no value and take the random level.
        if (row + 1010 < middle || row >= middle + 1070) return std::nullopt;
        return row + 10 < middle ? 2.5 : row < middle + 40 ? 0.0 : row < middle + 70 ? -1.5 : 0.0;
    };
    std::mt19937_64 random(5);
    std::vector<double> current, stamps, temperature;
    std::vector<RowState> states;
    double stamp = 0.0;
    while (current.size() < rows) {
        const double block_level = std::vector<double>{2.5, -1.5, 0.0}[random() % 3];
        const std::size_t length = std::min(rows - current.size(), std::size_t{1} + random() % 40'000);
        for (std::size_t i = 0; i < length; ++i) {
            const std::optional<double> fixed = pattern_level(current.size());
            const double level = fixed.value_or(block_level);
            // About one row in 2000 loses its current, but none inside the fixed part, where a
            // missing reading would alter the runs it is built to give.
            current.push_back(!fixed && random() % 2000 == 0 ? missing : level);
            states.push_back(level > 0 ? C : level < 0 ? D : R);
            // The fixed rows' 1 s must not become a gap. The other positive steps are at least 0.1
            // s, so ten times the median is never below 1 s, and only an interval above that limit
            // is a gap.
            stamp += fixed ? 1000.0 : std::vector<double>{0, 100, 300, 700}[random() % 4];
            stamps.push_back(stamp);
            temperature.push_back(random() % 7 == 0 ? missing : 20.0 + static_cast<double>(random() % 100) * 0.1);
        }
    }
    // A missing current reads as 0 A: rest, whatever its neighbours.
    for (std::size_t i = 0; i < rows; ++i)
        if (std::isnan(current[i])) states[i] = R;
    const LogTable table = make_table({.current = current, .stamps = stamps, .temperature = temperature});
    const RowIntervals intervals(table);
    const LogAnalysis analysis = analyse_log(table);
    const std::vector<Span> expected = plain_phases(states, intervals);
    ASSERT_EQ(spans(analysis), expected);
    std::size_t missing_temperatures = 0;
    for (const LogPhase& phase : analysis.phases) {
        double duration = 0.0, charge_in = 0.0, charge_out = 0.0;
        for (std::size_t i = phase.first_row; i <= phase.last_row; ++i) {
            // A missing current counts as 0 A, yet its row's interval still adds to the phase's
            // duration.
            const double c = std::isnan(current[i]) ? 0.0 : current[i];
            duration += intervals[i];
            charge_in += c > 0.0 ? c * intervals[i] : 0.0;
            charge_out += c < 0.0 ? -c * intervals[i] : 0.0;
            missing_temperatures += std::isnan(temperature[i]) ? 1u : 0u;
        }
        EXPECT_EQ(phase.duration_s, duration) << "phase from row " << phase.first_row;
        // Compared exactly, not to a tolerance. The sum is divided by 3600 once at the end;
        // dividing each row's share could round differently and fail here.
        EXPECT_EQ(phase.ah_in, charge_in / 3600.0) << "phase from row " << phase.first_row;
        EXPECT_EQ(phase.ah_out, charge_out / 3600.0) << "phase from row " << phase.first_row;
    }
    // The phases cover each row of the log once, so counting over them gives the count for the
    // whole log.
    EXPECT_EQ(analysis.quality.missing_temperature_rows, missing_temperatures);
}

// Every figure of an analysis, doubles by their bits: equal texts are equal analyses, bit for bit.
std::string bits_of(const LogAnalysis& a) {
    // Writing bits and not rounded decimals makes the comparison stricter than ==: 0.0 and -0.0
    // differ, while a NaN equals itself if its bits are the same.
    std::ostringstream out;
    // Hexadecimal is switched off again after each number, or the counts and rows that follow
    // would be printed in it too.
    const auto number = [&](double v) { out << std::hex << std::bit_cast<std::uint64_t>(v) << std::dec << ' '; };
    // An absent value writes a dash, so it cannot be taken for a zero. The if constexpr sends
    // doubles to their bits and leaves counts and labels to the stream.
    const auto maybe = [&](const auto& v) {
        if (!v) {
            out << "- ";
        } else if constexpr (std::is_same_v<std::decay_t<decltype(*v)>, double>) {
            number(*v);
        } else {
            out << *v << ' ';
        }
    };
    number(a.threshold_a);
    for (const LogPhase& p : a.phases) {
        out << "\nphase " << state_name(p.state) << ' ' << p.first_row << ".." << p.last_row << ' ';
        maybe(p.start);
        maybe(p.end);
        for (const double v : {p.duration_s, p.gap_s, p.ah_in, p.ah_out, p.mean_a, p.peak_a}) number(v);
        maybe(p.temp_start);
        maybe(p.temp_end);
        maybe(p.temp_max);
    }
    for (const LogCycle& c : a.cycles) {
        out << "\ncycle";
        for (const std::size_t p : c.charge_phases) out << ' ' << p;
        out << " -> " << c.discharge_phase << ' ';
        maybe(c.efficiency_pct);
    }
    const LogQuality& q = a.quality;
    out << "\nquality " << interval_source_name(q.interval_source) << ' ' << q.rows << ' ' << q.missing_current_rows
        << ' ' << q.missing_temperature_rows << ' ' << q.zero_interval_rows << ' ' << q.backward_steps << ' '
        << q.gaps << ' ';
    number(q.time_without_current_s);
    number(q.gap_seconds);
    number(q.gap_ah_in);
    number(q.gap_ah_out);
    maybe(q.median_interval_s);
    maybe(q.largest_gap_s);
    maybe(q.largest_gap_row);
    return out.str();
}

// Labels "0", "1", ... with the rows in [first_missing, end_missing) missing.
TextColumn labels_missing_in(std::size_t rows, std::size_t first_missing, std::size_t end_missing) {
    // A missing label is still pushed, so the column keeps one entry per row and stays level with
    // the other columns. The range is half open: 0 and 100 blank rows 0 to 99.
    TextColumn labels;
    for (std::size_t i = 0; i < rows; ++i) {
        if (i >= first_missing && i < end_missing)
            labels.push_missing();
        else
            labels.push_back(std::to_string(i));
    }
    return labels;
}

// Runs of random states and lengths of 1 to `longest` rows, `rows` in all,
// with steps of a tenth of a second and so sums whose last bits depend on their order.
Log noisy_log(std::size_t rows, std::size_t longest, std::mt19937_64& random) {
    Log log;
    double stamp = 0.0;
    while (log.current.size() < rows) {
        const double level = std::vector<double>{2.5, -1.5, 0.0}[random() % 3];
        // A stretch can follow another of the same level, so a run of one state may be longer than
        // `longest`. The total is exact, because the last stretch is cut to fit.
        const std::size_t length = std::min(rows - log.current.size(), std::size_t{1} + random() % longest);
        for (std::size_t i = 0; i < length; ++i) {
            log.current.push_back(level);
            stamp += static_cast<double>(random() % 4) * 100.0 + 0.1 * static_cast<double>(random() % 7);
            log.stamps.push_back(stamp);
            log.temperature.push_back(random() % 5 == 0 ? missing : 20.0 + 0.1 * static_cast<double>(random() % 50));
        }
    }
    return log;
}

// The log with the logger paused before each given row: its stamp and all
// after it later by that many ms.
Log with_pauses(Log log, const std::vector<std::pair<std::size_t, double>>& pauses) {
    // Shifting the row and all later ones lengthens only the interval before that row; the steps
    // after it stay as they were. A pause is added to the step already there, so a 1 s step paused
    // for 3,600,000 ms becomes 3601 s. The log is taken by value, so a caller's own copy stays
    // unpaused.
    for (const auto& [row, pause_ms] : pauses)
        for (std::size_t i = row; i < log.stamps.size(); ++i) log.stamps[i] += pause_ms;
    return log;
}

// Pauses of a minute (gaps, against a median interval of a few hundred ms)
// before random rows, one in `every` on average.
Log with_random_pauses(Log log, std::size_t every, std::mt19937_64& random) {
    std::vector<std::pair<std::size_t, double>> pauses;
    // Row 0 is left out, since no interval leads up to it and a pause there would only shift the
    // whole log.
    for (std::size_t row = 1; row < log.stamps.size(); ++row)
        if (random() % every == 0) pauses.emplace_back(row, 60'000.0);
    return with_pauses(std::move(log), pauses);
}

// The passes cut into their 16 shares of rows on all cores (forced on by a
// threshold of 0 rows) against the serial passes: the phases, their figures,
// the cycles and the quality report bit for bit the same. Shares of small
// logs are empty, of one row, or begin inside a run or on a run's first row.
TEST(AnalysisSplit, SixteenSharesGiveBitForBitTheSerialAnalysis) {
    // No log reaches this many rows, so the analysis runs as one pass and gives the reference.
    constexpr std::size_t serial = std::numeric_limits<std::size_t>::max();
    std::mt19937_64 random(21);
    struct Case {
        std::string name;
        Log log;
    };
    // Rows are shared out in sixteen parts, so 1600 rows put the borders at multiples of 100, and
    // the lengths of the stretches decide where runs lie against them. Row counts that do not
    // divide by sixteen, such as 5, 15 or 17, give shares of unequal size.
    std::vector<Case> cases{
        {"empty", {.current = {}}},
        {"one row", {.current = {1.5}, .stamps = {1000}, .temperature = {20}}},
        {"one row without readings", {.current = {missing}, .stamps = {missing}, .temperature = {missing}}},
        {"five rows: eleven shares empty, the others of one row", {.current = {1, 1, 0, -1, -1}}},
        {"fifteen rows, one state a row", {.current = {1, 0, -1, 1, 0, -1, 1, 0, -1, 1, 0, -1, 1, 0, -1}}},
        {"sixteen rows: a share a row", {.current = stretches({{1, 5}, {0, 6}, {-1, 5}})}},
        {"seventeen rows", {.current = stretches({{-1, 9}, {1, 8}})}},
        // 1600 rows: shares of 100 rows, the first all blank.
        {"a blank first share: no current, temperature, stamp or label",
         {.current = stretches({{missing, 100}, {2, 700}, {0, 30}, {-2, 770}}),
          .stamps = [] {
              // Rows 0 to 99 have no stamp, and row 100 has one but none before it to measure
              // from, so the first positive interval is that of row 101.
              std::vector<double> stamps(1600);
              for (std::size_t i = 0; i < stamps.size(); ++i) stamps[i] = i < 100 ? missing : 1000.0 * static_cast<double>(i);
              return stamps;
          }(),
          .temperature = stretches({{missing, 100}, {25, 1500}}),
          .labels = labels_missing_in(1600, 0, 100)}},
        {"a blank first share of zero currents", {.current = stretches({{0, 100}, {1, 50}, {-1, 1450}})}},
        {"one run over many shares", {.current = stretches({{1, 150}, {-1, 1300}, {0, 150}})}},
        {"runs that begin on a share's first row", {.current = stretches({{1, 100}, {0, 100}, {-1, 200}, {1, 1200}})}},
        {"runs that begin a row after a share's first", {.current = stretches({{1, 101}, {0, 100}, {-1, 200}, {1, 1199}})}},
        // Runs of 50 s either side of the border at row 100, short runs tied
        // in duration: the earlier of equal ones must merge first.
        {"equally short runs either side of a border",
         {.current = stretches({{1, 70}, {0, 30}, {-1, 30}, {0, 30}, {1, 40}, {-1, 1400}})}},
    };
    for (int k = 0; k < 6; ++k)
        cases.push_back({"noise " + std::to_string(k), noisy_log(1600 + static_cast<std::size_t>(k) * 37, k < 3 ? 8 : 120, random)});
    // Gaps: their rows count 0 s in the runs each share merges.
    for (int k = 0; k < 4; ++k)
        cases.push_back({"noise with pauses " + std::to_string(k),
                         with_random_pauses(noisy_log(1600 + static_cast<std::size_t>(k) * 53, k < 2 ? 8 : 120, random),
                                            k % 2 == 0 ? 40 : 300, random)});
    // 1600 rows: shares of 100 rows. A run of 30 rows before the border, a gap on its first row.
    const auto one_second_rows = [](std::size_t rows) {
        std::vector<double> stamps(rows);
        for (std::size_t i = 0; i < rows; ++i) stamps[i] = 1000.0 * static_cast<double>(i);
        return stamps;
    };
    // Row 100 opens a share, opens the discharge and follows a pause of an hour all at once. Its
    // 3601 s must count as a gap, although the row before lies in another share.
    cases.push_back({"a gap on a share's first row",
                     with_pauses({.current = stretches({{1, 100}, {-1, 1500}}), .stamps = one_second_rows(1600)},
                                 {{100, 3'600'000}})});
    // The rest in rows 80 to 109 opens with a gap and crosses the border at row 100. It counts 29
    // s, not 3630, and joins the discharge. The second pause makes an interval of 51 s at row
    // 1000, above ten medians of 1 s and so also a gap.
    cases.push_back({"a gap starts a short run that crosses a border",
                     with_pauses({.current = stretches({{1, 80}, {0, 30}, {-1, 1490}}), .stamps = one_second_rows(1600)},
                                 {{80, 3'600'000}, {1000, 50'000}})});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LogTable table = make_table(c.log);
        const LogAnalysis one = analyse_log(table, serial);
        // A threshold of 0 rows splits even an empty log; the call after it uses the default
        // threshold, which must not change the result either.
        EXPECT_EQ(bits_of(analyse_log(table, 0)), bits_of(one));
        EXPECT_EQ(bits_of(analyse_log(table)), bits_of(one));
    }
}

// The threshold is a hundredth of the 99.9th percentile of the magnitudes, and at least 0.001 A:
// 50 A gives 0.5 and 1 A gives 0.01, so the expected value shows which of the two the percentile
// hit.
TEST(Threshold, NinetyNinePointNinthPercentileOfTheCurrent) {
    struct Case {
        std::string_view name;
        std::size_t rows;
        std::size_t large;  // rows of `large_value`, the rest 1 A
        double large_value = 50.0;
        double threshold;
    };
    // ceil(0.999 n) is n up to 999 rows, so the largest value counts; at 1000
    // rows it is 999 and one value above the rest no longer lifts the threshold.
    const std::vector<Case> cases{
        {.name = "999 rows: the largest", .rows = 999, .large = 1, .threshold = 0.5},
        {.name = "1000 rows: the second largest", .rows = 1000, .large = 1, .threshold = 0.01},
        {.name = "1000 rows, two large", .rows = 1000, .large = 2, .threshold = 0.5},
        {.name = "1001 rows, two large", .rows = 1001, .large = 2, .threshold = 0.5},
        {.name = "2001 rows, two large", .rows = 2001, .large = 2, .threshold = 0.01},
        {.name = "overflow codes in 0.1 % of rows", .rows = 5000, .large = 5, .large_value = 9.9E37, .threshold = 0.01},
        {.name = "overflow codes above 0.1 %", .rows = 5000, .large = 6, .large_value = -9.9E37, .threshold = 9.9E35},
        {.name = "never below a milliampere", .rows = 10, .large = 10, .large_value = 0.05, .threshold = 0.001},
    };
    // Of 5000 rows the percentile is the 4995th smallest magnitude. Five overflow codes hold
    // places 4996 to 5000 and leave it at 1 A; a sixth takes the 4995th place and lifts the
    // threshold to 9.9E35. The sign does not matter, since magnitudes are ranked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> current(c.rows, 1.0);
        std::fill_n(current.begin(), c.large, c.large_value);
        EXPECT_DOUBLE_EQ(analyse_log(make_table({.current = current})).threshold_a, c.threshold);
    }
    EXPECT_EQ(analyse_log(make_table({.current = {missing, missing}})).threshold_a, 0.001);
}

TEST(Threshold, OverflowCodesLeaveChargeAndDischargeApart) {
    // Two codes in 4000 rows lie above the 99.9th percentile, so it stays at 2 A and the threshold
    // at 0.02 A. Taken from the largest value, the threshold would be 9.9E35 A and the 2 A rows
    // would be rest. The code at row 2500 reads as a charge of 1 s inside the discharge and merges
    // back into it.
    std::vector<double> current = stretches({{2, 2000}, {-2, 2000}});
    current[100] = 9.9E37;
    current[2500] = 9.9E37;
    EXPECT_EQ(spans(analyse_log(make_table({.current = current}))), (std::vector<Span>{{C, 0, 1999}, {D, 2000, 3999}}));
}

// Logs of more than 65536 rows take the sampled selection: it must give the
// exact rank whatever the values' order and repeats.
TEST(Threshold, LargeLogsGiveTheExactQuantileAndMedian) {
    constexpr std::size_t rows = 100'000;
    struct Case {
        std::string_view name;
        double (*current)(std::size_t, std::mt19937_64&);
        double (*step_ms)(std::size_t, std::mt19937_64&);
    };
    // Of 100,000 rows, those divisible by 990 number 102, just more than the 101 needed to reach
    // the percentile's place, so 40 A sets that threshold. One repeated value and the alternating
    // 999 and 1001 ms make selections with long ties.
    const std::vector<Case> cases{
        {"random values", [](std::size_t, std::mt19937_64& r) { return std::uniform_real_distribution(-10.0, 10.0)(r); },
         [](std::size_t, std::mt19937_64& r) { return static_cast<double>(r() % 2000); }},
        {"rising values", [](std::size_t i, std::mt19937_64&) { return static_cast<double>(i) * 0.001; },
         [](std::size_t i, std::mt19937_64&) { return static_cast<double>(i); }},
        {"one repeated value", [](std::size_t, std::mt19937_64&) { return -3.0; },
         [](std::size_t, std::mt19937_64&) { return 1000.0; }},
        {"two values, the rarer just above 0.1 %",
         [](std::size_t i, std::mt19937_64&) { return i % 990 == 0 ? 40.0 : 2.0; },
         [](std::size_t i, std::mt19937_64&) { return i % 2 == 0 ? 999.0 : 1001.0; }},
        {"missing readings and stamps",
         [](std::size_t, std::mt19937_64& r) { return r() % 10 == 0 ? missing : static_cast<double>(r() % 100); },
         [](std::size_t, std::mt19937_64& r) { return r() % 20 == 0 ? missing : static_cast<double>(r() % 5 * 500); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937_64 random(11);
        std::vector<double> current(rows);
        std::vector<double> stamps(rows);
        double stamp = 0.0;
        for (std::size_t i = 0; i < rows; ++i) {
            current[i] = c.current(i, random);
            const double step = c.step_ms(i, random);
            // The clock stands still over a missing stamp. Adding the missing step would make the
            // sum NaN, and all later stamps with it.
            stamp = std::isnan(step) ? stamp : stamp + step;
            stamps[i] = std::isnan(step) ? missing : stamp;
        }
        const LogTable table = make_table({.current = current, .stamps = stamps});
        const LogAnalysis analysis = analyse_log(table);

        std::vector<double> magnitudes;
        for (const double value : current) magnitudes.push_back(std::abs(current_or_zero(value)));
        std::sort(magnitudes.begin(), magnitudes.end());
        // Index 100,000 - 100 - 1 = 99,899 counts from 0, so this is the 99,900th smallest
        // magnitude, which is ceil(0.999 n) for n = 100,000. The comparison is exact because the
        // selection has to return a value of the log and not an estimate.
        EXPECT_EQ(analysis.threshold_a, std::max(0.001, 0.01 * magnitudes[rows - rows / 1000 - 1]));

        const RowIntervals intervals(table);
        std::vector<double> positive;
        for (std::size_t i = 1; i < rows; ++i)
            if (intervals[i] > 0.0) positive.push_back(intervals[i]);
        std::sort(positive.begin(), positive.end());
        const std::size_t half = positive.size() / 2;
        const double median = positive.size() % 2 ? positive[half] : (positive[half - 1] + positive[half]) / 2;
        EXPECT_EQ(analysis.quality.median_interval_s, median);
    }
}

// A large log's threshold comes from the sampled selection: 0.12 % of rows at
// 100 A make it exactly 1.0 A, so rows of 1.0 A rest and rows of 1.5 A charge.
TEST(Threshold, LargeLogRowsNearTheThresholdClassifiedByTheTrueOne) {
    std::vector<double> current;
    std::vector<Span> expected;
    // Blocks of 100 rows last 100 s, the first 99 s, so none is merged away and a wrongly classed
    // block would show. The threshold has to be exceeded: 1.0 A at a threshold of 1.0 A is rest.
    for (std::size_t block = 0; block < 1000; ++block) {
        current.insert(current.end(), 100, block % 2 == 0 ? 1.0 : 1.5);
        expected.push_back({block % 2 == 0 ? R : C, block * 100, block * 100 + 99});
    }
    current.insert(current.end(), 120, 100.0);  // 0.12 % of rows: the 99.9th percentile is 100 A
    // The rows of 100 A follow the last block of 1.5 A and are charge as well, so they lengthen
    // that phase.
    expected.back().last = current.size() - 1;
    const LogAnalysis analysis = analyse_log(make_table({.current = current}));
    EXPECT_EQ(analysis.threshold_a, 1.0);
    EXPECT_EQ(spans(analysis), expected);
}

TEST(PhaseFigures, SumsPeaksAndTemperaturesOverThePhaseRows) {
    // States C C D C R R D D; the 1 s discharge sits between two charges, so
    // the phases are 0..3 charge, 4..5 rest, 6..7 discharge.
    const LogTable table = make_table({
        .current = {2, 2, -4, 4, 0, 0, -1, -1},
        .stamps = {0, 60'000, 61'000, 121'000, 181'000, 300'000, 400'000, 500'000},
        .temperature = {missing, 25.0, missing, 26.5, 26.0, missing, 24.0, missing},
    });
    // The intervals are 0, 60, 1, 60, 60, 119, 100 and 100 s. With a largest current of 4 A the
    // threshold is 0.04 A, and the discharge in row 2 is the only run under 60 s.
    const LogAnalysis analysis = analyse_log(table);
    ASSERT_EQ(spans(analysis), (std::vector<Span>{{C, 0, 3}, {R, 4, 5}, {D, 6, 7}}));
    EXPECT_EQ(analysis.threshold_a, 0.04);

    const LogPhase& charge = analysis.phases[0];
    EXPECT_EQ(charge.start, "0");
    EXPECT_EQ(charge.end, "3");
    EXPECT_EQ(charge.duration_s, 121.0);
    // In go 2 A for 60 s and 4 A for 60 s, 360 A·s, and out 4 A for 1 s. The mean is the balance
    // over the time, (360 - 4) / 121, and so includes the merged discharge.
    EXPECT_DOUBLE_EQ(charge.ah_in, 360.0 / 3600);
    EXPECT_DOUBLE_EQ(charge.ah_out, 4.0 / 3600);
    EXPECT_NEAR(charge.mean_a, 356.0 / 121, 1e-12);
    EXPECT_EQ(charge.peak_a, -4.0) << "the first row of the largest magnitude, with its sign";
    // Start and end are the first and last readings inside the phase, not those of its border
    // rows: row 0 has none, so row 1 gives the 25.0.
    EXPECT_EQ(charge.temp_start, 25.0);
    EXPECT_EQ(charge.temp_end, 26.5);
    EXPECT_EQ(charge.temp_max, 26.5);

    const LogPhase& rest = analysis.phases[1];
    EXPECT_EQ(rest.duration_s, 179.0);
    EXPECT_EQ(rest.mean_a, 0.0);
    EXPECT_EQ(rest.peak_a, 0.0);
    EXPECT_EQ(rest.temp_start, 26.0);
    EXPECT_EQ(rest.temp_end, 26.0);

    const LogPhase& discharge = analysis.phases[2];
    EXPECT_DOUBLE_EQ(discharge.ah_out, 200.0 / 3600);
    EXPECT_DOUBLE_EQ(discharge.mean_a, -1.0);
    EXPECT_EQ(discharge.temp_max, 24.0);

    // A phase's charge is the range statistics of its rows.
    for (const LogPhase& p : analysis.phases) {
        // The range function takes an end row that is not included, whereas a phase's last_row is,
        // hence the + 1.
        const RangeStatistics range = compute_range_statistics(table, p.first_row, p.last_row + 1);
        EXPECT_DOUBLE_EQ(p.ah_in, range.statistics.total_in);
        EXPECT_DOUBLE_EQ(p.ah_out, range.statistics.total_out);
        EXPECT_DOUBLE_EQ(p.duration_s, range.duration_s);
    }

    // Two rows without stamps last 0 s together. The mean is then 0 by rule, where dividing 0 by 0
    // would give NaN.
    const LogPhase lone = analyse_log(make_table({.current = {3, 3}, .stamps = {missing, missing}})).phases.at(0);
    EXPECT_EQ(lone.duration_s, 0.0);
    EXPECT_EQ(lone.mean_a, 0.0) << "no duration, no mean";
    EXPECT_FALSE(lone.temp_start || lone.temp_end || lone.temp_max);
}

TEST(Cycles, EachDischargeWithTheChargesSinceTheLastOne) {
    // Phases: 0 D, 1 C, 2 R, 3 C (top-up), 4 D, 5 R, 6 D, 7 C, 8 D, 9 C.
    const LogAnalysis analysis = analyse_log(make_table({.current = stretches({{-1, 101},
                                                                             {2, 100},
                                                                             {0, 100},
                                                                             {2, 100},
                                                                             {-1, 200},
                                                                             {0, 100},
                                                                             {-1, 100},
                                                                             {2, 100},
                                                                             {-1, 300},
                                                                             {2, 100}})}));
    // Phase 0 is a discharge with no charge before it, phase 6 one with no charge since phase 4,
    // and phase 9 a charge that no discharge follows, so none of them makes a cycle. The first
    // stretch has 101 rows to last 100 s, because row 0 lasts 0 s.
    ASSERT_EQ(analysis.phases.size(), 10u);
    ASSERT_EQ(analysis.cycles.size(), 2u);
    EXPECT_EQ(analysis.cycles[0].charge_phases, (std::vector<std::size_t>{1, 3}));
    EXPECT_EQ(analysis.cycles[0].discharge_phase, 4u);
    EXPECT_DOUBLE_EQ(analysis.cycles[0].efficiency_pct.value_or(0), 50.0);  // 200 A·s out of 400 in
    EXPECT_EQ(analysis.cycles[1].charge_phases, (std::vector<std::size_t>{7}));
    EXPECT_EQ(analysis.cycles[1].discharge_phase, 8u);
    // 200 A·s go in and 300 come out: the efficiency is not held to 100 %.
    EXPECT_DOUBLE_EQ(analysis.cycles[1].efficiency_pct.value_or(0), 150.0);
}

// ---- gaps

// One row a second, the logger paused before the given rows for the given seconds more.
std::vector<double> seconds_with_pauses(std::size_t rows, const std::vector<std::pair<std::size_t, double>>& pauses) {
    std::vector<double> stamps(rows);
    for (std::size_t i = 0; i < rows; ++i) stamps[i] = 1000.0 * static_cast<double>(i);
    // Pauses come on top of the regular second, so 999 before row 100 makes its interval 1000 s.
    for (const auto& [row, seconds] : pauses)
        for (std::size_t i = row; i < rows; ++i) stamps[i] += 1000.0 * seconds;
    return stamps;
}

// A gap row (its interval above ten medians) counts 0 s in the phases' runs
// and figures, and its interval is the phase's gap_s.
TEST(GapPhases, AGapRowCountsNoTimeInTheMergingAndTheFigures) {
    // phases, durations and gaps run in parallel, one entry per expected phase. The charges of the
    // gaps are for the whole log, as the analysis keeps them in its quality report and not in a
    // phase.
    struct Case {
        std::string_view name;
        Log log;
        std::vector<Span> phases;
        std::vector<double> durations;
        std::vector<double> gaps;
        double gap_ah_in = 0.0;
        double gap_ah_out = 0.0;
    };
    // In the second case the discharge has 100 rows but lasts 99 s: row 100 follows the pause and
    // counts 0 s, while its 1000 s go to the gap_s of the phase it is in. The 2000 A·s there are 2
    // A held over those 1000 s. In the third case the gap follows the merged rest into the
    // discharge that takes it.
    const std::vector<Case> cases{
        {.name = "a pause inside a charge",  // 99 s, a pause of 1000 s, 99 s
         .log = {.current = stretches({{2, 200}}), .stamps = seconds_with_pauses(200, {{100, 999}})},
         .phases = {{C, 0, 199}},
         .durations = {198},
         .gaps = {1000},
         .gap_ah_in = 2000.0 / 3600},
        {.name = "a pause between phases: the gap row starts the later one",
         .log = {.current = stretches({{2, 100}, {-2, 100}}), .stamps = seconds_with_pauses(200, {{100, 999}})},
         .phases = {{C, 0, 99}, {D, 100, 199}},
         .durations = {99, 99},
         .gaps = {0, 1000},
         .gap_ah_out = 2000.0 / 3600},
        // The rest lasts 29 s, not 1029 s: too short to stay, it joins the longer neighbour.
        {.name = "a gap row that starts a run leaves it short",
         .log = {.current = stretches({{2, 100}, {0, 30}, {-2, 100}}), .stamps = seconds_with_pauses(230, {{100, 999}})},
         .phases = {{C, 0, 99}, {D, 100, 229}},
         .durations = {99, 129},
         .gaps = {0, 1000}},
        {.name = "a lone gap row of rest between two charges lasts 0 s",
         .log = {.current = stretches({{2, 100}, {0, 1}, {2, 100}}), .stamps = seconds_with_pauses(201, {{100, 999}})},
         .phases = {{C, 0, 200}},
         .durations = {199},
         .gaps = {1000}},
        {.name = "no positive interval: no median, no gap rows",
         .log = {.current = {1, 1, -1, -1}, .stamps = {5000, 5000, missing, 5000}},
         .phases = {{D, 0, 3}},
         .durations = {0},
         .gaps = {0}},
        {.name = "a second per row: no gap rows",
         .log = {.current = stretches({{2, 100}, {-2, 100}})},
         .phases = {{C, 0, 99}, {D, 100, 199}},
         .durations = {99, 100},
         .gaps = {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LogAnalysis analysis = analyse_log(make_table(c.log));
        ASSERT_EQ(spans(analysis), c.phases);
        for (std::size_t p = 0; p < c.phases.size(); ++p) {
            const LogPhase& phase = analysis.phases[p];
            EXPECT_EQ(phase.duration_s, c.durations[p]) << "phase " << p;
            EXPECT_EQ(phase.gap_s, c.gaps[p]) << "phase " << p;
        }
        EXPECT_EQ(analysis.quality.gap_ah_in, c.gap_ah_in);
        EXPECT_EQ(analysis.quality.gap_ah_out, c.gap_ah_out);
    }
}

// Half an hour at +5 A, the logger paused for two hours, half an hour at -5 A,
// a stamp every second: the discharge is 1799 s and 2.499 А·ч, not 9000 s and
// 12.5 А·ч, and the cycle's efficiency 100 %, not 500 %. The summary keeps its rule.
TEST(GapPhases, APauseOfTheLoggerIsNoDischarge) {
    // The row after the pause has its regular second as well, hence 7201 s. At 5 A this is 36,005
    // A·s or 10.001 A·h, kept apart from the 8995 A·s, 2.499 A·h, of the discharge.
    const Log log{.current = stretches({{5, 1800}, {-5, 1800}}), .stamps = seconds_with_pauses(3600, {{1800, 7200}})};
    const LogTable table = make_table(log);
    const LogAnalysis analysis = analyse_log(table);
    ASSERT_EQ(spans(analysis), (std::vector<Span>{{C, 0, 1799}, {D, 1800, 3599}}));
    const LogPhase& discharge = analysis.phases[1];
    EXPECT_EQ(discharge.duration_s, 1799.0);
    EXPECT_EQ(discharge.gap_s, 7201.0);
    EXPECT_DOUBLE_EQ(discharge.mean_a, -5.0) << "over the 1799 s counted";
    ASSERT_EQ(analysis.cycles.size(), 1u);
    // Charge and discharge both count 1799 s at 5 A, the charge because row 0 lasts 0 s and the
    // discharge because the gap row does.
    EXPECT_EQ(analysis.cycles[0].efficiency_pct, 100.0);
    EXPECT_EQ(analysis.quality.gaps, 1u);
    EXPECT_EQ(analysis.quality.gap_seconds, 7201.0);

    const AnalysisTables shown = analysis_table_cells(analysis);
    // Columns 6, 7 and 9 hold the duration, the time in gaps and the charge given out; row 1 is
    // the discharge. A column added before them shifts these numbers.
    EXPECT_EQ(shown.phases.rows[1][6], "0:29:59");
    EXPECT_EQ(shown.phases.rows[1][7], "2:00:01");
    EXPECT_EQ(shown.phases.rows[1][9], "2.499");
    EXPECT_EQ(shown.cycles.rows[0][3], "100.0");
    EXPECT_EQ(format_fixed(analysis.quality.gap_ah_out, 3), "10.001");
    EXPECT_EQ(format_fixed(analysis.quality.gap_ah_in, 3), "0.000");
    // The summary counts the pause as discharge: 5 A over 7201 + 1799 s is 12.5 A·h.
    EXPECT_EQ(compute_statistics(table).total_out, 12.5);
}

// The charge set aside is what the summary counts over the gap rows: the
// phases' sums plus it are the summary's totals, and their seconds plus the
// gaps' are the log's.
TEST(GapPhases, PhasesPlusGapsAreTheSummarysTotals) {
    std::mt19937_64 random(23);
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE("log " + std::to_string(k));
        const LogTable table =
            make_table(with_random_pauses(noisy_log(3000, k < 3 ? 10 : 400, random), k % 2 == 0 ? 50 : 500, random));
        const LogAnalysis analysis = analyse_log(table);
        const RangeStatistics summary = compute_range_statistics(table, 0, table.row_count());
        double ah_in = analysis.quality.gap_ah_in, ah_out = analysis.quality.gap_ah_out, seconds = 0.0, gaps = 0.0;
        for (const LogPhase& p : analysis.phases) {
            ah_in += p.ah_in;
            ah_out += p.ah_out;
            seconds += p.duration_s + p.gap_s;
            gaps += p.gap_s;
        }
        // Without a gap the two totals would agree trivially and the test would show nothing about
        // setting charge aside.
        ASSERT_GT(analysis.quality.gaps, 0u);
        // Phase by phase the same terms are added in another order than over the whole log, so the
        // last bits may differ.
        const auto near = [](double a, double b) { return std::abs(a - b) <= 1e-12 * std::max(1.0, std::abs(b)); };
        EXPECT_TRUE(near(ah_in, summary.statistics.total_in)) << ah_in << " " << summary.statistics.total_in;
        EXPECT_TRUE(near(ah_out, summary.statistics.total_out)) << ah_out << " " << summary.statistics.total_out;
        EXPECT_TRUE(near(seconds, summary.duration_s)) << seconds << " " << summary.duration_s;
        EXPECT_TRUE(near(gaps, analysis.quality.gap_seconds)) << gaps << " " << analysis.quality.gap_seconds;
    }
}

// Through analyse_log a charge phase always has charge; phases made by hand
// reach the rule for a charge sum of 0.
TEST(Cycles, EfficiencyMissingWithoutCharge) {
    const std::vector<LogPhase> phases{{.state = C, .ah_in = 0.0}, {.state = D, .ah_out = 1.0}};
    // find_cycles needs only the phases, so it can be tried without a table. An efficiency of 1.0
    // over 0.0 has no value and must not come out as infinity.
    const std::vector<LogCycle> cycles = find_cycles(phases);
    ASSERT_EQ(cycles.size(), 1u);
    EXPECT_EQ(cycles[0].efficiency_pct, std::nullopt);
}

TEST(Quality, IntervalsGapsAndMissingReadings) {
    struct Case {
        std::string_view name;
        Log log;
        LogQuality quality;
    };
    const auto ones = [](std::size_t n) { return std::vector<double>(n, 1.0); };
    // The smallest positive double. Divided by 1000, 500 of them come to half of it and round to
    // the even neighbour, 0, while 501 round up to one.
    constexpr double tiny = std::numeric_limits<double>::denorm_min();
    // Fields a case leaves out keep the defaults of LogQuality and are compared too, so an
    // unexpected count fails. In the case with backward stamps, row 2 has no stamp and row 3 none
    // before it, which makes two zero intervals, while row 4 steps back and is counted as that
    // alone. The positive intervals of 1 and 1.5 s give the median of 1.25 s.
    const std::vector<Case> cases{
        {.name = "no time stamps: a second per row",
         .log = {.current = {1, missing, 2}},
         .quality = {.interval_source = IntervalSource::one_second_per_row,
                     .rows = 3,
                     .missing_current_rows = 1,
                     .missing_temperature_rows = 3,
                     .time_without_current_s = 1.0,
                     .median_interval_s = 1.0}},
        {.name = "an interval of exactly ten medians is not a gap",  // 1, 1, 1, 10, 11 s
         .log = {.current = ones(6), .stamps = {0, 1000, 2000, 3000, 13'000, 24'000}, .temperature = ones(6)},
         .quality = {.interval_source = IntervalSource::timestamp_ms,
                     .rows = 6,
                     .median_interval_s = 1.0,
                     .gaps = 1,
                     .gap_seconds = 11.0,
                     .gap_ah_in = 11.0 / 3600,
                     .largest_gap_s = 11.0,
                     .largest_gap_row = 5}},
        {.name = "an even count: the mean of the two middle intervals",  // 1, 2, 3, 4 s
         .log = {.current = ones(5), .stamps = {0, 1000, 3000, 6000, 10'000}, .temperature = ones(5)},
         .quality = {.interval_source = IntervalSource::timestamp_ms, .rows = 5, .median_interval_s = 2.5}},
        {.name = "missing and backward stamps",  // intervals 0, 1, 0, 0, 0, 1.5 s
         .log = {.current = {1, missing, missing, 1, 1, 1},
                 .stamps = {0, 1000, missing, 3000, 2500, 4000},
                 .temperature = {20, missing, 20, 20, 20, 20}},
         .quality = {.interval_source = IntervalSource::timestamp_ms,
                     .rows = 6,
                     .missing_current_rows = 2,
                     .missing_temperature_rows = 1,
                     .time_without_current_s = 1.0,
                     .zero_interval_rows = 2,
                     .backward_steps = 1,
                     .median_interval_s = 1.25}},
        {.name = "equal largest gaps: the first row",  // 1, 1, 1, 20, 1, 20 s
         .log = {.current = ones(7), .stamps = {0, 1000, 2000, 3000, 23'000, 24'000, 44'000}, .temperature = ones(7)},
         .quality = {.interval_source = IntervalSource::timestamp_ms,
                     .rows = 7,
                     .median_interval_s = 1.0,
                     .gaps = 2,
                     .gap_seconds = 40.0,
                     .gap_ah_in = 40.0 / 3600,
                     .largest_gap_s = 20.0,
                     .largest_gap_row = 4}},
        {.name = "no positive interval: no median, no gaps",
         .log = {.current = ones(3), .stamps = {1000, 1000, 500}, .temperature = ones(3)},
         .quality = {.interval_source = IntervalSource::timestamp_ms, .rows = 3, .backward_steps = 1}},
        {.name = "steps too small for an interval: 500 smallest doubles give 0 s, 501 give the smallest",
         .log = {.current = ones(3), .stamps = {0, 500 * tiny, 1001 * tiny}, .temperature = ones(3)},
         .quality = {.interval_source = IntervalSource::timestamp_ms, .rows = 3, .median_interval_s = tiny}},
    };
    // A repeated stamp lasts 0 s too, but is counted neither among zero_interval_rows nor as a
    // step back: the case with stamps 1000, 1000 and 500 expects one backward step and no more.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(analyse_log(make_table(c.log)).quality, c.quality);
    }
}

// Gaps and positive intervals are found by their steps: the step found for a
// number of seconds must be the last whose interval is not above it.
TEST(Quality, LongestStepWithinALimitIsTheLastNotAboveIt) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    // 10.000000000000002 is the double after 10. For 1e306 no finite step is too long, as the
    // largest double over 1000 is about 1.8e305, so the answer has to be the largest finite one,
    // and the step after it is infinity.
    for (const double seconds : {0.0, 1e-320, 0.001, 0.1, 1.0, 10.0, 10.000000000000002, 123.456, 1e300, 1e306}) {
        SCOPED_TRACE(seconds);
        const double step = RowIntervals::longest_step_within(seconds);
        // The two checks together fix one step: this one is within the limit and the next double
        // is already above it.
        EXPECT_LE(RowIntervals::of_step(step), seconds);
        EXPECT_GT(RowIntervals::of_step(std::nextafter(step, infinity)), seconds);
    }
    // 500 of the smallest doubles still round to 0 s, so even a limit of 0 s allows a step above
    // 0.
    EXPECT_EQ(RowIntervals::longest_step_within(0.0), 500 * std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(RowIntervals::longest_step_within(10.0), 10'000.0);
}

TEST(Analysis, EmptyTable) {
    // A log without rows has nothing to rank: the threshold falls to its lower bound and the
    // median stays absent.
    const LogAnalysis analysis = analyse_log(make_table({}));
    EXPECT_TRUE(analysis.phases.empty());
    EXPECT_TRUE(analysis.cycles.empty());
    EXPECT_EQ(analysis.threshold_a, 0.001);
    EXPECT_EQ(analysis.quality.rows, 0u);
    EXPECT_EQ(analysis.quality.median_interval_s, std::nullopt);
}

// ---- range statistics

// Random logs with missing currents, temperatures and stamps, and steps back in time.
LogTable random_log(std::uint64_t seed, std::size_t rows) {
    std::mt19937_64 random(seed);
    // Each call draws a number, so the order of the calls is part of the log that a seed gives; an
    // added draw changes the rows after it.
    const auto chance = [&](double p) { return std::uniform_real_distribution(0.0, 1.0)(random) < p; };
    Log log;
    double stamp = 0.0;
    for (std::size_t i = 0; i < rows; ++i) {
        log.current.push_back(chance(0.1) ? missing : chance(0.1) ? 0.0 : std::uniform_real_distribution(-10.0, 10.0)(random));
        log.temperature.push_back(chance(0.2) ? missing : std::uniform_real_distribution(15.0, 40.0)(random));
        // In about one row of twenty the step is drawn from -3000 to 2000 ms and so can go back.
        // The stamp moves on even where it is then left out, so the next one written includes the
        // time that passed.
        stamp += std::uniform_real_distribution(chance(0.05) ? -3000.0 : 0.0, 2000.0)(random);
        log.stamps.push_back(chance(0.05) ? missing : stamp);
    }
    return make_table(std::move(log));
}

TEST(RangeStatistics, WholeLogIsTheSummary) {
    for (const LogTable& table : {random_log(1, 500), make_table({.current = stretches({{2, 10}, {-1, 10}})})}) {
        const LogStatistics summary = compute_statistics(table);
        const RangeStatistics range = compute_range_statistics(table, 0, table.row_count());
        // Compared exactly: over all rows the range has to give the summary's own figures, not
        // merely figures close to them.
        EXPECT_EQ(range.statistics, summary);
        const RowIntervals intervals(table);
        double duration = 0.0;
        for (std::size_t i = 0; i < table.row_count(); ++i) duration += intervals[i];
        EXPECT_DOUBLE_EQ(range.duration_s, duration);
    }
}

// Each field computed on its own from the definitions, row by row.
RangeStatistics plain_loop(const LogTable& table, std::size_t first, std::size_t end) {
    return plain_statistics(table.current_A(), RowIntervals(table), table.temperature_C(), first, end);
}

TEST(RangeStatistics, MatchAPlainLoopOnRandomLogs) {
    // Sums may be taken in another order than row by row: compare to a tolerance.
    const auto near = [](double a, double b) { return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b)); };
    const auto near_optional = [&](const std::optional<double>& a, const std::optional<double>& b) {
        return a.has_value() == b.has_value() && (!a || near(*a, *b));
    };
    for (const std::uint64_t seed : {2u, 3u, 4u}) {
        const LogTable table = random_log(seed, 400);
        std::mt19937_64 random(seed);
        for (int k = 0; k < 50; ++k) {
            // Remainders of 401 run from 0 to 400, so end can lie one past the last row. The first
            // two rounds are set by hand, the whole log and an empty range, which chance might not
            // give.
            std::size_t first = random() % 401;
            std::size_t end = random() % 401;
            if (first > end) std::swap(first, end);
            if (k == 0) first = 0, end = 400;
            if (k == 1) end = first;  // empty
            SCOPED_TRACE("seed " + std::to_string(seed) + " rows " + std::to_string(first) + ".." + std::to_string(end));
            const RangeStatistics got = compute_range_statistics(table, first, end);
            const RangeStatistics want = plain_loop(table, first, end);
            EXPECT_TRUE(near(got.duration_s, want.duration_s));
            EXPECT_TRUE(near(got.statistics.total_in, want.statistics.total_in));
            EXPECT_TRUE(near(got.statistics.total_out, want.statistics.total_out));
            EXPECT_TRUE(near(got.statistics.net_balance, want.statistics.net_balance));
            EXPECT_EQ(got.statistics.max_pos, want.statistics.max_pos);
            EXPECT_EQ(got.statistics.min_neg, want.statistics.min_neg);
            EXPECT_TRUE(near(got.statistics.avg_pos, want.statistics.avg_pos));
            EXPECT_TRUE(near(got.statistics.avg_neg, want.statistics.avg_neg));
            EXPECT_EQ(got.statistics.temp_min, want.statistics.temp_min);
            EXPECT_EQ(got.statistics.temp_max, want.statistics.temp_max);
            EXPECT_TRUE(near_optional(got.statistics.temp_mean, want.statistics.temp_mean));
        }
    }
}

// ---- report

// An analysis made by hand, with the awkward values each writer must handle.
LogAnalysis awkward_analysis() {
    // The figures need not fit together: a cycle names phases 0, 2 and 3 although there are two
    // phases, and has charged for 60 s without any charge. The writers print what they are given,
    // so each field can hold the value that tries one of their rules.
    LogAnalysis a;
    a.threshold_a = 0.05;
    // The label holds a quote, a backslash, a line break, a tab, a control character, a letter
    // outside ASCII, a byte that is not UTF-8 and a comma, since JSON and the tables treat these
    // differently.
    a.phases.push_back({.state = D,
                        .first_row = 3,
                        .last_row = 7,
                        .start = std::string("a\"b\\c\n\t\x01ч\xff,d"),
                        .end = std::nullopt,
                        .duration_s = 60,
                        .gap_s = 7201,
                        .ah_in = 0,
                        .ah_out = 0.1,
                        .mean_a = -6,
                        .peak_a = -7.5,
                        .temp_start = 20.5,
                        .temp_end = std::nullopt,
                        .temp_max = 1e21});
    // The infinite charge and the third of a second have no plain decimal: the first must be
    // written as missing, the second, in the exact forms, in the fewest digits that read back the
    // same.
    a.phases.push_back({.state = C, .first_row = 8, .last_row = 9, .start = "1:00:00", .end = "1:00:01",
                        .duration_s = 1.0 / 3, .ah_in = std::numeric_limits<double>::infinity()});
    a.cycles.push_back({.charge_phases = {0, 2},
                        .discharge_phase = 3,
                        .efficiency_pct = std::nullopt,
                        .number = 1,
                        .first_row = 3,
                        .last_row = 7,
                        .charge_s = 60,
                        .gap_s = 7201,
                        .duration_s = 60,
                        .charge_out_ah = 0.1,
                        .throughput_ah = 0.1,
                        .peak_discharge_a = -7.5,
                        .complete = false});
    // Several values try the rounding of the shown form: 19.96 becomes 20.0, 25.04 becomes 25.0,
    // and 1.25, exact in binary and halfway, becomes 1.2. complete is left at its default, which
    // the reports show as true.
    a.cycles.push_back({.charge_phases = {1},
                        .discharge_phase = 4,
                        .efficiency_pct = 97.5,
                        .number = 2,
                        .first_row = 8,
                        .last_row = 9,
                        .start = "1:00:00",
                        .charge_s = 1.0 / 3,
                        .discharge_s = 1,
                        .duration_s = 4.0 / 3,
                        .charge_in_ah = std::numeric_limits<double>::infinity(),
                        .charge_out_ah = 0.125,
                        .retention_pct = 125,
                        .loss_ah = -0.025,
                        .loss_pct = -25,
                        .throughput_ah = std::numeric_limits<double>::infinity(),
                        .mean_charge_a = 2.8812,
                        .mean_discharge_a = -0.45,
                        .peak_charge_a = 3,
                        .peak_discharge_a = -0.5,
                        .temp_min = 19.96,
                        .temp_max = 25.04,
                        .temp_mean = 22.5,
                        .temp_rise = 1.25,
                        .efc = 0.25,
                        .c_rate_charge = 1.44,
                        .c_rate_discharge = std::numeric_limits<double>::quiet_NaN()});
    a.quality = {.interval_source = IntervalSource::timestamp_ms,
                 .rows = 10,
                 .missing_current_rows = 1,
                 .missing_temperature_rows = 10,
                 .time_without_current_s = 1.5,
                 .zero_interval_rows = 2,
                 .backward_steps = 1,
                 .median_interval_s = 1.0,
                 .gaps = 1,
                 .gap_seconds = 20.0,
                 .gap_ah_in = 0.5,
                 .gap_ah_out = 10.0014,
                 .largest_gap_s = 20.0,
                 .largest_gap_row = 5};
    return a;
}

// Infinity and not-a-number stand in plain fields and temp_max is absent; JSON has no number for
// the first two, so all three have to come out as null. The negative zero must keep its sign.
LogStatistics awkward_summary() {
    return {.total_in = 0.1,
            .total_out = std::numeric_limits<double>::infinity(),
            .net_balance = missing,
            .max_pos = 1e21,
            .min_neg = -0.0,
            .avg_pos = 1.0 / 3,
            .avg_neg = -2.0,
            .temp_min = 19.96,
            .temp_max = std::nullopt,
            .temp_mean = 22.5};
}

TEST(ReportJson, FieldsNullsEscapesAndShortestNumbers) {
    RangeStatistics range;
    range.statistics.total_in = 0.25;
    range.duration_s = 2.5;
    // Passing a range adds the range member at the end; the call without it further down must not
    // mention one.
    const std::string json = report_json(awkward_summary(), awkward_analysis(), range);
    EXPECT_EQ(json,
              R"({"summary":{"total_in":0.1,"total_out":null,"net_balance":null,"max_pos":1e+21,"min_neg":-0,)"
              R"("avg_pos":0.3333333333333333,"avg_neg":-2,"temp_min":19.96,"temp_max":null,"temp_mean":22.5},)"
              R"("phases":[{"state":"discharge","first_row":3,"last_row":7,"start":"a\"b\\c\n\t\u0001ч\ufffd,d",)"
              R"("end":null,"duration_s":60,"gap_s":7201,"ah_in":0,"ah_out":0.1,"mean_a":-6,"peak_a":-7.5,"temp_start":20.5,)"
              R"("temp_end":null,"temp_max":1e+21},)"
              R"({"state":"charge","first_row":8,"last_row":9,"start":"1:00:00","end":"1:00:01",)"
              R"("duration_s":0.3333333333333333,"gap_s":0,"ah_in":null,"ah_out":0,"mean_a":0,"peak_a":0,"temp_start":null,)"
              R"("temp_end":null,"temp_max":null}],)"
              R"("cycles":[{"charge_phases":[0,2],"discharge_phase":3,"efficiency_pct":null,"number":1,"first_row":3,)"
              R"("last_row":7,"start":null,"charge_s":60,"discharge_s":0,"rest_s":0,"gap_s":7201,"duration_s":60,"cha)"
              R"(rge_in_ah":0,"charge_out_ah":0.1,"retention_pct":null,"loss_ah":null,"loss_pct":null,"throughput_ah")"
              R"(:0.1,"mean_charge_a":null,"mean_discharge_a":null,"peak_charge_a":null,"peak_discharge_a":-7.5,"temp)"
              R"(_min":null,"temp_max":null,"temp_mean":null,"temp_rise":null,"complete":false,"efc":null,"c_rate_cha)"
              R"(rge":null,"c_rate_discharge":null},{"charge_phases":[1],"discharge_phase":4,"efficiency_pct":97.5,"n)"
              R"(umber":2,"first_row":8,"last_row":9,"start":"1:00:00","charge_s":0.3333333333333333,"discharge_s":1,)"
              R"("rest_s":0,"gap_s":0,"duration_s":1.3333333333333333,"charge_in_ah":null,"charge_out_ah":0.125,"rete)"
              R"(ntion_pct":125,"loss_ah":-0.025,"loss_pct":-25,"throughput_ah":null,"mean_charge_a":2.8812,"mean_dis)"
              R"(charge_a":-0.45,"peak_charge_a":3,"peak_discharge_a":-0.5,"temp_min":19.96,"temp_max":25.04,"temp_me)"
              R"(an":22.5,"temp_rise":1.25,"complete":true,"efc":0.25,"c_rate_charge":1.44,"c_rate_discharge":null}],)"
              R"("quality":{"interval_source":"timestamp_ms","rows":10,"missing_current_rows":1,)"
              R"("missing_temperature_rows":10,"time_without_current_s":1.5,"zero_interval_rows":2,"backward_steps":1,)"
              R"("median_interval_s":1,"gaps":1,"gap_seconds":20,"gap_ah_in":0.5,"gap_ah_out":10.0014,)"
              R"("largest_gap_s":20,"largest_gap_row":5},)"
              R"("range":{"total_in":0.25,"total_out":0,"net_balance":0,"max_pos":0,"min_neg":0,"avg_pos":0,)"
              R"("avg_neg":0,"temp_min":null,"temp_max":null,"temp_mean":null,"duration_s":2.5}})");

    // An analysis of nothing still writes its lists, as [], and its quality, so a reader need not
    // expect them to be absent.
    const std::string empty = report_json(LogStatistics{}, LogAnalysis{});
    EXPECT_NE(empty.find(R"("phases":[],"cycles":[],"quality":{"interval_source":"one_second_per_row","rows":0,)"),
              std::string::npos)
        << empty;
    EXPECT_EQ(empty.find("range"), std::string::npos);
    EXPECT_EQ(empty.back(), '}');
}

TEST(ReportTables, ExactNumbersSectionsWithHeadersAndQuotedFields) {
    const std::string csv = analysis_tables(awkward_analysis(), ',', TableNumbers::exact);
    // Exact numbers keep all digits, and a missing or infinite value leaves its field empty. A
    // field is quoted when it holds the separator, a quote or a line break, with inner quotes
    // doubled: the phase list 1, 3 is quoted for its comma. Phases and cycles are numbered from 1
    // here, rows from 0, as the headings say.
    EXPECT_EQ(csv,
              "№,Состояние,Первая строка (от 0),Последняя строка (от 0),Начало,Конец,\"Длительность, с\","
              "\"Время в разрывах, с\","
              "\"Получено, А·ч\",\"Отдано, А·ч\",\"Средний ток, А\",\"Пиковый ток, А\",\"Темп. в начале, °C\","
              "\"Темп. в конце, °C\",\"Темп. макс., °C\"\n"
              "1,разряд,3,7,\"a\"\"b\\c\n\t\x01ч\xff,d\",,60,7201,0,0.1,-6,-7.5,20.5,,1e+21\n"
              "2,заряд,8,9,1:00:00,1:00:01,0.3333333333333333,0,,0,0,0,,,\n"
              "\n"
              "№,Фазы заряда,Фаза разряда,\"КПД, %\",Первая строка (от 0),"
              "Последняя строка (от 0),Начало,\"Длительность, с\",\"Заряд, с\",\"Разряд,"
              " с\",\"Покой, с\",\"Время в разрывах, с\",\"Получено, А·ч\",\"Отдано, А·ч\","
              "\"От первого полного цикла, %\",\"Потеря, А·ч\",\"Потеря, %\",\"Прошло всего,"
              " А·ч\",\"Средний ток заряда, А\",\"Средний ток разряда, А\","
              "\"Пиковый ток заряда, А\",\"Пиковый ток разряда, А\",\"Темп. мин., °C\","
              "\"Темп. макс., °C\",\"Темп. средняя, °C\",\"Рост темп. при разряде, °C\","
              "Полный,Эквивалентных полных циклов,C заряда,C разряда\n"
              "1,\"1, 3\",4,,3,7,,60,60,0,0,7201,0,0.1,,,,0.1,,,,-7.5,,,,,нет,,,\n"
              "2,2,5,97.5,8,9,1:00:00,1.3333333333333333,0.3333333333333333,1,0,0,,0.125,125,-0.025,-25,,2.8812,-0.45,3,-0.5,19.96,25.04,22.5,1.25,да,0.25,1.44,\n"
              "\n"
              "Показатель,Значение\n"
              "Интервалы,по timestamp_ms\n"
              "Строк,10\n"
              "Строк без тока,1\n"
              "\"Время без тока, с\",1.5\n"
              "Строк без температуры,10\n"
              "Строк без метки времени (интервал 0),2\n"
              "Шагов назад во времени,1\n"
              "\"Медианный интервал, с\",1\n"
              "Разрывов (интервал > 10 × медианы),1\n"
              "\"Время в разрывах, с\",20\n"
              "\"Получено в разрывах (вне фаз), А·ч\",0.5\n"
              "\"Отдано в разрывах (вне фаз), А·ч\",10.0014\n"
              "\"Наибольший разрыв, с\",20\n"
              "Строка наибольшего разрыва (от 0),5\n");
}

TEST(ReportTables, ShownNumbersAsTheWindowShowsThem) {
    const std::string tsv = analysis_tables(awkward_analysis(), '\t', TableNumbers::shown);
    // Durations turn into hours, minutes and seconds, so their headings drop the unit. A dash
    // marks what is missing or not finite. With tabs between fields the list 1, 3 needs no quotes,
    // while the label still does. 1.5 s shows as 0:00:02 and a third of a second as 0:00:00.
    EXPECT_EQ(tsv,
              "№\tСостояние\tПервая строка (от 0)\tПоследняя строка (от 0)\tНачало\tКонец\tДлительность\t"
              "Время в разрывах\t"
              "Получено, А·ч\tОтдано, А·ч\tСредний ток, А\tПиковый ток, А\tТемп. в начале, °C\t"
              "Темп. в конце, °C\tТемп. макс., °C\n"
              "1\tразряд\t3\t7\t\"a\"\"b\\c\n\t\x01ч\xff,d\"\t—\t0:01:00\t2:00:01\t0.000\t0.100\t-6.00\t-7.50\t20.5\t—\t"
              "1000000000000000000000.0\n"
              "2\tзаряд\t8\t9\t1:00:00\t1:00:01\t0:00:00\t0:00:00\t—\t0.000\t0.00\t0.00\t—\t—\t—\n"
              "\n"
              "№\tФазы заряда\tФаза разряда\tКПД, %\tПервая строка (от 0)\t"
              "Последняя строка (от 0)\tНачало\tДлительность\tЗаряд\tРазряд\tПокой\t"
              "Время в разрывах\tПолучено, А·ч\tОтдано, А·ч\t"
              "От первого полного цикла, %\tПотеря, А·ч\tПотеря, %\tПрошло всего, А·ч\t"
              "Средний ток заряда, А\tСредний ток разряда, А\tПиковый ток заряда, А\t"
              "Пиковый ток разряда, А\tТемп. мин., °C\tТемп. макс., °C\t"
              "Темп. средняя, °C\tРост темп. при разряде, °C\tПолный\t"
              "Эквивалентных полных циклов\tC заряда\tC разряда\n"
              "1\t1, 3\t4\t—\t3\t7\t—\t0:01:00\t0:01:00\t0:00:00\t0:00:00\t2:00:01\t0.000\t0.100\t—\t—\t—\t0.100\t—\t—\t—\t-7.50\t—\t—\t—\t—\tнет\t—\t—\t—\n"
              "2\t2\t5\t97.5\t8\t9\t1:00:00\t0:00:01\t0:00:00\t0:00:01\t0:00:00\t0:00:00\t—\t0.125\t125.0\t-0.025\t-25.0\t—\t2.88\t-0.45\t3.00\t-0.50\t20.0\t25.0\t22.5\t1.2\tда\t0.25\t1.44\t—\n"
              "\n"
              "Показатель\tЗначение\n"
              "Интервалы\tпо timestamp_ms\n"
              "Строк\t10\n"
              "Строк без тока\t1\n"
              "Время без тока\t0:00:02\n"
              "Строк без температуры\t10\n"
              "Строк без метки времени (интервал 0)\t2\n"
              "Шагов назад во времени\t1\n"
              "Медианный интервал, с\t1.000\n"
              "Разрывов (интервал > 10 × медианы)\t1\n"
              "Время в разрывах\t0:00:20\n"
              "Получено в разрывах (вне фаз), А·ч\t0.500\n"
              "Отдано в разрывах (вне фаз), А·ч\t10.001\n"
              "Наибольший разрыв\t0:00:20\n"
              "Строка наибольшего разрыва (от 0)\t5\n");
}

// The values that read like a debugger's, each as the window shows it, beside the exact text a file keeps.
TEST(ReportTables, EachKindOfNumberToItsPrecision) {
    // column is the place of the set field in a phase's row, counted from 0, so a new column in
    // the table can move these numbers. Fields not set keep the defaults of LogPhase.
    struct Case {
        const char* name;
        LogPhase phase;
        std::size_t column;
        const char* shown;
        const char* exact;
    };
    // Rounding comes before the split into minutes: 599.995 s becomes 600 and shows as 0:10:00,
    // not as 0:09:60. 129,661 s are 36 h, 1 min and 1 s, and the hours do not wrap into days.
    const Case cases[] = {
        {"duration", {.duration_s = 5370.005000000004}, 6, "1:29:30", "5370.005000000004"},
        {"long duration, hours unpadded", {.duration_s = 36.0 * 3600 + 61}, 6, "36:01:01", "129661"},
        {"time in gaps", {.gap_s = 7201.25}, 7, "2:00:01", "7201.25"},
        {"duration rounds to the nearest second", {.duration_s = 599.995}, 6, "0:10:00", "599.995"},
        {"charge", {.ah_out = 6.665249999999999e-05}, 9, "0.000", "6.665249999999999e-05"},
        {"current", {.mean_a = -2.8812}, 10, "-2.88", "-2.8812"},
        {"temperature", {.temp_max = 92.60101189931065}, 14, "92.6", "92.60101189931065"},
        {"missing temperature", {.temp_start = std::nullopt}, 12, "—", ""},
        {"current not finite", {.peak_a = std::numeric_limits<double>::quiet_NaN()}, 11, "—", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogAnalysis analysis;
        analysis.phases = {c.phase};
        const AnalysisTables shown = analysis_table_cells(analysis, TableNumbers::shown);
        const AnalysisTables exact = analysis_table_cells(analysis, TableNumbers::exact);
        EXPECT_EQ(shown.phases.rows.at(0).at(c.column), c.shown);
        EXPECT_EQ(exact.phases.rows.at(0).at(c.column), c.exact);
        EXPECT_TRUE(shown.phases.numeric.at(c.column));
    }
    LogAnalysis efficient;
    efficient.cycles = {{.charge_phases = {0}, .discharge_phase = 1, .efficiency_pct = 92.60101189931065}};
    EXPECT_EQ(analysis_table_cells(efficient).cycles.rows.at(0).at(3), "92.6");
    const AnalysisTables tables = analysis_table_cells(LogAnalysis{});
    for (const TextTable* table : {&tables.phases, &tables.cycles, &tables.quality})
        EXPECT_EQ(table->numeric.size(), table->header.size());
    EXPECT_EQ(tables.phases.numeric[1], false) << "the state is text";
}

TEST(ReportLines, SummaryThenPhasesCyclesAndQuality) {
    const std::vector<std::string> lines = report_lines(LogStatistics{}, awkward_analysis());
    const std::vector<std::string> summary = format_statistics(LogStatistics{});
    // The iterators below step summary.size() lines into the report, which needs at least that
    // many.
    ASSERT_GT(lines.size(), summary.size());
    EXPECT_TRUE(std::equal(summary.begin(), summary.end(), lines.begin()));
    const std::vector<std::string> rest(lines.begin() + static_cast<std::ptrdiff_t>(summary.size()), lines.end());
    // Parts of a cycle's text depend on its figures: time in gaps shows where there is some, the
    // word for incomplete on the first cycle alone, and the line of equivalent cycles and C rates
    // on the second alone, since the first has none of these. As in the tables, phases are
    // numbered from 1.
    const std::vector<std::string> expected{
        "",
        "🔀 Фазы (порог тока 0.05 А): 2",
        "  1. разряд, строки 3–7 (a\"b\\c\n\t\x01ч\xff,d – —), 0:01:00, в разрывах 2:00:01: получено 0.000 А·ч, отдано 0.100 А·ч, "
        "средний ток -6.00 А, пик -7.50 А, темп. 20.5 → — °C, макс. 1000000000000000000000.0 °C",
        "  2. заряд, строки 8–9 (1:00:00 – 1:00:01), 0:00:00: получено — А·ч, отдано 0.000 А·ч, средний ток 0.00 А, "
        "пик 0.00 А, темп. —",
        "",
        "🔁 Циклы: 2",
        "  1. заряд: фазы 1, 3; разряд: фаза 4; КПД: —",
        "     строки 3–7 (с —), 0:01:00: заряд 0:01:00, разряд 0:00:00, покой 0:00:00, в разрывах 2:00:01; неполный",
        "     получено 0.000 А·ч, отдано 0.100 А·ч; от первого полного цикла —, потеря — (—); всего прошло 0.100 А·ч",
        "     средний ток заряда —, разряда —; пик — и -7.50 А",
        "     темп. —, средняя —, рост при разряде —",
        "  2. заряд: фаза 2; разряд: фаза 5; КПД: 97.5 %",
        "     строки 8–9 (с 1:00:00), 0:00:01: заряд 0:00:00, разряд 0:00:01, покой 0:00:00",
        "     получено — А·ч, отдано 0.125 А·ч; от первого полного цикла 125.0 %, потеря -0.025 А·ч (-25.0 %); всего прошло — А·ч",
        "     средний ток заряда 2.88 А, разряда -0.45 А; пик 3.00 А и -0.50 А",
        "     темп. 20.0…25.0 °C, средняя 22.5 °C, рост при разряде 1.2 °C",
        "     эквивалентных полных циклов 0.25; C заряда 1.44, C разряда —",
        "",
        "🔍 Качество записи:",
        "  • Интервалы: по timestamp_ms",
        "  • Строк: 10",
        "  • Строк без тока: 1",
        "  • Время без тока: 0:00:02",
        "  • Строк без температуры: 10",
        "  • Строк без метки времени (интервал 0): 2",
        "  • Шагов назад во времени: 1",
        "  • Медианный интервал: 1.000 с",
        "  • Разрывов (интервал > 10 × медианы): 1, всего 0:00:20",
        "  • Заряд в разрывах (вне фаз): получено 0.500 А·ч, отдано 10.001 А·ч",
        "  • Наибольший разрыв: 0:00:20 в строке 5",
    };
    EXPECT_EQ(rest, expected);
    const std::vector<std::string> bare = report_lines(LogStatistics{}, LogAnalysis{});
    // After the summary come an empty line, the phases, another empty line and the cycles, hence +
    // 1 and + 3. An analysis without phases says so in words and still shows its threshold, 0.001
    // A.
    EXPECT_EQ(bare[summary.size() + 1], "🔀 Фазы (порог тока 0.001 А): нет");
    EXPECT_EQ(bare[summary.size() + 3], "🔁 Циклы: нет");
}

TEST(QualityWarning, OnlyTheProblemsFound) {
    struct Case {
        std::string_view name;
        LogQuality quality;
        std::string_view warning;
    };
    // The cases cover gaps, backward steps and missing currents; a kind with no finding is left
    // out of the text, and with none at all the text is empty. 5 rows of 100 are 5 %. 1 in
    // 10,000,000 is 0.00001 %, which one decimal would show as nothing, so it is raised to 0.1 %.
    const std::vector<Case> cases{
        {.name = "a clean log", .quality = {.rows = 100}, .warning = ""},
        {.name = "all three",
         .quality = {.rows = 100, .missing_current_rows = 5, .backward_steps = 1, .gaps = 2},
         .warning = "⚠ разрывов: 2, шагов назад: 1, без тока: 5 %"},
        {.name = "a few missing currents never show as 0 %",
         .quality = {.rows = 10'000'000, .missing_current_rows = 1},
         .warning = "⚠ без тока: 0.1 %"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quality_warning(c.quality), c.warning);
    }
}

}  // namespace
}  // namespace logview
