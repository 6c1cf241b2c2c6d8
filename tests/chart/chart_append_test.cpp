// Rows appended to a log shown: the view slides along only when it showed the
// end, keeps its width, and none of it enters the toolbar's history.
#include <gtest/gtest.h>

#include <QPointer>

#include "chart/log_chart.h"
#include "log/follow/log_follow.h"
#include "chart_canvas.h"
#include "chart_test_tables.h"
#include "plot_items.h"
#include "navigation_toolbar.h"

namespace logview::chart {
namespace {

using testing::make_log;

// Appends rows to a chart already built and checks what moves and what stays: the view, the ends
// of the curves, the tags and the markers. Each test builds from a short table, then hands
// append_rows a longer one that repeats the old rows, together with the index of the first new
// row. The parameterised test sets a view, records it in the toolbar and compares range and
// history afterwards. The others share one positions object with the chart and extend it before
// each append, so that it covers the new rows when the chart draws them.
struct AppendCase {
    const char* name;
    double lower, upper;  // the view before the append; upper > 9 shows the end of the 10 rows
    double shift;         // how far it moves when 5 rows come
};

// GoogleTest finds this by argument lookup and prints the case's name where it would otherwise
// dump the struct's bytes.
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
    // Records the view just set, so the history size taken next already includes it and a later
    // rise could only come from the append.
    toolbar->record_view();
    const std::size_t history = toolbar->history_size();

    chart->append_rows(after, unsmoothed_series(after), 10);
    EXPECT_DOUBLE_EQ(time->range().lower, c.lower + c.shift);
    EXPECT_DOUBLE_EQ(time->range().upper, c.upper + c.shift);
    EXPECT_EQ(toolbar->history_size(), history);
    EXPECT_EQ(chart->current_curve().size(), 15u);
    // The old rows peak at 5; the 9 is in new row 11, so an index that ended at row 9 could not
    // give it.
    EXPECT_EQ(chart->range_statistics(0, 15).statistics.max_pos, 9.0) << "the new rows are indexed";
}

// Row 9 is the last of the ten, so a view ending right at 9 counts as showing the end: 6 to 9
// becomes 11 to 14. The whole log goes from -0.5 to 9.5 on to 4.5 to 14.5, and 1 to 4 stays put.
INSTANTIATE_TEST_SUITE_P(Views, ChartAppendTest,
                         ::testing::Values(AppendCase{.name = "whole_log", .lower = -0.5, .upper = 9.5, .shift = 5},
                                           AppendCase{.name = "its_last_rows", .lower = 6, .upper = 9, .shift = 5},
                                           AppendCase{.name = "zoomed_elsewhere", .lower = 1, .upper = 4, .shift = 0}),
                         [](const auto& row) { return std::string(row.param.name); });

// Key of the last point of the curve with that object name, or -1 if the plot has no such curve.
// The curve must hold at least one point, since the element before the end is read unchecked.
double last_key(QCustomPlot& plot, const char* curve) {
    for (int i = 0; i < plot.plottableCount(); ++i)
        if (plot.plottable(i)->objectName() == QLatin1String(curve))
            return qobject_cast<QCPGraph*>(plot.plottable(i))->data()->constEnd()[-1].key;
    return -1;
}

// New rows within the extremes keep the figure and only draw further; a new
// extreme moves its marker and tag.
TEST(ChartAppendTest, NewRowsAreDrawnAndANewExtremeMovesItsTag) {
    const LogTable before = make_log({1, 2, 3, -1, 0, 5, 4, 3, 2, 1}, std::vector<double>(10, 20));
    const LogTable within = make_log({1, 2, 3, -1, 0, 5, 4, 3, 2, 1, 2, 3}, std::vector<double>(12, 20));
    std::vector<double> temperatures(12, 20);
    temperatures.push_back(21);
    const LogTable beyond = make_log({1, 2, 3, -1, 0, 5, 4, 3, 2, 1, 2, 3, 7}, temperatures);
    // Positions and labels of its own, grown in place, as the window's document grows them.
    auto positions = std::make_shared<TimePositions>(*time_positions_of(before));
    auto labels = std::make_shared<TimeLabels>(*positions->labels);
    // From here the chart, through positions, and the test, through labels, reach the same object,
    // so labels added by grow are there for the chart.
    positions->labels = labels;
    // Kept outside the lambda and captured by reference, so one value serves both calls of grow.
    std::int64_t largest = labels->largest_hms_seconds();
    const auto grow = [&](const LogTable& table, std::size_t first_row) {
        ASSERT_TRUE(extend_time_positions(*positions, *labels, *table.text(columns::elapsed_hms), first_row, largest));
    };
    auto chart = build_chart(before, {positions, 0}, {QColor("#1976D2"), QColor("#FF9800")});
    ChartCanvas& canvas = chart->canvas();
    // The canvas is never shown, so its size and layout are set by hand before items are looked
    // up.
    canvas.resize(900, 600);
    canvas.lay_out();
    const QCPAbstractItem* max_tag = item_named(canvas, "max_tag");
    const int items = canvas.itemCount();
    // A child object is deleted with its parent, so the pointer to this guard turning null tells
    // that the tag was destroyed.
    QObject* const guard = new QObject(const_cast<QCPAbstractItem*>(max_tag));  // goes with the tag
    const QPointer<QObject> tag_alive(guard);

    // Rows 10 and 11 bring 2 and 3, inside the old range of -1 to 5, so no extreme changes.
    grow(within, 10);
    chart->append_rows(within, {positions, 0}, 10);
    canvas.replot();
    EXPECT_TRUE(tag_alive) << "the figure stays";
    EXPECT_EQ(canvas.itemCount(), items);
    EXPECT_EQ(last_key(canvas, "current_curve"), 11);
    EXPECT_EQ(last_key(canvas, "temperature_curve"), 11);

    grow(beyond, 12);
    chart->append_rows(beyond, {positions, 0}, 12);
    canvas.replot();
    // Looked up afresh, because a new extreme may replace the tag item and leave max_tag dangling.
    const auto* tag = qobject_cast<const QCPItemText*>(item_named(canvas, "max_tag"));
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->text(), QStringLiteral("7.00A"));
    EXPECT_EQ(last_key(canvas, "current_curve"), 12);
    const auto* highest = qobject_cast<const QCPItemText*>(item_named(canvas, "highest_tag"));
    ASSERT_TRUE(highest);
    EXPECT_EQ(highest->text(), QStringLiteral("21.0°"));
}

