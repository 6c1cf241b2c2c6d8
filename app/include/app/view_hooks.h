#pragma once

#include "chart/log_chart.h"

#include <QString>

#include <functional>
#include <memory>
#include <span>

class QWidget;

namespace logview {

class LogTable;

// The presentation steps the window runs on a table: the statistics summary
// and the chart calls. The application uses the real ones; tests wrap or
// replace single steps to observe them or to make them fail.
struct ViewHooks {
    std::function<QString(const LogTable&)> summary_text;
    std::function<std::unique_ptr<QWidget>(const LogTable&, const chart::ChartColors&)> build_chart;
    std::function<std::unique_ptr<QWidget>(QWidget& canvas)> make_toolbar;
    std::function<void(QWidget& canvas, const LogTable&, std::span<const double>, const chart::ChartColors&)>
        redraw_chart;
};

// The statistics panel text of a table with at least one row.
QString statistics_summary(const LogTable& table);

// The real steps: statistics_summary and the chart library.
ViewHooks default_view_hooks();

}  // namespace logview
