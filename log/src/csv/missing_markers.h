#pragma once

#include <string_view>

namespace logview {

// True for a field that stands for no value: empty, "N/A", "Error", or one of
// the usual spreadsheet and data-frame markers listed in missing_markers.cpp.
bool is_missing_marker(std::string_view field) noexcept;

}  // namespace logview
