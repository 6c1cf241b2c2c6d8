#include "csv/missing_markers.h"

namespace logview {

bool is_missing_marker(std::string_view field) noexcept {
    // Compared exactly, case and blanks included, as the column names are.
    switch (field.size()) {
    case 0:
        return true;
    case 2:
        return field == "NA";
    case 3:
        return field == "N/A" || field == "n/a" || field == "NaN" || field == "nan" || field == "#NA";
    case 4:
        return field == "null" || field == "NULL" || field == "None" || field == "#N/A" || field == "<NA>" ||
               field == "-nan" || field == "-NaN";
    case 5:
        return field == "Error";
    default:
        return false;
    }
}

}  // namespace logview
