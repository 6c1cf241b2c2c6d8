#pragma once

#include <cstddef>
#include <iosfwd>
#include <span>
#include <string_view>

namespace logview::report {

// Exit codes of tavrel-report, listed in its usage text and the README.
inline constexpr int exit_ok = 0;
inline constexpr int exit_load_failure = 1;    // the file could not be read (or memory ran out): the error box's text on stderr
inline constexpr int exit_output_failure = 1;  // what was printed did not reach its file: the reason on stderr
inline constexpr int exit_not_analysable = 2;  // required columns missing, or no rows: the warning's text
inline constexpr int exit_fault = 3;           // a failure that is not a load failure: a fault to report
inline constexpr int exit_usage = 64;          // arguments that make no sense: the usage on stderr (as sysexits' EX_USAGE)

// How a run meets its surroundings.
struct RunOptions {
    bool err_is_terminal = false;   // a batch shows its progress on `err`
    std::size_t files_at_once = 0;  // a batch reads at most this many files at a time; 0: one per core
};

// Runs the tool on its arguments (without the program name): the chosen mode,
// or the usage for --help, prints to `out` and is flushed; failures, and the
// usage for arguments that make no sense, go to `err`. Returns the exit code.
int run(std::span<const std::string_view> arguments, std::ostream& out, std::ostream& err,
        const RunOptions& options = {});

// Flushes `out`: `code` when everything written reached it, else
// exit_output_failure with the reason on `err`.
int finish_output(int code, std::ostream& out, std::ostream& err);

// Writes `text`, what `run` printed, to the C library's stdout, flushes and
// closes it, the last place a write can fail: `code` when all of it got out,
// else exit_output_failure with the system's reason on `err`.
int write_standard_output(int code, std::string_view text, std::ostream& err);

}  // namespace logview::report
