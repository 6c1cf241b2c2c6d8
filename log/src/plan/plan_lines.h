#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "csv/csv_parser.h"
#include "log/plan/column_plan.h"

namespace logview {

// A tester's line split as the plan reads it. The separator of a line: a tab
// when it holds one, else the reader's rule (a comma; a semicolon, with a
// decimal comma, when the line holds no comma but a semicolon).
struct LineDialect {
    char separator = ',';
    char decimal_point = '.';
};
LineDialect line_dialect(std::string_view line) noexcept;

// The fields of one line (values, quotes undone); false when its quoting is broken.
bool split_line(std::string_view line, char separator, std::vector<std::string>& fields);

// A line that is one quoted field holding separators: its value, else empty.
std::string wrapped_line(std::string_view line);

// Windows-1252 as UTF-8, its five undefined bytes read as Latin-1.
std::string from_windows1252(std::string_view bytes);
void append_windows1252(std::string_view bytes, std::string& out);

// Whether `bytes` are UTF-8 (a character cut off at the very end is allowed when `cut_allowed`).
bool is_utf8(std::string_view bytes, bool cut_allowed) noexcept;

}  // namespace logview
