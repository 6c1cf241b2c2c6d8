// Panels of more columns under the temperature: drawn as the temperature's,
// above the charge's, read out under the cursor, grown with the log, and gone
// again, the figure as it was.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QSignalSpy>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "chart/log_chart.h"
#include "chart_canvas.h"
#include "chart_test_tables.h"
#include "data_cursor.h"
#include "plot_items.h"
#include "value_tag.h"

namespace logview::chart {
namespace {

using testing::make_log;
using testing::missing;

// Builds charts from small logs in memory, gives them further columns through set_column_panels,
// and reads the outcome back from the canvas: its frames from the top down, its items by object
// name, the cursor's reading and the menu signal. The frames run current, temperature, columns,
// charge, so the first column stands at index 2. A column needs one value for each row of the log.
// Where pixel places matter, a test sizes the canvas, sets the viewport and replots before it
// looks.
const ChartColors blue_orange{QColor("#1976D2"), QColor("#FF9800")};

// The values go behind a shared pointer to const; a missing value goes in as NaN and comes out of
// the reading as NaN.
std::shared_ptr<const NumberColumn> column_of(std::vector<double> values) {
    return std::make_shared<const NumberColumn>(values.begin(), values.end());
}

std::vector<std::string> item_names(QCustomPlot& plot) {
    std::vector<std::string> names;
    for (int i = 0; i < plot.itemCount(); ++i) names.push_back(plot.item(i)->objectName().toStdString());
    std::sort(names.begin(), names.end());  // a redraw puts the zero line after the markers
    return names;
}

std::vector<PanelKind> kinds(const ChartCanvas& canvas) {
    std::vector<PanelKind> out;
    for (const PanelFrame& frame : canvas.frames()) out.push_back(frame.kind);
    return out;
}

// Takes the item names and the curve count before the panels are added, adds the charge and two
// columns, removes them again and expects the same names and count.
TEST(ColumnPanels, StandUnderTheTemperatureAboveTheChargeAndLeaveTheFigureAsItWas) {
    const LogTable table = make_log({1, 2, -1, -2, 0, 1}, std::vector<double>{20, 21, 22, 21, 20, 19});
    auto chart = build_chart(table, unsmoothed_series(table), blue_orange);
    ChartCanvas& canvas = chart->canvas();
    canvas.resize(1200, 900);
    // The widget is not shown, so resize alone brings no resize event; the viewport is set by hand
    // or the layout would keep its old size.
    canvas.setViewport(canvas.rect());
    canvas.replot();
    const std::vector<std::string> two_panels = item_names(canvas);
    const int curves = canvas.plottableCount();

    // The charge panel comes first here, so the columns have to be put in above a panel that
    // already stands below the temperature.
    chart->set_charge_shown(true);
    // Six values for six rows. The lowest, 3, stands at rows 3 and 4, the highest, 9, at row 5,
    // and row 2 has no value.
    const auto pressure = column_of({5, 7, missing, 3, 3, 9});
    const auto level = column_of({1, 1, 1, 1, 1, 1});
    chart->set_column_panels({{.name = QStringLiteral("pressure"), .values = pressure, .color = QColor("#4CAF50")},
                              {.name = QStringLiteral("level"), .values = level, .color = QColor("#9C27B0")}});
    EXPECT_EQ(kinds(canvas), (std::vector{PanelKind::current, PanelKind::temperature, PanelKind::column,
                                          PanelKind::column, PanelKind::charge}));
    const PanelFrame& frame = canvas.frames()[2];
    EXPECT_EQ(frame.title->text(), QStringLiteral("pressure"));
    EXPECT_EQ(frame.rect->axis(QCPAxis::atLeft)->label(), QStringLiteral("pressure"));
    EXPECT_EQ(canvas.frames()[3].title->text(), QStringLiteral("level"));
    // Extremes as the temperature's: the first lowest and the first highest; a missing value breaks the curve.
    const auto* highest = qobject_cast<ValueTag*>(item_named(canvas, "column_highest_tag"));
    // Both column panels use the same item names, and the one found is the pressure's: level would
    // give 1.000, not 9.000. The assert keeps a null from being read on the next line.
    ASSERT_NE(highest, nullptr);
    EXPECT_EQ(highest->text(), QStringLiteral("9.000"));
    EXPECT_EQ(qobject_cast<ValueTag*>(item_named(canvas, "column_lowest_tag"))->text(), QStringLiteral("3.000"));
    // Position 2 is the third row: pressure is missing there and gives NaN, level gives 1. The
    // pairs keep the order in which the columns were given.
    const std::optional<CursorReading> reading = chart->reading_at(2);
    ASSERT_TRUE(reading);
    ASSERT_EQ(reading->columns.size(), 2u);
    EXPECT_EQ(reading->columns[0].first, "pressure");
    EXPECT_TRUE(std::isnan(reading->columns[0].second));
    EXPECT_EQ(reading->columns[1].second, 1.0);
    // One time range for all; the charge's panel still carries the time labels.
    canvas.frames()[3].rect->axis(QCPAxis::atBottom)->setRange(1, 4);
    EXPECT_EQ(canvas.current_panel()->axis(QCPAxis::atBottom)->range(), QCPRange(1, 4));
    EXPECT_EQ(canvas.lowest_panel(), canvas.charge_panel());
    canvas.replot();
    for (std::size_t i = 1; i < canvas.frames().size(); ++i)
        EXPECT_NEAR(canvas.frames()[i].rect->rect().height(), canvas.frames()[0].rect->rect().height(), 2) << i;

    // One value against six rows is refused; a column's length has to match the table's.
    EXPECT_THROW(chart->set_column_panels({{.name = QStringLiteral("short"), .values = column_of({1}), .color = {}}}),
                 std::invalid_argument);
    chart->set_column_panels({});
    chart->set_charge_shown(false);
    canvas.replot();
    EXPECT_EQ(kinds(canvas), (std::vector{PanelKind::current, PanelKind::temperature}));
    EXPECT_EQ(item_names(canvas), two_panels);
    EXPECT_EQ(canvas.plottableCount(), curves);
    EXPECT_EQ(canvas.axisRectCount(), 2);
}

// A column's tags, and its value in the cursor's readout, take 3 decimals,
// more where 3 would write its lowest and highest alike.
TEST(ColumnPanels, TagsTellTheLowestFromTheHighest) {
    const LogTable table = make_log({1, 2, -1, -2}, std::vector<double>{20, 21, 22, 21});
    // At 3 decimals 3.30093 and 3.30117 both read 3.301, so a fourth is taken: 3.3009 and 3.3012.
    // 1.0000001 and 1.0000002 stay alike even at 6, where it stops. Equal extremes cannot be told
    // apart by more decimals and keep 3.
    const struct {
        const char* name;
        std::vector<double> values;
        const char* lowest;
        const char* highest;
        const char* second_row;  // as the readout writes it
    } cases[] = {
        {"apart at 3 decimals", {5, 7, 3, 9}, "3.000", "9.000", "7.000"},
        {"a voltage at rest", {3.30105, 3.30117, 3.30093, 3.3011}, "3.3009", "3.3012", "3.3012"},
        {"apart only at the 7th decimal: 6 at most", {1.0000001, 1.0000002, 1.0000001, 1.0000001}, "1.000000",
         "1.000000", "1.000000"},
        {"one value throughout", {1, 1, 1, 1}, "1.000", "1.000", "1.000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto chart = build_chart(table, unsmoothed_series(table), blue_orange);
        chart->set_column_panels({{.name = QStringLiteral("v"), .values = column_of(c.values), .color = {}}});
        ChartCanvas& canvas = chart->canvas();
        EXPECT_EQ(qobject_cast<ValueTag*>(item_named(canvas, "column_lowest_tag"))->text(), QString::fromUtf8(c.lowest));
        EXPECT_EQ(qobject_cast<ValueTag*>(item_named(canvas, "column_highest_tag"))->text(), QString::fromUtf8(c.highest));
        const std::optional<CursorReading> reading = chart->reading_at(1);
        ASSERT_TRUE(reading);
        // The column's value closes the readout, so the end of the text is compared and the
        // figures before it are left out.
        EXPECT_TRUE(cursor_text(*reading).endsWith(QStringLiteral("   v: ") + QString::fromUtf8(c.second_row)))
            << cursor_text(*reading).toStdString();
    }
}

// A right-click over a column panel, its plot or its title, asks for that
// panel's menu; over the design's panels and the charge's it asks for none.
TEST(ColumnPanels, RightClickOverAColumnPanelAsksForItsMenu) {
    const LogTable table = make_log({1, 2, -1, -2, 0, 1}, std::vector<double>{20, 21, 22, 21, 20, 19});
    auto chart = build_chart(table, unsmoothed_series(table), blue_orange);
    ChartCanvas& canvas = chart->canvas();
    canvas.resize(1200, 900);
    canvas.setViewport(canvas.rect());
    chart->set_charge_shown(true);
    chart->set_column_panels({{.name = QStringLiteral("pressure"), .values = column_of({5, 7, 1, 3, 3, 9}), .color = {}},
                              {.name = QStringLiteral("level"), .values = column_of({1, 1, 1, 1, 1, 1}), .color = {}}});
    // The replot places the panels; the case table below reads their centres once, so it must come
    // after.
    canvas.replot();
    QSignalSpy asked(chart.get(), &LogChart::column_panel_menu_requested);
    // sendEvent delivers at once, so the spy already holds the signal when the call returns.
    const auto right_click = [&](QPoint at) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, canvas.mapToGlobal(at));
        QApplication::sendEvent(&canvas, &event);
    };
    // panel counts the column panels alone: frame 3 is column 1, because the current and the
    // temperature take frames 0 and 1.
    const struct {
        const char* name;
        QPoint at;
        int panel;  // -1: none asked for
    } cases[] = {
        {"the second column's plot", canvas.frames()[3].rect->rect().center(), 1},
        {"the first column's title", canvas.frames()[2].title->outerRect().center(), 0},
        {"the temperature's plot", canvas.frames()[1].rect->rect().center(), -1},
        {"the charge's plot", canvas.frames()[4].rect->rect().center(), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        right_click(c.at);
        if (c.panel < 0) {
            EXPECT_TRUE(asked.isEmpty());
            continue;
        }
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0][0].value<std::size_t>(), static_cast<std::size_t>(c.panel));
        EXPECT_EQ(asked[0][1].toPoint(), canvas.mapToGlobal(c.at));
    }
}

