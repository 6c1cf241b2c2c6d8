/*
 * Turns a table into its summary text: statistics computed, formatted as lines, then joined.
 */
#include "app/view_hooks.h"

#include "log/stats/log_statistics.h"
#include "log/text/summary_text.h"

namespace logview {

QString statistics_summary(const LogTable& table) {
    return QString::fromStdString(join_lines(format_statistics(compute_statistics(table))));
}

ViewHooks default_view_hooks() { return {}; }

}  // namespace logview
