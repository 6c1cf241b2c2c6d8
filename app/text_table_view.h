#pragma once

#include "log/text/analysis_report.h"

class QTableWidget;

namespace logview {

// `table` shows `cells` in place of what it showed: the header, the rows as
// read-only items, numbers right-aligned; the columns fitted to their text.
void fill_table(QTableWidget& table, const TextTable& cells);

}  // namespace logview
