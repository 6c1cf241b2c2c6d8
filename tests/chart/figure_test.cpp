// The two-panel figure, checked through QCustomPlot's object model.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLocale>

#include <clocale>
#include <cmath>
#include <string>
#include <vector>

#include "chart/log_chart.h"
#include "chart_canvas.h"
#include "chart_test_tables.h"
#include "plot_items.h"
#include "support/temp_folder.h"
#include "figure_composition.h"
#include "log/table/smoothing.h"
#include "log/util/load_failure.h"
#include "value_tag.h"
#include "chart_look.h"

namespace logview::chart {
namespace {

using testing::make_log;
using testing::missing;

// Sends small logs through build_chart, redraw and set_charge_shown and compares what the plot
// then holds: axis rects, curves and items found by object name. build() keeps the table beside
// the widget that reads it and lays the canvas out, so curves can be read without a drawing.
// points_of and marker_x turn plot objects into plain numbers. Tests of pixel places also size the
// canvas, set its viewport and replot, since a chart that is not shown does not do so by itself.
// Two tests save a PNG and look at the file.
const ChartColors blue_orange{QColor("#1976D2"), QColor("#FF9800")};
const ChartColors red_green{QColor("#E91E63"), QColor("#4CAF50")};

// A chart with the table it reads, which must live as long as it does.
struct Chart {
    // Declared before the widget: members are destroyed in reverse order, so the chart is gone
    // before the table it reads.
    std::unique_ptr<const LogTable> table;
    std::unique_ptr<LogChart> widget;
    // Refers to an object the widget's pointer leads to, so moving the unique_ptr leaves it valid.
    ChartCanvas& canvas;
};

// The log is moved to the heap before the chart sees it, so its address stays the same when the
// Chart is returned.
Chart build(LogTable log, const ChartColors& colors = blue_orange) {
    auto table = std::make_unique<const LogTable>(std::move(log));
    std::unique_ptr<LogChart> widget = build_chart(*table, unsmoothed_series(*table), colors);
    // Taken while widget still owns the chart; the return below moves it out and leaves the local
    // pointer null.
    ChartCanvas& canvas = widget->canvas();
    canvas.lay_out();  // as its first drawing would: the curves are reduced for its size
    return {std::move(table), std::move(widget), canvas};
}

// The positions come from the same table as the rows, since a redraw with positions of another
// length throws.
void redraw(LogChart& chart, const LogTable& table, int smoothing_window, const ChartColors& colors) {
    chart.redraw(table, {time_positions_of(table), smoothing_window}, colors);
}

// Left in the plot's own item order, which is the order of drawing within a layer; some tests
// compare it.
std::vector<std::string> item_names(QCustomPlot& plot) {
    std::vector<std::string> names;
    for (int i = 0; i < plot.itemCount(); ++i) names.push_back(plot.item(i)->objectName().toStdString());
    return names;
}

QCPAbstractPlottable* plottable_named(QCustomPlot& plot, const char* name) {
    for (int i = 0; i < plot.plottableCount(); ++i)
        if (plot.plottable(i)->objectName() == QLatin1String(name)) return plot.plottable(i);
    return nullptr;
}

// Keys and values of a curve in the order its line joins them.
struct Points {
    std::vector<double> x, y;
};

// Reads both kinds of curve the chart draws with: QCPGraph, which keeps its points sorted by key,
// and QCPCurve, which keeps them in the order of its own parameter and so can run back in time.
// NaN values are kept; a null or another plottable gives empty vectors.
Points points_of(const QCPAbstractPlottable* plottable) {
    Points out;
    if (const auto* graph = qobject_cast<const QCPGraph*>(plottable)) {
        for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it) {
            out.x.push_back(it->key);
            out.y.push_back(it->value);
        }
    } else if (const auto* curve = qobject_cast<const QCPCurve*>(plottable)) {
        for (auto it = curve->data()->constBegin(); it != curve->data()->constEnd(); ++it) {
            out.x.push_back(it->key);
            out.y.push_back(it->value);
        }
    }
    return out;
}

// NaN equals nothing, itself included, so gaps are checked apart from numbers. The size assert
// leaves this helper before an index can run past the shorter vector, but the calling test goes
// on.
void expect_same_series(const std::vector<double>& actual, const std::vector<double>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (std::isnan(expected[i]))
            EXPECT_TRUE(std::isnan(actual[i])) << "row " << i;
        else
            EXPECT_DOUBLE_EQ(actual[i], expected[i]) << "row " << i;
    }
}

// A marker that is not there gives NaN, which fails the caller's comparison with a number instead
// of crashing.
double marker_x(QCustomPlot& plot, const char* name) {
    const auto* line = qobject_cast<const QCPItemStraightLine*>(item_named(plot, name));
    if (!line) return std::nan("");
    // A vertical line: both points at the same x.
    EXPECT_DOUBLE_EQ(line->point1->coords().x(), line->point2->coords().x());
    return line->point1->coords().x();
}

