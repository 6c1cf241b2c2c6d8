/*
 * Finds which required columns a table lacks and words the Russian messages for that and for a
 * failed load.
 */
#include "log/read/load_checks.h"

namespace logview {

std::vector<std::string> missing_columns(const LogTable& table) {
    std::vector<std::string> missing;
    // The result keeps the order of required_columns; empty means none is missing.
    for (std::string_view name : required_columns)
        if (!table.has_column(name)) missing.emplace_back(name);
    return missing;
}

std::string missing_columns_message(const std::vector<std::string>& missing) {
    std::string text = "Не хватает столбцов: [";
    // Names a and b end up as ['a', 'b']; an empty list gives [].
    for (std::size_t i = 0; i < missing.size(); ++i) {
        if (i > 0) text += ", ";
        text += '\'';
        text += missing[i];
        text += '\'';
    }
    return text + "]";
}

std::string load_failure_text(const LoadFailure& failure) {
    return std::string("Не удалось загрузить файл:\n") + failure.what();
}

}  // namespace logview
