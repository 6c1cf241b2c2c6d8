#include "app/view_hooks.h"

#include "log/log_statistics.h"

#include <QWidget>

namespace logview {

QString statistics_summary(const LogTable& table) {
    return QString::fromStdString(join_lines(format_statistics(compute_statistics(table))));
}

ViewHooks default_view_hooks() {
    return {
        .summary_text = statistics_summary,
        .build_chart = chart::build_chart,
        .make_toolbar = chart::make_navigation_toolbar,
        .redraw_chart = chart::redraw_chart,
    };
}

}  // namespace logview
