#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "log/util/load_failure.h"
#include "log/table/log_table.h"

namespace logview {

// The columns a log must have, in the order they are reported when missing.
inline constexpr std::string_view required_columns[] = {columns::elapsed_hms, columns::current_A};

// The required columns the table lacks, in the order of required_columns.
std::vector<std::string> missing_columns(const LogTable& table);

// "Не хватает столбцов: ['elapsed_hms', 'current_A']" for the given names.
std::string missing_columns_message(const std::vector<std::string>& missing);

// Shown when a log has a header line and no rows.
inline constexpr std::string_view empty_log_message = "Файл пуст.";

// The error box text of a failed load: a fixed first line, then "kind: message".
std::string load_failure_text(const LoadFailure& failure);

}  // namespace logview
