#pragma once

#include <cstddef>

#include "log/table/log_table.h"

namespace logview {

// Rows [first, end) of `table` (end clamped to its row count) as a table of
// their own, numbered from 0: its numeric columns and its elapsed_hms labels,
// in header order; the other columns are left out. A stretch of a log drawn
// apart from it (a cycle beside another) needs no more.
LogTable copy_rows(const LogTable& table, std::size_t first, std::size_t end);

}  // namespace logview