TEST(FigureTest, TwoStackedPanelsWithTitlesLabelsAndEqualHeights) {
    const Chart chart = build(make_log({1, 2, -1}, std::vector<double>{20, 21, 22}));
    ChartCanvas& canvas = chart.canvas;
    EXPECT_EQ(canvas.axisRectCount(), 2);
    EXPECT_EQ(canvas.plotLayout()->columnCount(), 1);
    EXPECT_EQ(canvas.plotLayout()->elementAt(canvas.plotLayout()->rowColToIndex(1, 0)), canvas.current_panel());
    EXPECT_EQ(canvas.plotLayout()->elementAt(canvas.plotLayout()->rowColToIndex(3, 0)), canvas.temperature_panel());

    EXPECT_EQ(canvas.current_title()->text(), QStringLiteral("📈 Ток во времени"));
    EXPECT_EQ(canvas.temperature_title()->text(), QStringLiteral("🌡 Температура во времени"));
    EXPECT_EQ(canvas.current_title()->font().pointSizeF(), 12);
    EXPECT_TRUE(canvas.current_title()->textFlags() & Qt::AlignLeft);

    QCPAxis* upper_time = canvas.current_panel()->axis(QCPAxis::atBottom);
    QCPAxis* lower_time = canvas.temperature_panel()->axis(QCPAxis::atBottom);
    // The bytes are the Cyrillic letter, which looks like the Latin A but does not compare equal
    // to it.
    EXPECT_EQ(canvas.current_panel()->axis(QCPAxis::atLeft)->label(), QString::fromUtf8("Ток (\xD0\x90)"));  // U+0410
    EXPECT_EQ(canvas.temperature_panel()->axis(QCPAxis::atLeft)->label(), QStringLiteral("Темп. (°C)"));
    EXPECT_EQ(canvas.current_panel()->axis(QCPAxis::atLeft)->labelFont().pointSizeF(), 10);
    EXPECT_EQ(upper_time->label(), QString());
    EXPECT_EQ(lower_time->label(), QStringLiteral("Время (час:мин:сек)"));
    EXPECT_EQ(lower_time->labelFont().pointSizeF(), 10);
    // The upper panel keeps its ticks but leaves the time labels to the lower one, as both show
    // the same range.
    EXPECT_FALSE(upper_time->tickLabels());
    EXPECT_TRUE(upper_time->ticks());
    EXPECT_TRUE(lower_time->tickLabels());
    EXPECT_EQ(lower_time->tickLabelRotation(), -45);

    for (QCPAxis* axis : {upper_time, lower_time, canvas.current_panel()->axis(QCPAxis::atLeft)}) {
        EXPECT_TRUE(axis->grid()->visible());
        EXPECT_EQ(axis->grid()->pen().style(), Qt::DashLine);
        // An alpha kept in 8 bits cannot be exactly 0.5: 128/255 is 0.502, hence the tolerance.
        EXPECT_NEAR(axis->grid()->pen().color().alphaF(), 0.5, 0.01);
    }
    EXPECT_TRUE(lower_time->grid()->subGridVisible());
    EXPECT_EQ(lower_time->grid()->subGridPen().style(), Qt::DotLine);
    EXPECT_NEAR(lower_time->grid()->subGridPen().color().alphaF(), 0.3, 0.01);
    EXPECT_FALSE(canvas.current_panel()->axis(QCPAxis::atLeft)->subTicks());

    canvas.resize(1200, 800);
    canvas.setViewport(canvas.rect());  // a hidden widget gets no resize event
    canvas.replot();
    const QRect upper = canvas.current_panel()->rect();
    const QRect lower = canvas.temperature_panel()->rect();
    EXPECT_NEAR(upper.height(), lower.height(), 2);
    EXPECT_GT(upper.height(), 250);
    EXPECT_LT(upper.bottom(), lower.top());
    // With equal left edges a moment stands at the same x in both panels, however wide their value
    // labels are.
    EXPECT_EQ(upper.left(), lower.left());
    EXPECT_EQ(canvas.current_title()->rect().left(), upper.left());
    EXPECT_LE(lower.bottom(), 800 - 40);  // room left for the rotated time labels and the x label
}

TEST(FigureTest, PanelsShareTheTimeRangeButNotTheValueRange) {
    const Chart chart = build(make_log({5, -3, 1}, std::vector<double>{100, 120, 110}));
    QCPAxis* upper_time = chart.canvas.current_panel()->axis(QCPAxis::atBottom);
    QCPAxis* lower_time = chart.canvas.temperature_panel()->axis(QCPAxis::atBottom);
    EXPECT_EQ(upper_time->range(), lower_time->range());
    EXPECT_LE(upper_time->range().lower, 0);
    EXPECT_GE(upper_time->range().upper, 2);

    // Set from each side in turn: passing the range on one way alone would satisfy just one of the
    // two checks.
    lower_time->setRange(0.5, 1.5);
    EXPECT_EQ(upper_time->range(), QCPRange(0.5, 1.5));
    upper_time->setRange(1, 2);
    EXPECT_EQ(lower_time->range(), QCPRange(1, 2));

    const QCPRange current = chart.canvas.current_panel()->axis(QCPAxis::atLeft)->range();
    const QCPRange temperature = chart.canvas.temperature_panel()->axis(QCPAxis::atLeft)->range();
    EXPECT_TRUE(current.contains(5) && current.contains(-3));
    EXPECT_GT(current.upper, 5);  // the extremes do not touch the panel's edge
    // A range shared by the two value axes would hold 100 as well.
    EXPECT_FALSE(current.contains(100));
    EXPECT_TRUE(temperature.contains(100) && temperature.contains(120));
    EXPECT_FALSE(temperature.contains(5));
}