// Following a log with the charge panel on and markers set: the charge goes on
// from the new rows, and the markers stay at their rows.
TEST(ChartAppendTest, ChargeGoesOnAndMarkersStay) {
    const LogTable before = make_log({1, 2, 3, -1, 0, 5, 4, 3, 2, 1}, std::vector<double>(10, 20));
    const LogTable after = make_log({1, 2, 3, -1, 0, 5, 4, 3, 2, 1, 2, 3, 7}, std::vector<double>(13, 20));
    auto positions = std::make_shared<TimePositions>(*time_positions_of(before));
    auto labels = std::make_shared<TimeLabels>(*positions->labels);
    positions->labels = labels;
    std::int64_t largest = labels->largest_hms_seconds();
    auto chart = build_chart(before, {positions, 0}, {QColor("#1976D2"), QColor("#FF9800")});
    ChartCanvas& canvas = chart->canvas();
    canvas.resize(900, 700);
    canvas.lay_out();
    chart->set_charge_shown(true);
    chart->place_marker(false, 2);
    chart->place_marker(true, 5);
    const auto markers = [&] {
        int count = 0;
        for (int i = 0; i < canvas.itemCount(); ++i) count += canvas.item(i)->objectName() == "marker_a" ? 1 : 0;
        return count;
    };
    // Counted with the charge panel on and checked again at the end, so the append may neither
    // drop a marker's items nor add a second set.
    ASSERT_EQ(markers(), 3);

    ASSERT_TRUE(extend_time_positions(*positions, *labels, *after.text(columns::elapsed_hms), 10, largest));
    chart->append_rows(after, {positions, 0}, 10);
    canvas.replot();
    EXPECT_EQ(last_key(canvas, "charge_curve"), 12);
    // The first row adds no charge. Before the append the total is 19 A·s, about 0.005 A·h; with
    // the new rows it is 31 / 3600 = 0.0086, shown as 0.009, so the tag has to move.
    const auto* highest = qobject_cast<const QCPItemText*>(item_named(canvas, "charge_highest_tag"));
    ASSERT_TRUE(highest);
    // One second a row: (2+3-1+0+5+4+3+2+1+2+3+7) A·s = 31 A·s.
    EXPECT_EQ(highest->text(), QString::fromUtf8("0.009 \xD0\x90·ч"));
    // Markers at rows 2 and 5, the end left out: the same stretch as before the append.
    EXPECT_EQ(chart->stretch_rows(), (RowRange{2, 6}));
    EXPECT_EQ(markers(), 3);
}

}  // namespace
}  // namespace logview::chart
