// Rows appended to a log shown: the view slides along only when it showed the
// end, keeps its width, and none of it enters the toolbar's history.
#include <gtest/gtest.h>

#include "chart/log_chart.h"
#include "chart_canvas.h"
#include "chart_test_tables.h"
#include "navigation_toolbar.h"

namespace logview::chart {
namespace {

using testing::make_log;

struct AppendCase {
    const char* name;
    double lower, upper;  // the view before the append; upper > 9 shows the end of the 10 rows
    double shift;         // how far it moves when 5 rows come
};

void PrintTo(const AppendCase& row, std::ostream* out) { *out << row.name; }

class ChartAppendTest : public ::testing::TestWithParam<AppendCase> {};

TEST_P(ChartAppendTest, ViewSlidesOnlyFromTheEndAndOutsideTheHistory) {
    const AppendCase& c = GetParam();
    const LogTable before = make_log({1, 2, 3, -1, 0, 5, 4, 3, 2, 1}, std::vector<double>(10, 20));
    const LogTable after =
        make_log({1, 2, 3, -1, 0, 5, 4, 3, 2, 1, 2, 9, -4, 1, 1}, std::vector<double>(15, 20));
    auto chart = build_chart(before, unsmoothed_series(before), {QColor("#1976D2"), QColor("#FF9800")});
    ChartCanvas& canvas = chart->canvas();
    auto tools = chart->make_toolbar();
    auto* toolbar = qobject_cast<NavigationToolbar*>(tools.get());
    QCPAxis* time = canvas.temperature_panel()->axis(QCPAxis::atBottom);
    time->setRange(c.lower, c.upper);
    toolbar->record_view();
    const std::size_t history = toolbar->history_size();

    chart->append_rows(after, unsmoothed_series(after), 10);
    EXPECT_DOUBLE_EQ(time->range().lower, c.lower + c.shift);
    EXPECT_DOUBLE_EQ(time->range().upper, c.upper + c.shift);
    EXPECT_EQ(toolbar->history_size(), history);
    EXPECT_EQ(chart->current_curve().size(), 15u);
    EXPECT_EQ(chart->range_statistics(0, 15).statistics.max_pos, 9.0) << "the new rows are indexed";
}

INSTANTIATE_TEST_SUITE_P(Views, ChartAppendTest,
                         ::testing::Values(AppendCase{.name = "whole_log", .lower = -0.5, .upper = 9.5, .shift = 5},
                                           AppendCase{.name = "its_last_rows", .lower = 6, .upper = 9, .shift = 5},
                                           AppendCase{.name = "zoomed_elsewhere", .lower = 1, .upper = 4, .shift = 0}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace logview::chart
