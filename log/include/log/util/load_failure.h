#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace logview {

// The class of a load failure; the user reads it as one English word
// (kind_word), for example "ReadError" or "ParseError".
enum class FailureKind : std::uint8_t {
    open,      // OpenError: the file cannot be opened, or is not a regular file
    read,      // ReadError: reading it failed, or it changed while read
    encoding,  // EncodingError: its text is not UTF-8
    parse,     // ParseError: its text is not a log
    memory,    // MemoryError: memory or a thread refused
    follow,    // FollowError: a followed file no longer holds what was loaded
    chart,     // ChartError: the chart cannot be built
    summary,   // SummaryError: the summary cannot be computed
    toolbar,   // ToolbarError: the chart's toolbar cannot be built
    internal,  // InternalError: a fault of the program
};

std::string_view kind_word(FailureKind kind) noexcept;

// "'<path>'": how every message names a file.
std::string quoted_path(std::string_view path);

// A failure while loading a log: reading, computing or drawing. Only the load
// workflow catches it; it shows "kind: message" to the user (what()), so the
// message names what went wrong and where (path, line number, what was
// expected). The kind, the file and the line are kept as fields: nothing needs
// to read them back out of the text.
class LoadFailure : public std::runtime_error {
public:
    // A failure that names no file: the message is `message`.
    LoadFailure(FailureKind kind, std::string message) : LoadFailure(kind, {}, {}, 0, {}, std::move(message)) {}

    // What went wrong at 1-based `line` of the file shown as `path` (line 0:
    // in the file as a whole): "'path', строка N: reason" or "'path': reason".
    static LoadFailure in_file(FailureKind kind, std::string path, std::uint64_t line, std::string reason) {
        return LoadFailure(kind, {}, std::move(path), line, ": ", std::move(reason));
    }

    // A sentence that names the file within it: "<before>'path'<after>", as in
    // "не удаётся открыть 'path': …" or "'path' — не обычный файл".
    static LoadFailure naming(FailureKind kind, std::string before, std::string path, std::string after) {
        return LoadFailure(kind, std::move(before), std::move(path), 0, {}, std::move(after));
    }

    FailureKind kind() const noexcept { return kind_; }
    // The file as shown in the message, without quotes; empty when none is named.
    const std::string& path() const noexcept { return path_; }
    // The 1-based line the failure was found on; 0 when it is about no line.
    std::uint64_t line() const noexcept { return line_; }
    // What went wrong, after the file and line (all of the message when no file is named).
    const std::string& reason() const noexcept { return reason_; }
    // The text after "kind: ".
    const std::string& message() const noexcept { return message_; }
    // A fault of one row alone (more fields than the header, text after a
    // closing quote): a read may skip such rows (SkipBadRows) and go on.
    bool one_row() const noexcept { return one_row_; }
    LoadFailure& set_one_row(bool one_row) noexcept {
        one_row_ = one_row;
        return *this;
    }

private:
    LoadFailure(FailureKind kind, std::string before, std::string path, std::uint64_t line, std::string_view joint,
                std::string reason);

    FailureKind kind_;
    std::string path_;
    std::uint64_t line_;
    std::string reason_;
    std::string message_;
    bool one_row_ = false;
};

}  // namespace logview
