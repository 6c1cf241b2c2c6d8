#pragma once

#include <cstddef>
#include <vector>

#include "log/read/log_reader.h"
#include "log/table/log_table.h"

namespace logview {

// The numbers of any column of a log, as current_A's are read: the log's
// dialect (its decimal point), blanks around them, the missing markers. A
// numeric column's values are taken as they are.
struct ColumnNumbers {
    NumberColumn values;                       // one per row; NaN where missing or not a number
    std::vector<std::size_t> not_number_rows;  // rows whose cell is present but not a number, ascending
};

// Reads rows [first, table.row_count()) of the column at `column` (its place
// in the header) into `into`, whose rows from `first` on are replaced (first
// at most into.values.size()); on all cores for a long log. `progress`, when
// given, hears on the calling thread the share of those rows read, in
// column_progress_steps steps, each a read on all cores.
void read_column_numbers(const LogTable& table, std::size_t column, std::size_t first, ColumnNumbers& into,
                         const ProgressSink& progress = {});
inline constexpr std::size_t column_progress_steps = 20;

// Whether the first `cells` present cells of the column (all, if it has fewer)
// are all numbers: a column whose start is text is no curve.
bool starts_with_numbers(const LogTable& table, std::size_t column, std::size_t cells = 1000);

}  // namespace logview
