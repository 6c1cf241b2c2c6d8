#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log/table/log_table.h"

namespace logview {

// Figures of the phase, cycle and quality analysis. Units: seconds, amperes,
// ampere-hours, degrees Celsius, watt-hours, volts; rows are the table's 0-based row numbers.
// A figure that can have nothing to measure is a std::optional and empty then;
// every other figure is always set, but readings as large as a logger's
// overflow codes (9.9E37) can make a sum or mean infinite, so writers check
// std::isfinite before printing one as a number.

// A row is at rest when its current is within the threshold either way.
enum class RowState { rest, charge, discharge };

// "charge", "discharge" or "rest".
std::string_view state_name(RowState state) noexcept;

struct LogPhase {
    RowState state = RowState::rest;
    std::size_t first_row = 0;
    std::size_t last_row = 0;            // inclusive
    std::optional<std::string> start = std::nullopt;    // elapsed_hms of first_row; empty when the cell or column is missing
    std::optional<std::string> end = std::nullopt;      // elapsed_hms of last_row
    // The phase's figures count a gap row's interval (LogQuality's gaps) as 0:
    // a pause of the logger is no time of charge, discharge or rest.
    double duration_s = 0.0;             // sum of the rows' intervals, in row order
    double gap_s = 0.0;                  // sum of the intervals of its gap rows, set aside
    double ah_in = 0.0;                  // the summary's total_in over the phase's rows
    double ah_out = 0.0;                 // the summary's total_out over them
    double mean_a = 0.0;                 // (ah_in - ah_out) * 3600 / duration_s; 0 when the duration is 0
    double peak_a = 0.0;                 // signed current of the first row with the largest magnitude
    std::optional<double> temp_start = std::nullopt;    // first present temperature
    std::optional<double> temp_end = std::nullopt;      // last present temperature
    std::optional<double> temp_max = std::nullopt;      // highest present temperature
    // With a voltage (LogAnalysis::has_voltage), the energy over the same rows
    // and intervals as ah_in and ah_out; 0 and empty without one.
    double wh_in = 0.0;
    double wh_out = 0.0;
    std::optional<double> mean_v = std::nullopt;        // Σ v·dt / Σ dt over its rows with a voltage
    std::optional<double> v_start = std::nullopt;       // first present voltage
    std::optional<double> v_end = std::nullopt;         // last present voltage

    bool operator==(const LogPhase&) const = default;
};

// A discharge phase and the charge phases since the discharge phase before it
// (or the log's start); indexes into LogAnalysis::phases. Its rows run from
// its first phase (the first charge, else the discharge) to the end of the
// discharge, so they hold those phases and the rests between them.
struct LogCycle {
    std::vector<std::size_t> charge_phases;
    std::size_t discharge_phase = 0;
    std::optional<double> efficiency_pct = std::nullopt;  // discharge ah_out / sum of the charges' ah_in * 100; empty when that sum is 0
    // With a voltage: the charges' wh_in summed, the discharge's wh_out, and
    // wh_out / wh_in * 100 (empty when wh_in is 0).
    double wh_in = 0.0;
    double wh_out = 0.0;
    std::optional<double> energy_efficiency_pct = std::nullopt;

    std::size_t number = 0;               // from 1, in row order
    std::size_t first_row = 0;
    std::size_t last_row = 0;             // inclusive: the discharge phase's last row
    std::optional<std::string> start = std::nullopt;  // the first phase's start
    // Seconds as the phases count them (a gap row's interval as 0).
    double charge_s = 0.0;                // the charge phases' durations
    double discharge_s = 0.0;
    double rest_s = 0.0;                  // the rest phases between first_row and last_row
    double gap_s = 0.0;                   // the time its phases set aside in gaps
    double duration_s = 0.0;              // charge_s + discharge_s + rest_s
    double charge_in_ah = 0.0;            // the charge phases' ah_in
    double charge_out_ah = 0.0;           // the discharge phase's ah_out
    // Against the first complete cycle's charge_out_ah (empty before that cycle or when it gave none).
    std::optional<double> retention_pct = std::nullopt;
    // The previous cycle's charge_out_ah less this one's: positive when fading; empty for the first.
    std::optional<double> loss_ah = std::nullopt;
    std::optional<double> loss_pct = std::nullopt;  // loss_ah against the previous cycle's charge_out_ah
    double throughput_ah = 0.0;           // charge_in_ah + charge_out_ah of this cycle and those before
    // Time-weighted means, sum(c dt) / sum(dt), over the charge phases' rows and
    // the discharge phase's; empty when they last 0 s.
    std::optional<double> mean_charge_a = std::nullopt;
    std::optional<double> mean_discharge_a = std::nullopt;
    std::optional<double> peak_charge_a = std::nullopt;  // the highest current in its charge phases
    double peak_discharge_a = 0.0;        // the lowest (most negative) current in its discharge phase
    // Over its rows' present temperatures; the mean weighted by their intervals.
    std::optional<double> temp_min = std::nullopt;
    std::optional<double> temp_max = std::nullopt;
    std::optional<double> temp_mean = std::nullopt;
    std::optional<double> temp_rise = std::nullopt;  // the discharge phase's temp_end - temp_start
    // False for the first cycle of a log whose first phase is a charge (the
    // log may start inside it) and for one whose discharge ends the log.
    bool complete = true;

