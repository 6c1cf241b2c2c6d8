/*
 * Composes a load failure's whole text once, at construction, as a kind word followed by a message
 * that can name a path and line, so that the message alone is just the tail of what().
 */
#include "log/util/load_failure.h"

#include <iterator>

namespace logview {
namespace {

std::string message_of(const std::string& before, const std::string& path, std::uint64_t line,
                       std::string_view joint, const std::string& reason) {
    // With neither lead-in nor path the reason stands alone: line and joint are dropped too, and
    // no empty quotes appear.
    if (path.empty() && before.empty()) return reason;
    std::string message = before + quoted_path(path);
    if (line != 0) message += ", строка " + std::to_string(line);
    message += joint;
    return message + reason;
}

}  // namespace

std::string_view kind_word(FailureKind kind) noexcept {
    // In the order of FailureKind.
    static constexpr std::string_view words[] = {"OpenError",   "ReadError",   "EncodingError", "ParseError",
                                                 "MemoryError", "FollowError", "ChartError",    "SummaryError",
                                                 "ToolbarError", "InternalError"};
    // Catches a kind added at the end without its word, but not words out of order.
    static_assert(std::size(words) == static_cast<std::size_t>(FailureKind::internal) + 1);
    return words[static_cast<std::size_t>(kind)];
}

std::string quoted_path(std::string_view path) {
    std::string quoted;
    quoted.reserve(path.size() + 2);
    return quoted.append(1, '\'').append(path).append(1, '\'');
}

// The base is initialised first, so the text is composed before path and reason are moved from.
// message_ starts past the kind word and ": ", 11 characters in for "OpenError: ".
LoadFailure::LoadFailure(FailureKind kind, std::string before, std::string path, std::uint64_t line,
                         std::string_view joint, std::string reason)
    : std::runtime_error(std::string(kind_word(kind)) + ": " + message_of(before, path, line, joint, reason)),
      kind_(kind),
      path_(std::move(path)),
      line_(line),
      reason_(std::move(reason)),
      message_(std::runtime_error::what() + kind_word(kind).size() + 2) {}

}  // namespace logview
