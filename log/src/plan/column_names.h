#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace logview {

// A header name split into the quantity it names and its unit: "Current (mA)"
// is "current" in "ma". Both lower case, blanks dropped.
struct NameParts {
    std::string base;
    std::string unit;
    bool has_unit = false;
};
NameParts split_name(std::string_view name);

// What a header name may stand for.
enum class NameKind {
    other,
    current,
    voltage,
    test_time,   // a test time with or without a unit
    millis,      // milliseconds: millis, timestamp_ms
    date_time,   // DateTime, Real Time, ...
    bare_time,   // "Time" without a unit
    step_time,   // a step's time
    temperature,
    state,
};
NameKind name_kind(std::string_view name);

// Temperatures by preference: 0 the cell's, 1 one without a qualifier, 2 any
// other; nullopt one of the room, a chamber, a channel and the like (chosen only by name).
std::optional<int> temperature_rank(std::string_view name);

// Lower case (ASCII), blanks at either end dropped.
std::string folded(std::string_view text);

// Time units: milliseconds per unit and the unit's short name, for a time
// unit ("Min", "sec", "Hours"); nullopt for anything else.
struct TimeUnit {
    double ms_per_unit;
    const char* name;
};
std::optional<TimeUnit> time_unit(std::string_view unit);

}  // namespace logview
