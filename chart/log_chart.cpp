// Placeholder until the chart is composed: an empty canvas and no tools.
#include "chart/log_chart.h"

#include <QWidget>

namespace logview::chart {

std::unique_ptr<QWidget> build_chart(const LogTable&, const ChartColors&) { return std::make_unique<QWidget>(); }

void redraw_chart(QWidget&, const LogTable&, std::span<const double>, const ChartColors&) {}

std::unique_ptr<QWidget> make_navigation_toolbar(QWidget&) { return std::make_unique<QWidget>(); }

}  // namespace logview::chart
