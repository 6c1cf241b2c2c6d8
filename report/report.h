#pragma once

#include <iosfwd>
#include <span>
#include <string_view>

namespace logview::report {

// Exit codes of tavrel-report.
inline constexpr int exit_ok = 0;
inline constexpr int exit_load_failure = 1;    // the file could not be read: the error box's text on stderr
inline constexpr int exit_not_analysable = 2;  // required columns missing, or no rows: the warning's text
inline constexpr int exit_fault = 3;           // a failure that is not a load failure: a fault to report
inline constexpr int exit_usage = 64;

// Runs the tool on its arguments (without the program name): the chosen mode
// prints to `out`, failures and usage go to `err`. Returns the exit code.
int run(std::span<const std::string_view> arguments, std::ostream& out, std::ostream& err);

}  // namespace logview::report