TEST(FigureTest, CurvesFollowTheRowsWithMissingValuesAsGaps) {
    // Row 1 is missing in both columns, but the two are treated differently: the current goes to
    // 0, the temperature keeps NaN, at which the line breaks.
    const Chart chart = build(make_log({1, missing, 3, 2}, std::vector<double>{20, missing, 22, 23}));
    QCustomPlot& plot = chart.canvas;
    ASSERT_EQ(plot.plottableCount(), 2);
    const QCPAbstractPlottable* current = plottable_named(plot, "current_curve");
    const QCPAbstractPlottable* temperature = plottable_named(plot, "temperature_curve");
    ASSERT_TRUE(current && temperature);

    EXPECT_EQ(current->name(), QStringLiteral("Ток (A)"));
    EXPECT_EQ(temperature->name(), QStringLiteral("Температура (°C)"));
    EXPECT_EQ(current->pen().color(), QColor("#1976D2"));
    EXPECT_EQ(temperature->pen().color(), QColor("#FF9800"));
    EXPECT_EQ(current->pen().style(), Qt::SolidLine);
    // 0.6 pt in pixels, but at least 1: at 96 dpi 0.6 * 96 / 72 is 0.8, so 1 is used; at 192 dpi
    // it is 1.6.
    EXPECT_NEAR(current->pen().widthF(), std::max(1.0, 0.6 * chart.canvas.logicalDpiY() / 72.0), 1e-9);
    EXPECT_EQ(current->keyAxis()->axisRect(), chart.canvas.current_panel());
    EXPECT_EQ(temperature->keyAxis()->axisRect(), chart.canvas.temperature_panel());
    EXPECT_TRUE(plot.legend == nullptr || !plot.legend->visible());

    const Points c = points_of(current);
    expect_same_series(c.x, {0, 1, 2, 3});
    expect_same_series(c.y, {1, 0, 3, 2});  // a missing current reads as 0
    const Points t = points_of(temperature);
    expect_same_series(t.y, {20, missing, 22, 23});
}

TEST(FigureTest, RepeatedLabelsShareAPositionAndLabelsThatGoBackKeepTheRowOrder) {
    // Rows with one label share its position: 0, 0, 1, 1. The maximum, 4, is in row 1 but stands
    // at x 0.
    const Chart repeated = build(make_log({"0:00:00", "0:00:00", "0:00:01", "0:00:01"}, {1, 4, 2, 3}));
    const Points r = points_of(plottable_named(repeated.canvas, "current_curve"));
    expect_same_series(r.x, {0, 0, 1, 1});
    expect_same_series(r.y, {1, 4, 2, 3});
    EXPECT_DOUBLE_EQ(marker_x(repeated.canvas, "max_marker"), 0);

    // A position is the label's place among the different labels, so the fourth row returns to 1
    // and the fifth row, with the fourth different label, gets 3.
    const Chart back = build(make_log({"0:00:00", "0:00:01", "0:00:02", "0:00:01", "0:00:03"}, {1, 2, 3, 4, 5},
                                      std::vector<double>{10, 11, 12, 13, 14}));
    for (const char* name : {"current_curve", "temperature_curve"}) {
        const QCPAbstractPlottable* plottable = plottable_named(back.canvas, name);
        // A QCPGraph would sort the points by key and join them as 0, 1, 1, 2, 3, losing the step
        // back.
        ASSERT_TRUE(qobject_cast<const QCPCurve*>(plottable)) << name << " must be drawn in row order";
        const Points p = points_of(plottable);
        expect_same_series(p.x, {0, 1, 2, 1, 3});
    }
    expect_same_series(points_of(plottable_named(back.canvas, "current_curve")).y, {1, 2, 3, 4, 5});
    EXPECT_DOUBLE_EQ(marker_x(back.canvas, "max_marker"), 3);
    EXPECT_DOUBLE_EQ(marker_x(back.canvas, "highest_marker"), 3);
}

struct ExtremeCase {
    // Becomes part of the test's name, so it keeps to letters, digits and underscores.
    const char* name;
    std::vector<double> current;
    int max_row;  // -1: no maximum marker
    QString max_text;
    int min_row;  // -1: no minimum marker
    QString min_text;
};

class CurrentMarkersTest : public ::testing::TestWithParam<ExtremeCase> {};

