#pragma once

#include <stdexcept>
#include <string>

namespace logview {

// A failure while loading a log: reading, computing or drawing. Only the load
// workflow catches it; it shows "kind: message" to the user, so the message
// names what went wrong and where (path, line number, what was expected).
class LoadFailure : public std::runtime_error {
public:
    LoadFailure(std::string kind, std::string message)
        : std::runtime_error(kind + ": " + message), kind_(std::move(kind)), message_(std::move(message)) {}

    // One word naming the class of failure, for example "ReadError" or "ParseError".
    const std::string& kind() const noexcept { return kind_; }
    const std::string& message() const noexcept { return message_; }

private:
    std::string kind_;
    std::string message_;
};

}  // namespace logview
