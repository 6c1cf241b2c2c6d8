/*
 * Copies a range of rows into a new table, taking over the number columns and the elapsed_hms text
 * and dropping the others.
 */
#include "log/table/row_copy.h"

#include <algorithm>
#include <string>

namespace logview {

LogTable copy_rows(const LogTable& table, std::size_t first, std::size_t end) {
    // The end is cut first, so that first cannot pass it: rows 8 to 20 of a 5-row table give an
    // empty copy.
    end = std::min(end, table.row_count());
    first = std::min(first, end);
    LogTable rows;
    for (const std::string& name : table.column_names()) {
        // In a table without rows numeric() is empty for number columns too, so there the name
        // decides.
        if (const std::span<const double> numbers = table.numeric(name);
            !numbers.empty() || (table.row_count() == 0 && LogTable::is_numeric_name(name))) {
            const auto kept = numbers.subspan(first, end - first);
            rows.add_column(name, NumberColumn(kept.begin(), kept.end()));
        } else if (const TextColumn* labels = table.text(name); labels && name == columns::elapsed_hms) {
            TextColumn kept;
            for (std::size_t row = first; row < end; ++row) {
                if (labels->is_missing(row))
                    kept.push_missing();
                else
                    kept.push_back((*labels)[row]);
            }
            rows.add_column(name, std::move(kept));
        }
    }
    return rows;
}

}  // namespace logview
