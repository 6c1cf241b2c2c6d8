#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "log/read/log_reader.h"
#include "log/read/row_lines.h"
#include "log/table/log_table.h"

namespace logview {

// How a time column's values are written.
enum class TimeForm : std::uint8_t {
    number,     // a number in `TimePlan::unit`
    hms,        // H:MM:SS[.fff], hours without a limit
    dhms,       // "Nd H:M:S[.fff]"
    date_time,  // a wall-clock date and time, no zone
};

// What a positive current means, or that a state column signs a magnitude.
enum class CurrentSign : std::uint8_t { charge, discharge, state };

enum class TextEncoding : std::uint8_t { utf8, windows1252 };

// A column of the header: its place (from 0) and its name.
struct PlanColumn {
    std::size_t index = 0;
    std::string name;
    friend bool operator==(const PlanColumn&, const PlanColumn&) = default;
};

struct TimePlan {
    PlanColumn column;
    TimeForm form = TimeForm::number;
    std::string unit;          // number: "s", "min", "h", "ms" or "epoch"; else empty
    double ms_per_unit = 1000;  // number: milliseconds per unit
    bool day_first = false;    // date_time: 14/03/2022 rather than 03/14/2022
    std::string assumed;       // what the plan assumed of it, in words; empty when the file says
};

struct CurrentPlan {
    PlanColumn column;
    std::string unit = "A";
    double amperes_per_unit = 1;
    CurrentSign sign = CurrentSign::charge;
    std::optional<PlanColumn> state;  // with CurrentSign::state: the column that signs the magnitude
    // The sign was found, not chosen: a state signs the current only while no value read is negative.
    bool sign_found = true;
};

// A temperature (°C) or a voltage (V) column.
struct MeasurePlan {
    PlanColumn column;
    std::string unit;
    double scale = 1;  // to °C or V
};

// Which column of a log's header gives each quantity and how to read it, so
// that a tester's log reads into the table every other part works on:
// timestamp_ms (milliseconds, a double), current_A (amperes, + charge),
// temperature_C, voltage_V, elapsed_hms (made from the time when the log has none).
struct ColumnPlan {
    std::uint64_t header_line = 1;   // from 1
    std::uint64_t header_begin = 0;  // the header line's first byte (after the lines before it)
    std::uint64_t header_end = 0;    // the first byte after the header line and its line end
    std::string header_text;         // the header line as read (UTF-8), without its line end
    char separator = ',';
    char decimal_point = '.';
    TextEncoding encoding = TextEncoding::utf8;
    bool unwrapped = false;        // each line is one quoted field holding the separated values
    std::size_t level_fields = 0;  // the log's rows start with this many empty fields; other rows are left out
    std::vector<std::string> names;  // the header's names, in order
    TimePlan time;
    CurrentPlan current;
    std::optional<MeasurePlan> temperature;
    std::optional<MeasurePlan> voltage;
};

// What a user sets of a plan, each by a whole column name; unset parts are found.
struct PlanChoice {
    std::optional<std::string> time = std::nullopt;
    std::optional<std::string> time_unit = std::nullopt;  // s, min, h, ms, epoch, date, hms, dhms
    std::optional<std::string> current = std::nullopt;
    std::optional<std::string> current_unit = std::nullopt;  // A, mA, uA
    std::optional<std::string> current_sign = std::nullopt;  // charge, discharge, state:NAME
    std::optional<std::string> temperature = std::nullopt;
    std::optional<std::string> voltage = std::nullopt;
    std::optional<std::string> voltage_unit = std::nullopt;  // V, mV
    bool empty() const noexcept {
        return !time && !time_unit && !current && !current_unit && !current_sign && !temperature && !voltage &&
               !voltage_unit;
    }
};

// What a look at a log's first lines found.
struct PlanSearch {
    enum class Outcome : std::uint8_t {
        native,   // the first line names elapsed_hms and current_A: read as always, no plan
        planned,  // `plan` reads it
        none,     // no header of a current and a time: read as always (and refused as always)
        refused,  // a plan was found or chosen but cannot read the log: `refusal` says why, naming the column
    };
    Outcome outcome = Outcome::none;
    ColumnPlan plan;
    std::string refusal;
};

// Looks at the first lines of a log (the first 1000 lines and 1 MiB for the
// header, a few hundred rows after it) for its plan, `choice` setting any part
// of it. Throws LoadFailure when the file cannot be opened or read.
PlanSearch find_column_plan(const std::filesystem::path& path, const PlanChoice& choice = {});
PlanSearch find_column_plan(const LogText& text, const PlanChoice& choice = {});

// A log read through a plan.
struct PlannedLog {
    LogTable table;
    ColumnPlan plan;                // as read: a found sign rule settled by every row
    std::size_t rows_left_out = 0;  // records that are not rows of the log (other header levels)
};

// Reads a log through its plan (the lines before the header skipped). Throws
// LoadFailure as read_log does, and a ParseError naming the column when fewer
// than half the rows' currents or times read as numbers. `places`, when
// given, is set as read_log sets it, its header being the plan's header line.
PlannedLog read_log_by_plan(const std::filesystem::path& path, const ColumnPlan& plan, const ProgressSink& sink,
                            RowPlaces* places = nullptr);
PlannedLog read_log_by_plan(const LogText& text, const ColumnPlan& plan, const ProgressSink& sink = {});

// The plan in words, a line per quantity ("время: 'Test_Time' — число, с"),
// then the rows left out when there are any.
std::vector<std::string> describe_plan(const ColumnPlan& plan, std::size_t rows_left_out = 0);

}  // namespace logview

namespace logview {

// The plan as a JSON object: header_line, separator, encoding, time {column,
// form, unit, assumed}, current {column, unit, sign}, temperature and voltage
// {column, unit} (null when there is none), rows_left_out.
std::string plan_json(const ColumnPlan& plan, std::size_t rows_left_out);

}  // namespace logview

namespace logview {

// The first rows of a log read through `plan`, from the file's first bytes
// alone (about 256 KiB after the header): what a dialog shows of a plan.
// Throws LoadFailure as read_log_by_plan does.
LogTable preview_by_plan(const std::filesystem::path& path, const ColumnPlan& plan);

}  // namespace logview