// Each side is checked on its own: a maximum is marked when it is above 0, a minimum when it is
// below. Row numbers serve as x because each row here has a label of its own.
TEST_P(CurrentMarkersTest, MarkersAndTagsAtTheFirstExtremeRows) {
    const ExtremeCase& c = GetParam();
    // The constant temperature still gives four items, two markers and two tags, which the item
    // count at the end relies on.
    const Chart chart = build(make_log(c.current, std::vector<double>(c.current.size(), 20.0)));
    QCustomPlot& plot = chart.canvas;
    const QColor blue("#1976D2");

    ASSERT_TRUE(item_named(plot, "zero_line"));
    const auto* zero = qobject_cast<const QCPItemStraightLine*>(item_named(plot, "zero_line"));
    EXPECT_EQ(zero->point1->coords().y(), 0);
    EXPECT_EQ(zero->point2->coords().y(), 0);
    EXPECT_EQ(zero->pen().color().rgb(), QColor(Qt::black).rgb());
    EXPECT_NEAR(zero->pen().color().alphaF(), 0.5, 0.01);
    EXPECT_EQ(zero->pen().style(), Qt::DashLine);
    EXPECT_EQ(zero->clipAxisRect(), chart.canvas.current_panel());

    // text refers into the test's parameter, which outlives the loop. A negative up_pt puts the
    // tag under its value: 15 pt down for the minimum, against 5 pt up for the maximum.
    const struct {
        const char* marker;
        const char* tag;
        int row;
        const QString& text;
        look::Offset offset;
    } sides[] = {{"max_marker", "max_tag", c.max_row, c.max_text, {5, 5}},
                 {"min_marker", "min_tag", c.min_row, c.min_text, {5, -15}}};
    for (const auto& side : sides) {
        SCOPED_TRACE(side.marker);
        const auto* marker = qobject_cast<const QCPItemStraightLine*>(item_named(plot, side.marker));
        const auto* tag = qobject_cast<const ValueTag*>(item_named(plot, side.tag));
        if (side.row < 0) {
            EXPECT_FALSE(marker);
            EXPECT_FALSE(tag);
            continue;
        }
        ASSERT_TRUE(marker && tag);
        EXPECT_DOUBLE_EQ(marker_x(plot, side.marker), side.row);
        EXPECT_EQ(marker->pen().color().rgb(), blue.rgb());
        EXPECT_NEAR(marker->pen().color().alphaF(), 0.7, 0.01);
        EXPECT_EQ(marker->pen().style(), Qt::DotLine);
        EXPECT_EQ(marker->clipAxisRect(), chart.canvas.current_panel());

        EXPECT_EQ(tag->text(), side.text);
        EXPECT_DOUBLE_EQ(tag->position->coords().x(), side.row);
        // The tag stands at the value itself, not at the rounded one it shows: 12.345678 for the
        // text 12.35A.
        EXPECT_DOUBLE_EQ(tag->position->coords().y(), c.current[static_cast<std::size_t>(side.row)]);
        EXPECT_EQ(tag->offset().right_pt, side.offset.right_pt);
        EXPECT_EQ(tag->offset().up_pt, side.offset.up_pt);
        EXPECT_EQ(tag->color(), blue);
        EXPECT_EQ(tag->font().pointSizeF(), 9);
        EXPECT_EQ(tag->brush().color().rgb(), QColor(Qt::white).rgb());
        EXPECT_NEAR(tag->brush().color().alphaF(), 0.8, 0.01);
        EXPECT_NEAR(tag->box_margin_pt(), 0.2 * 9, 1e-12);
    }
    // The zero line, a marker and a tag for each side that has one, and the temperature's four: 9
    // with both signs, 7 with one, 5 with zeros alone.
    const int expected_items = 1 + (c.max_row >= 0 ? 2 : 0) + (c.min_row >= 0 ? 2 : 0) + 4;  // + temperature's four
    EXPECT_EQ(plot.itemCount(), expected_items);
}

