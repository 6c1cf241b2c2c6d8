/*
 * Turns a table's computed statistics into one text and supplies value-initialised view hooks.
 */
#include "app/view_hooks.h"

#include "log/log_statistics.h"

namespace logview {

QString statistics_summary(const LogTable& table) {
    return QString::fromStdString(join_lines(format_statistics(compute_statistics(table))));
}

ViewHooks default_view_hooks() { return {}; }

}  // namespace logview