    // Against a nominal capacity the user gives (rate_cycles); empty without one.
    std::optional<double> efc = std::nullopt;               // throughput_ah / 2 / nominal: equivalent full cycles
    std::optional<double> c_rate_charge = std::nullopt;     // mean_charge_a / nominal, per hour
    std::optional<double> c_rate_discharge = std::nullopt;  // mean_discharge_a / nominal

    bool operator==(const LogCycle&) const = default;
};

enum class IntervalSource { timestamp_ms, one_second_per_row };

// "timestamp_ms" or "one_second_per_row".
std::string_view interval_source_name(IntervalSource source) noexcept;

// How far the log's charge figures can be trusted.
struct LogQuality {
    IntervalSource interval_source = IntervalSource::one_second_per_row;
    std::size_t rows = 0;
    std::size_t missing_current_rows = 0;
    std::size_t missing_temperature_rows = 0;   // all rows when the column is absent
    double time_without_current_s = 0.0;        // intervals of the rows whose current is missing
    std::size_t zero_interval_rows = 0;         // rows >= 1 whose own or predecessor's stamp is missing
    std::size_t backward_steps = 0;             // rows >= 1 whose stamp is below the previous row's, both present
    std::optional<double> median_interval_s = std::nullopt;    // over rows >= 1 with a positive interval
    std::size_t gaps = 0;                       // rows whose interval exceeds 10 x the median
    double gap_seconds = 0.0;                   // the sum of those intervals
    // The summary's total_in and total_out over the gap rows: the phases' sums
    // plus these are the summary's totals.
    double gap_ah_in = 0.0;
    double gap_ah_out = 0.0;
    std::optional<double> largest_gap_s = std::nullopt;        // empty when there are no gaps
    std::optional<std::size_t> largest_gap_row = std::nullopt; // the first row with the largest gap
    std::optional<std::size_t> rows_without_voltage = std::nullopt; // empty when the log has no voltage

    bool operator==(const LogQuality&) const = default;
};

struct LogAnalysis {
    double threshold_a = 0.001;  // rows with |current| above it charge or discharge
    bool has_voltage = false;    // the log has a voltage_V column: the phases and cycles have energy
    std::vector<LogPhase> phases;
    std::vector<LogCycle> cycles;
    LogQuality quality;
};

// From this many rows on, analyse_log shares its passes among the cores.
inline constexpr std::size_t analysis_parallel_rows = 1'000'000;

// Rows shorter than this, merged into their neighbours, do not make a phase of their own.
inline constexpr double min_phase_seconds = 60.0;

// Row states, phases, cycles and the quality report of a table (any number of
// rows; none gives no phases). Currents and intervals are those of the summary:
// a missing current counts as 0, intervals as RowIntervals gives them, except
// that for the phases (their merging and figures) a gap row's interval is 0. Linear
// in the rows: three passes over them, and work in proportion to the runs for
// merging. From `parallel_rows` rows on, the passes are cut into shares of
// rows on all cores; the figures are bit for bit those of the serial passes.
LogAnalysis analyse_log(const LogTable& table, std::size_t parallel_rows = analysis_parallel_rows);

// The cycles of a list of phases in row order, as analyse_log finds them,
// with every figure the phases give; the extremes and the mean temperature
// of their rows (peak_charge_a, peak_discharge_a, temp_min, temp_mean) are
// analyse_log's, which reads the rows.
std::vector<LogCycle> find_cycles(const std::vector<LogPhase>& phases);

// Sets the cycles' figures against a nominal capacity in А·ч (efc and the
// C-rates), or clears them when there is none or it is not a positive number.
void rate_cycles(std::vector<LogCycle>& cycles, std::optional<double> nominal_ah);

}  // namespace logview
