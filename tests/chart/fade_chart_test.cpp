// The fade chart: one point a cycle on each axis, rings for incomplete cycles,
// a click picks the cycle under it, and the figure saves in every format.
#include "chart/fade_chart.h"

#include <gtest/gtest.h>

#include <qcustomplot.h>

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace logview::chart {
namespace {

// Gives FadeChart three cycles that differ in what they lack: the first is incomplete, the second
// is whole, the third has no efficiency. The tests then look at the graphs inside its QCustomPlot,
// click near the places point_of returns, save the figure and check the empty state. Clicks need a
// plot that is laid out, so the fixture shows the chart and runs the pending events first.
std::vector<FadePoint> three_cycles() {
    return {{.charge_out_ah = 2.0, .efficiency_pct = 97.0, .complete = false},
            {.charge_out_ah = 1.9, .efficiency_pct = 99.0, .complete = true},
            {.charge_out_ah = 1.7, .efficiency_pct = std::nullopt, .complete = true}};
}

struct ShownFadeChart : ::testing::Test {
    FadeChart chart;
    void SetUp() override {
        chart.resize(600, 400);
        chart.show();
        chart.set_cycles(three_cycles());
        QApplication::processEvents();
    }
    QCustomPlot& plot() { return *chart.findChild<QCustomPlot*>("fade_plot"); }
};

TEST_F(ShownFadeChart, DrawsCompleteCyclesAsDiscsAndTheOthersAsRings) {
    // Per quantity: the line, the discs, the rings.
    ASSERT_EQ(plot().graphCount(), 6);
    // A graph may hold NaN for a cycle it does not draw, so the size of its data would not tell
    // the points; the values present are counted.
    const auto present = [](QCPGraph* graph) {
        int count = 0;
        for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
            count += std::isnan(it->value) ? 0 : 1;
        return count;
    };
    // Graphs 0 to 2 are the charge's line, discs and rings, 3 to 5 the efficiency's.
    EXPECT_EQ(present(plot().graph(1)), 2);  // charge: cycles 2 and 3 complete
    EXPECT_EQ(present(plot().graph(2)), 1);  // the first is a ring
    EXPECT_EQ(present(plot().graph(4)), 1);  // efficiency: cycle 3 has none
    EXPECT_EQ(present(plot().graph(5)), 1);
    EXPECT_EQ(plot().graph(2)->scatterStyle().shape(), QCPScatterStyle::ssCircle);
    EXPECT_EQ(plot().graph(1)->scatterStyle().shape(), QCPScatterStyle::ssDisc);
}

TEST_F(ShownFadeChart, AClickOnAPointOfEitherAxisPicksItsCycle) {
    QSignalSpy picked(&chart, &FadeChart::cycle_clicked);
    // Cycles count from 0 here: the third is picked on the charge axis, the first on the
    // efficiency's.
    for (const auto& [cycle, efficiency] : {std::pair{std::size_t{2}, false}, std::pair{std::size_t{0}, true}}) {
        const auto point = chart.point_of(cycle, efficiency);
        ASSERT_TRUE(point);
        // The click lands 3 px right and 2 px up of the point, so a near miss must still pick it.
        // point_of answers in the chart's coordinates, the mouse event needs the plot's.
        QTest::mouseClick(&plot(), Qt::LeftButton, {}, plot().mapFrom(&chart, *point + QPoint(3, -2)));
        ASSERT_EQ(picked.count(), 1);
        // takeFirst empties the spy, so the next round counts from 0 again.
        EXPECT_EQ(picked.takeFirst().at(0).value<std::size_t>(), cycle);
    }
    EXPECT_FALSE(chart.point_of(2, true));  // no efficiency, no point
    QTest::mouseClick(&plot(), Qt::LeftButton, {}, QPoint(5, 5));  // the title's corner
    EXPECT_EQ(picked.count(), 0);
}

TEST(FadeChartTest, SavesPngPdfAndSvgTitledByTheLog) {
    FadeChart chart;
    chart.resize(600, 400);
    chart.set_cycles(three_cycles());
    QTemporaryDir folder;
    // Each format is known by its first bytes, which shows that the name's ending chose the
    // format.
    for (const auto& [name, start] : {std::pair{"fade.png", QByteArray("\x89PNG")},
                                      std::pair{"fade.pdf", QByteArray("%PDF")},
                                      std::pair{"fade.svg", QByteArray("<?xml")}}) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(chart.save_figure(path, QStringLiteral("журнал.csv"))) << name;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.startsWith(start)) << name;
        if (QString::fromLatin1(name).endsWith(QLatin1String("svg"))) {
            EXPECT_TRUE(bytes.contains(QStringLiteral("<title>журнал.csv</title>").toUtf8()));
        }
    }
    // A missing folder is not made; saving reports false.
    EXPECT_FALSE(chart.save_figure(folder.filePath(QStringLiteral("no/such/folder/fade.png")), {}));
}

TEST(FadeChartTest, NoCyclesShowsThePlaceholder) {
    FadeChart chart;
    chart.set_cycles({});
    EXPECT_EQ(chart.cycle_count(), 0u);
    auto* plot = chart.findChild<QCustomPlot*>("fade_plot");
    // visible() is asked as well, since a placeholder item that is there but hidden must not
    // count.
    bool placeholder_shown = false;
    for (int i = 0; i < plot->itemCount(); ++i)
        if (auto* text = qobject_cast<QCPItemText*>(plot->item(i)))
            placeholder_shown = placeholder_shown || (text->visible() && text->text() == QStringLiteral("Нет циклов"));
    EXPECT_TRUE(placeholder_shown);
}

}  // namespace
}  // namespace logview::chart
