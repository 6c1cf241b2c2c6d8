// The comparison chart: every item in each panel against its own start, the
// panels moving together, a readout line per item, and the figure saved.
#include "chart/compare_chart.h"

#include <gtest/gtest.h>

#include <qcustomplot.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>

#include "log/table/row_copy.h"
#include "support/test_tables.h"

namespace logview::chart {
namespace {

using test_support::make_table;
using test_support::missing;

std::vector<ComparedLog> two_logs() {
    // Four rows a second apart, and a stretch of three rows cut out of a longer log at 100 s.
    auto first = std::make_shared<LogTable>(make_table(
        {.current = {1, 2, 3, 4}, .stamps = {0, 1000, 2000, 3000}, .temperature = {20, 21, 22, 23}}));
    const LogTable longer = make_table({.current = {9, -1, -2, missing, 5},
                                        .stamps = {0, 100'000, 100'500, 101'000, 102'000},
                                        .temperature = {30, 31, missing, 33, 34}});
    auto second = std::make_shared<LogTable>(copy_rows(longer, 1, 4));
    return {{QStringLiteral("a.csv"), first, QColor("#1f77b4")},
            {QStringLiteral("b.csv · цикл 2"), second, QColor("#d62728")}};
}

struct ShownCompareChart : ::testing::Test {
    CompareChart chart{two_logs(), true};
    void SetUp() override {
        chart.resize(900, 700);
        chart.show();
        QApplication::processEvents();
    }
    QCustomPlot& plot() { return *chart.findChild<QCustomPlot*>("compare_plot"); }
};

TEST_F(ShownCompareChart, EachItemStartsAtZeroInEveryPanel) {
    ASSERT_EQ(chart.item_count(), 2u);
    ASSERT_EQ(plot().graphCount(), 6);  // two items in three panels
    plot().replot();
    const auto keys = [&](int graph) {
        std::vector<double> x;
        for (auto it = plot().graph(graph)->data()->constBegin(); it != plot().graph(graph)->data()->constEnd(); ++it)
            if (!std::isnan(it->value)) x.push_back(it->key);
        return x;
    };
    EXPECT_EQ(keys(0), (std::vector<double>{0, 1, 2, 3}));  // a.csv's current
    EXPECT_EQ(keys(3).front(), 0.0);                         // the cut-out stretch starts at its own 0
    EXPECT_EQ(keys(3).back(), 1.0);
    EXPECT_EQ(plot().graph(3)->name(), QStringLiteral("b.csv · цикл 2"));
    const auto [lower, upper] = chart.time_range();
    EXPECT_LE(lower, 0.0);
    EXPECT_GE(upper, 3.0);
}

TEST_F(ShownCompareChart, PanelsMoveTogetherAndTheReadoutHasALinePerItem) {
    chart.set_time_range(0.5, 1.5);
    for (int i = 0; i < plot().axisRectCount(); ++i)
        EXPECT_EQ(plot().axisRect(i)->axis(QCPAxis::atBottom)->range(), QCPRange(0.5, 1.5));
    EXPECT_EQ(chart.reading_at(1.0), QStringLiteral("a.csv: 2.00 \u0410, 21.0 °C\nb.csv · цикл 2: 0.00 \u0410, 33.0 °C"));
    EXPECT_EQ(chart.reading_at(3.0), QStringLiteral("a.csv: 4.00 \u0410, 23.0 °C\nb.csv · цикл 2: —, —"));
}

TEST_F(ShownCompareChart, MarkersGiveEachItemsFiguresBetweenThem) {
    QSignalSpy changed(&chart, &CompareChart::stretch_changed);
    chart.place_marker(true, 2.5);
    EXPECT_TRUE(chart.stretch_text().isEmpty());  // B alone
    chart.place_marker(false, 0.5);
    ASSERT_EQ(chart.markers(), (std::pair{0.5, 2.5}));
    EXPECT_EQ(chart.stretch_text(),
              QStringLiteral("a.csv: A–B: 0:00:01 · получено 0.001 \u0410·ч · отдано 0.000 \u0410·ч · чисто 0.001 "
                             "\u0410·ч · макс 3.00 \u0410 · мин 0.00 \u0410\n"
                             "b.csv · цикл 2: A–B: 0:00:01 · получено 0.000 \u0410·ч · отдано 0.000 \u0410·ч · чисто "
                             "-0.000 \u0410·ч · макс 0.00 \u0410 · мин -2.00 \u0410"));
    chart.place_marker(true, 0.2);  // B left of A: they swap
    EXPECT_EQ(chart.markers(), (std::pair{0.2, 0.5}));
    chart.clear_markers();
    EXPECT_FALSE(chart.markers());
    EXPECT_EQ(changed.count(), 4);

    // With the tool on, a click sets A, the next B; a drag sets nothing.
    chart.set_stretch_tool(true);
    QCPAxisRect& top = *plot().axisRect(0);
    const auto click_at = [&](double seconds) {
        const QPoint at(static_cast<int>(top.axis(QCPAxis::atBottom)->coordToPixel(seconds)), top.center().y());
        QTest::mouseClick(&plot(), Qt::LeftButton, {}, at);
    };
    click_at(1.0);
    click_at(2.5);
    ASSERT_TRUE(chart.markers());
    EXPECT_NEAR(chart.markers()->first, 1.0, 0.02);
    EXPECT_NEAR(chart.markers()->second, 2.5, 0.02);
}

TEST_F(ShownCompareChart, SavesTheFigure) {
    QTemporaryDir folder;
    for (const char* name : {"c.png", "c.pdf", "c.svg"})
        EXPECT_TRUE(chart.save_figure(folder.filePath(QString::fromLatin1(name)), QStringLiteral("Сравнение")));
}

}  // namespace
}  // namespace logview::chart
