#pragma once

#include <QStringList>

#include <filesystem>
#include <optional>
#include <string>

namespace logview {

// What `tavrel-reader [FILE]` was asked: at most one log to load once the
// window is up ("Open with" and a file manager's double click pass it), or why
// the arguments are refused. "--" ends the options, so that FILE may start with "-".
struct CommandLine {
    std::optional<std::filesystem::path> log;
    std::string refusal;  // empty when the arguments make sense; else the message for stderr
};

// `arguments` without the program's name and with the toolkit's own options taken out.
CommandLine parse_command_line(const QStringList& arguments);

}  // namespace logview
