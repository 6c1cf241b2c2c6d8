#pragma once

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <span>
#include <string_view>

#include "log/plan/column_plan.h"

namespace logview::report {

// Takes a column plan option at arguments[i] (--time NAME, --current-unit mA,
// ...) and its value into `choice`, moving `i` to the value: nullopt when
// arguments[i] is no plan option, false when its value is missing or repeated.
std::optional<bool> take_plan_option(std::span<const std::string_view> arguments, std::size_t& i, PlanChoice& choice);

// The plan options' lines of the usage text.
extern const std::string_view plan_usage_text;

// A log whose header lacks elapsed_hms or current_A, read through the plan
// found for it (the plan stated on `err`, a line per quantity); nullopt for
// a log to read as always. Throws LoadFailure as the reader does, and for a
// plan that cannot read the log.
std::optional<PlannedLog> read_through_plan(const std::filesystem::path& file, const PlanChoice& choice,
                                            std::ostream& err);

}  // namespace logview::report
