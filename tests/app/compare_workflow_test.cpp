// Comparing from the window: other logs beside the one shown (a broken one
// left out and named), and cycles of the log shown, each from its own start.
#include "app_fixture.h"

#include "chart/compare_chart.h"
#include "chart/log_chart.h"
#include "columns_menu.h"
#include "compare_window.h"
#include "log/util/hms_text.h"
#include "log_document.h"
#include "phases_window.h"

#include <qcustomplot.h>

#include <QAction>
#include <QPushButton>
#include <QTableWidget>

namespace logview::testing {
namespace {

class CompareWorkflowTest : public AppFixture {};

// Two charges and two discharges, a hundred seconds each, a second a row.
std::string two_cycles() {
    std::string content = "elapsed_hms,current_A,temperature_C\n";
    for (int i = 0; i < 400; ++i) {
        const char* current = (i / 100) % 2 == 0 ? "2.0" : "-1.5";
        content += format_hms(std::uint64_t(i)) + "," + current + "," + std::to_string(20 + i % 5) + "\n";
    }
    return content;
}

TEST_F(CompareWorkflowTest, OtherLogsBesideTheOneShownAndABrokenOneNamed) {
    app.load_log(write_rows("a.csv", 120));
    const auto shown = app._last_df();
    desktop.next_files = {write_rows("b.csv", 60), write_log("c.csv", "elapsed_hms,voltage\n0:00:01,3.5\n")};
    auto* compare = app.toolbar()->findChild<QAction*>("compare_action");
    ASSERT_NE(compare, nullptr);
    compare->trigger();

    CompareWindow* window = app.compare_window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->chart()->item_count(), 2u);
    EXPECT_TRUE(window->left_out_line()->text().startsWith(QStringLiteral("c.csv: ")));
    EXPECT_TRUE(window->left_out_line()->text().contains(QStringLiteral("current_A")));
    const QTableWidget& figures = *window->figures_table();
    ASSERT_EQ(figures.columnCount(), 4);
    EXPECT_EQ(figures.horizontalHeaderItem(1)->text(), QStringLiteral("a.csv"));
    EXPECT_EQ(figures.horizontalHeaderItem(3)->text(), QStringLiteral("Δ b.csv"));
    EXPECT_EQ(figures.item(0, 1)->text(), QStringLiteral("0:01:59"));  // a second a row
    EXPECT_EQ(figures.item(0, 3)->text(), QStringLiteral("-0:01:00"));
    EXPECT_EQ(app._last_df(), shown);  // the window's own log stays
    EXPECT_TRUE(desktop.boxes.empty());
}

TEST_F(CompareWorkflowTest, ATestersLogIsComparedThroughItsPlanWithoutTheDialog) {
    app.load_log(write_rows("a.csv", 10));
    desktop.next_files = {write_log("tester.csv", "Test_Time (s),Current (A),Voltage (V)\n"
                                                  "0,1.0,3.5\n1,1.0,3.6\n2,-0.5,3.4\n4,-0.5,3.3\n")};
    app.ask_and_compare_logs();
    CompareWindow* window = app.compare_window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->left_out_line()->isHidden()) << window->left_out_line()->text().toStdString();
    const QTableWidget& figures = *window->figures_table();
    EXPECT_EQ(figures.horizontalHeaderItem(2)->text(), QStringLiteral("tester.csv"));
    EXPECT_EQ(figures.item(0, 2)->text(), QStringLiteral("0:00:04"));  // its own seconds, not a row each
    EXPECT_EQ(figures.rowCount(), 10);  // with the energy rows: the tester's log has a voltage
    EXPECT_TRUE(desktop.boxes.empty());
}

TEST_F(CompareWorkflowTest, TheColumnsTheChartShowsArePanelsOfTheComparisonToo) {
    const std::string header = "elapsed_hms,current_A,voltage_V,pressure\n";
    std::string rows, other_rows;
    for (int i = 0; i < 30; ++i) {
        rows += format_hms(std::uint64_t(i)) + "," + std::to_string(i % 3 - 1) + ",3.5," + std::to_string(100 + i) + "\n";
        other_rows += format_hms(std::uint64_t(i)) + ",1.0,3.6,x" + std::to_string(i) + "\n";  // pressure as text
    }
    app.load_log(write_log("a.csv", header + rows));
    app.columns_menu()->entry("pressure")->setChecked(true);
    app.columns_menu()->entry("Мощность (Вт)")->setChecked(true);
    ASSERT_EQ(app.canvas_widget()->column_panels().size(), 2u);
    desktop.next_files = {write_log("b.csv", header + other_rows)};
    app.ask_and_compare_logs();
    CompareWindow* window = app.compare_window();
    ASSERT_NE(window, nullptr);
    auto* plot = window->chart()->findChild<QCustomPlot*>("compare_plot");
    ASSERT_EQ(plot->axisRectCount(), 4);  // current, temperature, pressure, power
    EXPECT_EQ(plot->axisRect(2)->axis(QCPAxis::atLeft)->label(), QStringLiteral("pressure"));
    plot->replot();
    const auto drawn = [&](int graph) { return plot->graph(graph)->data()->size(); };
    EXPECT_GT(drawn(2), 0);   // a.csv's pressure
    EXPECT_EQ(drawn(6), 0);   // b.csv's is text: no curve
    EXPECT_GT(drawn(7), 0);   // b.csv's power
}

TEST_F(CompareWorkflowTest, CyclesOfTheLogShownEachFromItsOwnStart) {
    app.load_log(write_log("cycles.csv", two_cycles()));
    ASSERT_TRUE(app.analysis());
    ASSERT_EQ(app.analysis()->cycles.size(), 2u);
    app.show_phases();
    auto* button = app.phases_window()->findChild<QPushButton*>("compare_cycles_button");
    ASSERT_NE(button, nullptr);
    button->click();  // nothing chosen: every cycle

    CompareWindow* window = app.compare_window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->chart()->item_count(), 2u);
    const QTableWidget& figures = *window->figures_table();
    EXPECT_EQ(figures.horizontalHeaderItem(1)->text(), QStringLiteral("cycles.csv · цикл 1"));
    // Both cycles last 199 s from their first row and take out the same charge.
    EXPECT_EQ(figures.item(0, 1)->text(), QStringLiteral("0:03:19"));
    EXPECT_EQ(figures.item(0, 3)->text(), QStringLiteral("0:00:00"));
    EXPECT_EQ(figures.item(2, 3)->text(), QStringLiteral("0.000"));
    EXPECT_EQ(window->chart()->reading_at(0).count(QLatin1Char('\n')), 1);
    EXPECT_TRUE(window->chart()->reading_at(0).contains(QStringLiteral("цикл 2: 2.00")));
}

}  // namespace
}  // namespace logview::testing