// In the first case 3 and -2 come twice and the earlier rows, 1 and 2, win. A 0 gets no marker,
// even when it is the lowest or the highest value. -0.005 as a double lies slightly beyond five
// thousandths, so two decimals give -0.01.
INSTANTIATE_TEST_SUITE_P(
    Cases, CurrentMarkersTest,
    ::testing::Values(ExtremeCase{"both_signs_first_row_wins_ties", {1, 3, -2, 3, -2}, 1, "3.00A", 2, "-2.00A"},
                      ExtremeCase{"all_zero_or_above", {0, 1.5, 0.25}, 1, "1.50A", -1, {}},
                      ExtremeCase{"all_zero_or_below", {-0.125, 0, -1}, -1, {}, 2, "-1.00A"},
                      ExtremeCase{"all_zero", {0, 0, 0}, -1, {}, -1, {}},
                      ExtremeCase{"rounding_to_two_decimals", {0.004, 12.345678, -0.005}, 1, "12.35A", 2, "-0.01A"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(FigureTest, MissingCurrentCountsAsZeroForTheExtremes) {
    // Read as 0, -1, 0: the highest is 0 and gets no marker, the lowest is in row 1.
    const Chart chart = build(make_log({missing, -1, missing}));
    EXPECT_FALSE(item_named(chart.canvas, "max_marker"));
    EXPECT_DOUBLE_EQ(marker_x(chart.canvas, "min_marker"), 1);
}

TEST(FigureTest, TemperatureMarkersAtTheFirstLowestAndHighestReadings) {
    // The missing reading is passed over; counted as 0 it would be the lowest. 19.96 and 25 both
    // come twice, and rows 2 and 3 are the first of each.
    const Chart chart = build(make_log({1, 1, 1, 1, 1, 1}, std::vector<double>{21, missing, 19.96, 25, 19.96, 25}));
    QCustomPlot& plot = chart.canvas;
    EXPECT_DOUBLE_EQ(marker_x(plot, "lowest_marker"), 2);
    EXPECT_DOUBLE_EQ(marker_x(plot, "highest_marker"), 3);
    const auto* lowest = qobject_cast<const ValueTag*>(item_named(plot, "lowest_tag"));
    const auto* highest = qobject_cast<const ValueTag*>(item_named(plot, "highest_tag"));
    ASSERT_TRUE(lowest && highest);
    EXPECT_EQ(lowest->text(), QStringLiteral("20.0°"));
    EXPECT_EQ(highest->text(), QStringLiteral("25.0°"));
    EXPECT_DOUBLE_EQ(lowest->position->coords().y(), 19.96);
    EXPECT_EQ(lowest->offset().up_pt, -15);
    EXPECT_EQ(highest->offset().up_pt, 5);
    EXPECT_EQ(lowest->color(), QColor("#FF9800"));
    EXPECT_EQ(lowest->clipAxisRect(), chart.canvas.temperature_panel());
    // Drawn in this order: both marker lines, then the lowest tag, then the highest.
    const auto names = item_names(plot);
    // Taking four from the end stays within bounds: a current of 1 gives a zero line, a maximum
    // marker and its tag ahead of them, seven names in all.
    const std::vector<std::string> tail(names.end() - 4, names.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"lowest_marker", "highest_marker", "lowest_tag", "highest_tag"}));
    EXPECT_FALSE(item_named(plot, "no_temperature_text"));
}

class NoTemperatureTest : public ::testing::TestWithParam<bool> {};

TEST_P(NoTemperatureTest, OnlyThePlaceholderWithLabelsGridAndTitle) {
    const bool has_column = GetParam();
    // A column with nothing but missing values and no column have to give the same panel.
    const auto table = has_column ? make_log({1, 2}, std::vector<double>{missing, missing}) : make_log({1, 2});
    const Chart chart = build(table);
    QCustomPlot& plot = chart.canvas;
    EXPECT_FALSE(plottable_named(plot, "temperature_curve"));
    EXPECT_EQ(plot.plottableCount(), 1);
    for (const char* name : {"lowest_marker", "highest_marker", "lowest_tag", "highest_tag"})
        EXPECT_FALSE(item_named(plot, name)) << name;

    const auto* text = qobject_cast<const QCPItemText*>(item_named(plot, "no_temperature_text"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), QStringLiteral("Нет данных температуры"));
    // A place given as a share of the panel, 0.5 by 0.5, stays in the middle when the panel is
    // resized.
    EXPECT_EQ(text->position->type(), QCPItemPosition::ptAxisRectRatio);
    EXPECT_EQ(text->position->axisRect(), chart.canvas.temperature_panel());
    EXPECT_EQ(text->position->coords(), QPointF(0.5, 0.5));
    EXPECT_EQ(text->positionAlignment(), Qt::AlignCenter);
    EXPECT_EQ(text->color(), QColor("#a0aec0"));
    EXPECT_EQ(text->font().pointSizeF(), 12);

    EXPECT_EQ(chart.canvas.temperature_panel()->axis(QCPAxis::atLeft)->label(), QStringLiteral("Темп. (°C)"));
    EXPECT_EQ(chart.canvas.temperature_panel()->axis(QCPAxis::atBottom)->label(),
              QStringLiteral("Время (час:мин:сек)"));
    EXPECT_EQ(chart.canvas.temperature_title()->text(), QStringLiteral("🌡 Температура во времени"));
    EXPECT_TRUE(chart.canvas.temperature_panel()->axis(QCPAxis::atLeft)->grid()->visible());
}

INSTANTIATE_TEST_SUITE_P(Cases, NoTemperatureTest, ::testing::Values(false, true),
                         [](const auto& row) { return row.param ? "all_readings_missing" : "no_column"; });

TEST(FigureTest, DrawingOrderOfANewFigure) {
    const Chart chart = build(make_log({1, -1}, std::vector<double>{20, 21}));
    // Later items are drawn over earlier ones in the same layer, so each tag here comes after its
    // marker line.
    EXPECT_EQ(item_names(chart.canvas),
              (std::vector<std::string>{"zero_line", "max_marker", "max_tag", "min_marker", "min_tag", "lowest_marker",
                                        "highest_marker", "lowest_tag", "highest_tag"}));
}

TEST(FigureTest, RedrawRecomposesInPlaceWithTheGivenCurveAndRawMarkers) {
    const LogTable table = make_log({0, 0, 10, 0, -1}, std::vector<double>{20, 21, 22, 23, 24});
    const Chart chart = build(table);
    chart.canvas.resize(1200, 800);
    const std::vector<double> smoothed = smooth_current(table.current_A(), 3);
    redraw(*chart.widget, table, 3, red_green);

    QCustomPlot& plot = chart.canvas;
    EXPECT_EQ(plot.plottableCount(), 2);
    const QCPAbstractPlottable* current = plottable_named(plot, "current_curve");
    ASSERT_TRUE(current);
    expect_same_series(points_of(current).y, smoothed);
    EXPECT_EQ(current->pen().color(), QColor("#E91E63"));
    EXPECT_EQ(plottable_named(plot, "temperature_curve")->pen().color(), QColor("#4CAF50"));

    // The maximum tag keeps the raw maximum, above the smoothed curve.
    const auto* max_tag = qobject_cast<const ValueTag*>(item_named(plot, "max_tag"));
    ASSERT_TRUE(max_tag);
    EXPECT_EQ(max_tag->text(), QStringLiteral("10.00A"));
    EXPECT_DOUBLE_EQ(max_tag->position->coords().y(), 10);
    EXPECT_EQ(max_tag->color(), QColor("#E91E63"));
    // Redraw order: the zero line after the extreme markers.
    EXPECT_EQ(item_names(plot),
              (std::vector<std::string>{"max_marker", "max_tag", "min_marker", "min_tag", "zero_line", "lowest_marker",
                                        "highest_marker", "lowest_tag", "highest_tag"}));
    EXPECT_EQ(chart.canvas.current_title()->text(), QStringLiteral("📈 Ток во времени"));
    EXPECT_EQ(chart.canvas.temperature_panel()->axis(QCPAxis::atBottom)->label(),
              QStringLiteral("Время (час:мин:сек)"));
    EXPECT_FALSE(chart.canvas.current_panel()->axis(QCPAxis::atBottom)->tickLabels());

    // Redrawing again neither adds nor loses anything.
    redraw(*chart.widget, table, 3, red_green);
    EXPECT_EQ(plot.plottableCount(), 2);
    // The zero line and four items in each panel. Items left over from an earlier redraw would
    // raise the number.
    EXPECT_EQ(plot.itemCount(), 9);

    const LogTable shorter = make_log({1, 2}, std::vector<double>{20, 21});
    // Two positions for five rows: a mismatch is refused rather than drawn in part.
    EXPECT_THROW(chart.widget->redraw(table, {time_positions_of(shorter), 0}, red_green), std::invalid_argument);
    // The chart only reads positions: it finds none of its own.
    EXPECT_THROW(chart.widget->redraw(table, {nullptr, 0}, red_green), std::invalid_argument);
    EXPECT_THROW(build_chart(table, {nullptr, 0}, red_green), std::invalid_argument);
}

// Each panel gets a value range by hand, then the chart is redrawn with smoothing. With 10 to 20
// of the 40 rows in view the ranges must stay; with the whole log in view they are fitted again.
TEST(FigureTest, RedrawKeepsEveryPanelsValueRangeUnlessTheWholeLogWasInView) {
    std::vector<double> current, temperature;
    for (int i = 0; i < 40; ++i) current.push_back(i % 2 ? 8.0 : -8.0), temperature.push_back(20 + i);
    const LogTable table = make_log(current, temperature);
    for (const bool zoomed : {true, false}) {
        SCOPED_TRACE(zoomed ? "zoomed" : "the whole log");
        const Chart chart = build(table);
        chart.widget->set_charge_shown(true);
        if (zoomed) chart.canvas.current_panel()->axis(QCPAxis::atBottom)->setRange(10, 20);
        std::vector<QCPRange> before;
        for (QCPAxisRect* panel : chart.canvas.panels()) {
            // Set by hand (as a pan or a rectangle would) to a range no fit gives.
            panel->axis(QCPAxis::atLeft)->setRange(-100, 100);
            before.push_back(panel->axis(QCPAxis::atLeft)->range());
        }
        redraw(*chart.widget, table, 10, red_green);
        const std::vector<QCPAxisRect*> panels = chart.canvas.panels();
        ASSERT_EQ(panels.size(), 3u);
        // Equality is compared with zoomed, so one line asks for a kept range in the first round
        // and a changed one in the second.
        for (std::size_t i = 0; i < panels.size(); ++i)
            EXPECT_EQ(panels[i]->axis(QCPAxis::atLeft)->range() == before[i], zoomed) << "panel " << i;
    }
}

TEST(FigureTest, RedrawOfAnotherTableReplacesItsTimeLabels) {
    const Chart chart = build(make_log({"0:00:00", "0:00:01"}, {1, 2}));
    // Three rows but two different labels: 1:00:05 gets position 1, not 5, because positions count
    // labels and not seconds.
    const LogTable other = make_log({"1:00:00", "1:00:00", "1:00:05"}, {3, 4, 5});
    redraw(*chart.widget, other, 0, blue_orange);
    ASSERT_EQ(chart.canvas.time_labels()->size(), 2u);
    EXPECT_EQ((*chart.canvas.time_labels())[1], "1:00:05");
    EXPECT_DOUBLE_EQ(marker_x(chart.canvas, "max_marker"), 1);
}

TEST(FigureTest, TagsNearThePlotsRightAndBottomEdgesStayInside) {
    QCustomPlot plot;
    QCPAxisRect* panel = plot.axisRect();
    const QRectF inside(0, 0, 400, 200);
    const double pt = 2, margin = 0.2 * 9 * pt, width = 60, ascent = 12, descent = 4;
    // A point is 2 px here. A maximum tag at (100, 100) starts 5 pt right and 5 pt up, at 110 and
    // 90. At 390 the text would end at 460, past 400, so it ends at 380 and starts at 320. A
    // minimum tag at 190 would have its baseline at 220; it rises until descent and margin fit, at
    // 200 - 3.6 - 4 = 192.4.
    const struct {
        const char* name;
        look::Offset offset;
        QPointF anchor;
        double text_left, baseline;  // where the text starts: its left end and its baseline
    } cases[] = {
        {"room on every side", look::max_tag_offset, {100, 100}, 110, 90},
        {"past the right edge: ends 5 pt left of the anchor", look::max_tag_offset, {390, 100}, 390 - 10 - width, 90},
        {"below the plot: up until inside", look::min_tag_offset, {100, 190}, 110, 200 - margin - descent},
        {"both", look::min_tag_offset, {395, 195}, 395 - 10 - width, 200 - margin - descent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto* tag = new ValueTag(&plot, panel, 0, 0, QStringLiteral("1.00A"), Qt::black, c.offset);  // the plot's
        const QRectF box = tag->box_at(c.anchor, width, ascent, descent, inside, pt);
        // The box is the text's size widened by the margin on each side, so the margin is added
        // back to get to the text.
        EXPECT_DOUBLE_EQ(box.left() + margin, c.text_left);
        EXPECT_DOUBLE_EQ(box.top() + margin + ascent, c.baseline);
        EXPECT_DOUBLE_EQ(box.width(), width + 2 * margin);
    }
}

TEST(FigureTest, TagTextsIgnoreTheUsersDecimalComma) {
    // Copied into a string, since a later setlocale may overwrite what the returned pointer shows.
    const std::string previous_c_locale = std::setlocale(LC_ALL, nullptr);
    const QLocale previous_locale;
    // If the locale is not installed the call changes nothing, and the Qt default set next still
    // puts the texts to the test.
    std::setlocale(LC_ALL, "ru_RU.UTF-8");
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const QString current = current_tag_text(1234.5);
    const QString temperature = temperature_tag_text(-3.26);
    // Both locales go back before the checks, since they are process-wide and would reach the
    // tests that follow.
    QLocale::setDefault(previous_locale);
    std::setlocale(LC_ALL, previous_c_locale.c_str());
    EXPECT_EQ(current, QStringLiteral("1234.50A"));
    EXPECT_EQ(temperature, QStringLiteral("-3.3°"));
}

TEST(FigureTest, SingleRowAndEmptyLogsStillMakeAFigure) {
    const Chart single = build(make_log(std::vector<double>{2.5}, std::vector<double>{21}));
    EXPECT_DOUBLE_EQ(marker_x(single.canvas, "max_marker"), 0);
    EXPECT_TRUE(single.canvas.current_panel()->axis(QCPAxis::atBottom)->range().contains(0));
    // One reading has no spread, so a fit to the data alone would give a range of no height.
    EXPECT_GT(single.canvas.temperature_panel()->axis(QCPAxis::atLeft)->range().size(), 0);

    const Chart empty = build(make_log(std::vector<double>{}));
    EXPECT_EQ(empty.canvas.itemCount(), 2);  // the zero line and the placeholder
    empty.canvas.resize(600, 400);
    empty.canvas.setViewport(empty.canvas.rect());
    // Nothing is compared afterwards: the test passes if an empty log can be drawn without a
    // crash.
    empty.canvas.replot();
}

TEST(FigureTest, LogWithoutTimeColumnIsALoadFailure) {
    LogTable table;
    table.add_column(std::string(columns::current_A), std::vector<double>{1, 2});
    // The failure comes from preparing the series, before a chart exists.
    EXPECT_THROW(unsmoothed_series(table), LoadFailure);
}

// While a window is put together each widget shown beside the chart resizes
// it: each resize lays the figure out at once; it is drawn once, then painted.
TEST(FigureTest, ResizesLayTheFigureOutAtOnceAndItIsDrawnOnceBeforeThePaint) {
    const Chart chart = build(make_log({1, 2, -1}, std::vector<double>{20, 21, 22}));
    chart.widget->resize(900, 700);
    // Shown, unlike the other charts here, because a hidden widget gets no paint events.
    chart.widget->show();
    QApplication::processEvents();  // its first drawing and paint
    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            paints += event->type() == QEvent::Paint;
            // False lets the event go on to the canvas, which still has to paint itself.
            return false;
        }
    } painted;
    // Installed, like the counter of drawings, after the first paint, so both start from 0 with a
    // settled chart.
    chart.canvas.installEventFilter(&painted);
    int drawings = 0;
    QObject::connect(&chart.canvas, &QCustomPlot::afterReplot, [&] { ++drawings; });
    for (const int width : {800, 700, 640}) {
        chart.widget->resize(width, 600);
        // Read right after the resize, with no events run in between: the layout has to follow
        // within the call.
        EXPECT_EQ(chart.canvas.viewport(), chart.canvas.rect());
        EXPECT_LE(chart.canvas.current_panel()->outerRect().right(), chart.canvas.width());
    }
    // Three resizes and no drawing until the event loop runs; then a single one serves them
    // together.
    EXPECT_EQ(drawings, 0);
    QApplication::processEvents();
    EXPECT_EQ(drawings, 1);
    EXPECT_EQ(painted.paints, 1);
    // Grabbed before the event loop runs: drawn for the grab, not again after.
    chart.widget->resize(600, 500);
    (void)chart.widget->grab();
    QApplication::processEvents();
    EXPECT_EQ(drawings, 2);
}