TEST(ColumnPanels, GrowWithTheLogAndGoWithAnotherLog) {
    std::vector<double> current{1, 2, -1}, values{4, 5, 6};
    auto table = std::make_shared<LogTable>(make_log(current));
    // Not const here: the test goes on to lengthen the very column the chart was given.
    auto column = std::make_shared<NumberColumn>(values.begin(), values.end());
    auto chart = build_chart(table, unsmoothed_series(*table), blue_orange);
    chart->set_column_panels({{.name = QStringLiteral("v"), .values = column, .color = QColor("#000000")}});
    EXPECT_EQ(qobject_cast<ValueTag*>(item_named(chart->canvas(), "column_highest_tag"))->text(), QStringLiteral("6.000"));

    // Replacing from row 3 of a three-row table drops nothing and adds two rows.
    table->replace_tail(3, make_log({{"0:00:03"}, {"0:00:04"}}, {1, 1}));
    column->insert(column->end(), {8, 2});
    // Table and column both have five rows by now, and 3 is the first new one. The column reads 4,
    // 5, 6, 8, 2, so the highest moves from 6 to 8.
    chart->append_rows(table, unsmoothed_series(*table), 3);
    EXPECT_EQ(qobject_cast<ValueTag*>(item_named(chart->canvas(), "column_highest_tag"))->text(), QStringLiteral("8.000"));
    EXPECT_EQ(chart->reading_at(4)->columns.at(0).second, 2.0);

    const LogTable other = make_log({3, 3});
    // The columns belong to the log they came with: a redraw with another table drops them and
    // leaves the two panels.
    chart->redraw(other, unsmoothed_series(other), blue_orange);
    EXPECT_TRUE(chart->column_panels().empty());
    EXPECT_EQ(chart->canvas().frames().size(), 2u);
}

}  // namespace
}  // namespace logview::chart