TEST(FigureTest, RendersToPng) {
    std::vector<double> current, temperature;
    // A sine with a spike at row 120, and a temperature gap from row 101 to row 129, both there to
    // be seen in the picture.
    for (int i = 0; i < 300; ++i) {
        current.push_back(std::sin(i / 20.0) * 2 + (i == 120 ? 1.5 : 0));
        temperature.push_back(i > 100 && i < 130 ? missing : 20 + i / 30.0);
    }
    const Chart chart = build(make_log(current, temperature));
    chart.canvas.resize(1200, 800);
    // CHART_TEST_PNG names a file to keep the picture in, for a look at it.
    const QString kept = qEnvironmentVariable("CHART_TEST_PNG");
    // A folder of the run's own: test programs run side by side must not share the file.
    const test_support::TempFolder folder;
    const QString path = kept.isEmpty() ? QString::fromStdString((folder / "chart_test_render.png").string()) : kept;
    ASSERT_TRUE(chart.canvas.savePng(path, 1200, 800));
    QImage image(path);
    EXPECT_EQ(image.size(), QSize(1200, 800));
    if (kept.isEmpty()) QFile::remove(path);
}

// The charge panel: a third panel under the temperature, the lowest, which
// takes the time labels and the axis title; the three share the height.
TEST(FigureTest, ChargePanelUnderTheTemperatureTakesTheTimeAxisAndAThirdOfTheHeight) {
    // One second a row: Q = 0, 2/3600, 4/3600 (the highest), 1/3600, 1/3600, -2/3600 (the lowest), ...
    std::vector<double> current{9, 2, 2, -3, missing, -3, 4, 1};
    // The first current, 9, adds nothing, as no time has passed; each later row adds its current
    // for one second, and the missing one adds 0. After row 5 the sum climbs to 2/3600 and 3/3600,
    // which stays below the peak of 4/3600.
    Chart chart = build(make_log(current, std::vector<double>{20, 21, 22, 23, 24, 25, 26, 27}));
    ChartCanvas& canvas = chart.canvas;
    canvas.resize(1200, 900);
    canvas.setViewport(canvas.rect());
    chart.widget->set_charge_shown(true);
    ASSERT_TRUE(chart.widget->charge_shown());
    ASSERT_NE(canvas.charge_panel(), nullptr);
    EXPECT_EQ(canvas.axisRectCount(), 3);
    EXPECT_EQ(canvas.plotLayout()->elementAt(canvas.plotLayout()->rowColToIndex(5, 0)), canvas.charge_panel());
    EXPECT_EQ(canvas.charge_title()->text(), QStringLiteral("Заряд во времени"));
    EXPECT_EQ(canvas.charge_panel()->axis(QCPAxis::atLeft)->label(), QString::fromUtf8("Заряд (\xD0\x90·ч)"));
    // Kept for the end of the test, where the same axis has to get its title and labels back.
    QCPAxis* temperature_time = canvas.temperature_panel()->axis(QCPAxis::atBottom);
    QCPAxis* charge_time = canvas.charge_panel()->axis(QCPAxis::atBottom);
    EXPECT_EQ(temperature_time->label(), QString());
    EXPECT_FALSE(temperature_time->tickLabels());
    EXPECT_EQ(charge_time->label(), QStringLiteral("Время (час:мин:сек)"));
    EXPECT_TRUE(charge_time->tickLabels());
    EXPECT_EQ(charge_time->tickLabelRotation(), -45);
    EXPECT_EQ(charge_time->range(), canvas.current_panel()->axis(QCPAxis::atBottom)->range());
    // Set on the third panel's axis, the range has to reach the first.
    charge_time->setRange(1, 4);
    EXPECT_EQ(canvas.current_panel()->axis(QCPAxis::atBottom)->range(), QCPRange(1, 4));

    // Extremes as the other panels mark theirs, from the same x positions.
    EXPECT_DOUBLE_EQ(marker_x(canvas, "charge_highest_marker"), 2);
    EXPECT_DOUBLE_EQ(marker_x(canvas, "charge_lowest_marker"), 5);
    const auto* high = qobject_cast<ValueTag*>(item_named(canvas, "charge_highest_tag"));
    ASSERT_TRUE(high);
    // 4/3600 is 0.00111, shown with three decimals.
    EXPECT_EQ(high->text(), QString::fromUtf8("0.001 \xD0\x90·ч"));
    const auto* line = qobject_cast<const QCPItemStraightLine*>(item_named(canvas, "charge_highest_marker"));
    EXPECT_EQ(line->pen().style(), Qt::DotLine);

    canvas.replot();
    const QRect upper = canvas.current_panel()->rect();
    const QRect middle = canvas.temperature_panel()->rect();
    const QRect lower = canvas.charge_panel()->rect();
    EXPECT_NEAR(upper.height(), middle.height(), 2);
    EXPECT_NEAR(middle.height(), lower.height(), 2);
    EXPECT_LT(middle.bottom(), lower.top());
    EXPECT_EQ(lower.left(), upper.left());
    EXPECT_LE(lower.bottom(), 900 - 40);

    // Off again: the two panels as a new figure has them.
    chart.widget->set_charge_shown(false);
    EXPECT_EQ(canvas.axisRectCount(), 2);
    EXPECT_EQ(canvas.charge_panel(), nullptr);
    EXPECT_EQ(temperature_time->label(), QStringLiteral("Время (час:мин:сек)"));
    EXPECT_TRUE(temperature_time->tickLabels());
    EXPECT_EQ(plottable_named(canvas, "charge_curve"), nullptr);
}

TEST(FigureTest, ChargeCurvePictureLiesInTheLowestPanel) {
    std::vector<double> current, temperature;
    // At one row a second, 299 steps of 2 A bring the charge to 598/3600, about 0.166, and 300 of
    // -1.5 A take it down to 148/3600, about 0.041.
    for (int i = 0; i < 600; ++i) {
        current.push_back(i < 300 ? 2.0 : -1.5);
        temperature.push_back(20 + i / 60.0);
    }
    Chart chart = build(make_log(current, temperature));
    chart.canvas.resize(1200, 900);
    chart.widget->set_charge_shown(true);
    // CHART_TEST_PNG names a file to keep the picture in, for a look at it.
    const QString kept = qEnvironmentVariable("CHART_TEST_PNG");
    // A folder of the run's own: test programs run side by side must not share the file.
    const test_support::TempFolder folder;
    const QString path = kept.isEmpty() ? QString::fromStdString((folder / "chart_test_charge.png").string()) : kept;
    ASSERT_TRUE(chart.canvas.savePng(path, 1200, 900));
    const QImage image = QImage(path).convertToFormat(QImage::Format_RGB32);
    if (kept.isEmpty()) QFile::remove(path);
    ASSERT_EQ(image.size(), QSize(1200, 900));
    // Canvas and picture are both 1200 by 900, so the panel's place in the widget also holds in
    // the picture.
    const QRect lower = chart.canvas.charge_panel()->rect();
    // The charge curve's hue (antialiased, few pixels hold its exact colour); the others are blue and orange.
    const auto purplish = [](QColor c) { return c.red() > c.green() + 30 && c.blue() > c.green() + 30; };
    const int above = chart.canvas.charge_title()->rect().top();  // the upper two panels and their titles
    int inside = 0, outside = 0, other = 0;  // other: the tags, which may reach past the panel's edge
    // Blue #1976D2 fails the hue test on red and orange #FF9800 on blue, so neither curve's own
    // colour is counted. The conditional yields the counter itself, and ++ raises the one chosen:
    // inside the panel first, then above the charge title, else other.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (purplish(QColor(image.pixel(x, y)))) (lower.contains(x, y) ? inside : y < above ? outside : other)++;
    EXPECT_GT(inside, 500) << "the curve rises and falls across the panel";
    // other is printed on failure, to show how many such pixels lay outside the panel but not
    // above its title.
    EXPECT_EQ(outside, 0) << other;
}

}  // namespace
}  // namespace logview::chart
