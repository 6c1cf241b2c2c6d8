// Curves reduced while the figure is drawn: each curve gets its own
// reduction's points whichever thread works it out, a failure is told once
// all are done, and a replot draws what a reduction made outside one draws.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "chart/log_chart.h"
#include "chart_canvas.h"
#include "chart_test_tables.h"
#include "pending_curves.h"

namespace logview::chart {
namespace {

using testing::make_log;
using testing::missing;

// Reductions whose points say which one made them; the one numbered `failing` throws.
std::vector<PendingCurves::Reduction> numbered(std::size_t count, std::size_t failing = static_cast<std::size_t>(-1)) {
    std::vector<PendingCurves::Reduction> out;
    for (std::size_t i = 0; i < count; ++i)
        out.push_back([i, failing]() -> std::vector<CurvePoint> {
            if (i == failing) throw std::runtime_error("no memory left");
            return {{static_cast<double>(i), 2.0 * static_cast<double>(i)}};
        });
    return out;
}

TEST(PendingCurves, EachCurveGetsItsOwnPointsAndAFailureIsToldAtTheEnd) {
    constexpr std::size_t count = 6, failing = 4;
    for (const bool parallel : {false, true}) {
        PendingCurves pending(numbered(count, failing), parallel);
        // Asked out of order, as a figure may draw its curves.
        for (const std::size_t i : {std::size_t{5}, std::size_t{0}, std::size_t{3}, failing, std::size_t{1}}) {
            const std::vector<CurvePoint>* points = pending.points(i);
            if (i == failing) {
                EXPECT_EQ(points, nullptr) << "parallel " << parallel;
                continue;
            }
            ASSERT_NE(points, nullptr) << "parallel " << parallel << ", curve " << i;
            ASSERT_EQ(points->size(), 1u);
            EXPECT_EQ(points->front().x, static_cast<double>(i));
            EXPECT_EQ(points->front().value, 2.0 * static_cast<double>(i));
        }
        const std::exception_ptr failure = pending.finish();
        ASSERT_TRUE(failure) << "parallel " << parallel;
        EXPECT_THROW(std::rethrow_exception(failure), std::runtime_error);
        EXPECT_EQ(pending.points(2)->front().x, 2.0) << "the ones not asked for are done too";
    }
    PendingCurves fine(numbered(3), true);
    EXPECT_FALSE(fine.finish());
}

TEST(PendingCurves, WithoutHelpersAReductionRunsWhenItsPointsAreAskedFor) {
    // The seam that fixes the order: no thread but the asking one.
    std::vector<std::size_t> order;
    std::vector<PendingCurves::Reduction> reductions;
    for (std::size_t i = 0; i < 4; ++i)
        reductions.push_back([i, &order] {
            order.push_back(i);
            return std::vector<CurvePoint>{};
        });
    PendingCurves pending(std::move(reductions), false);
    EXPECT_TRUE(order.empty()) << "nothing before it is asked";
    pending.points(2);
    pending.points(0);
    pending.points(2);  // once only
    EXPECT_EQ(order, (std::vector<std::size_t>{2, 0}));
    pending.finish();
    EXPECT_EQ(order, (std::vector<std::size_t>{2, 0, 1, 3}));
}

// A curve's points as (key, value) pairs, a NaN as itself.
std::vector<std::pair<double, double>> points_of(const QCPAbstractPlottable& plottable) {
    std::vector<std::pair<double, double>> out;
    if (const auto* graph = qobject_cast<const QCPGraph*>(&plottable))
        for (const QCPGraphData& point : *graph->data()) out.emplace_back(point.key, point.value);
    else if (const auto* curve = qobject_cast<const QCPCurve*>(&plottable))
        for (const QCPCurveData& point : *curve->data()) out.emplace_back(point.key, point.value);
    return out;
}

bool same_points(const std::vector<std::pair<double, double>>& a, const std::vector<std::pair<double, double>>& b) {
    const auto same = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same(a[i].first, b[i].first) || !same(a[i].second, b[i].second)) return false;
    return true;
}

TEST(PendingCurves, AReplotDrawsWhatAReductionOutsideOneMakes) {
    // Enough rows for a reduction per pixel column, with gaps in the temperature and a column.
    constexpr std::size_t rows = 20000;
    std::vector<double> current(rows), temperature(rows), pressure(rows);
    for (std::size_t r = 0; r < rows; ++r) {
        const auto x = static_cast<double>(r);
        current[r] = std::sin(x / 300) * 5 + (r % 7 == 0 ? 1 : 0);
        temperature[r] = r % 97 == 0 ? missing : 25 + std::cos(x / 500);
        pressure[r] = r % 89 == 0 ? missing : 100 + std::sin(x / 40);
    }
    const LogTable table = make_log(std::move(current), std::move(temperature));
    auto chart = build_chart(table, unsmoothed_series(table), {QColor("#1976D2"), QColor("#FF9800")});
    ChartCanvas& canvas = chart->canvas();
    canvas.resize(900, 700);
    canvas.setViewport(canvas.rect());
    chart->set_charge_shown(true);
    chart->set_column_panels({{.name = QStringLiteral("pressure"),
                               .values = std::make_shared<const NumberColumn>(pressure.begin(), pressure.end()),
                               .color = QColor("#4CAF50")}});
    canvas.current_panel()->axis(QCPAxis::atBottom)->setRange(1234.5, 17000.25);
    canvas.replot();  // each curve takes its points as it is drawn
    std::vector<std::vector<std::pair<double, double>>> drawn;
    for (int i = 0; i < canvas.plottableCount(); ++i) drawn.push_back(points_of(*canvas.plottable(i)));
    ASSERT_EQ(drawn.size(), 4u);
    chart->set_reduction(true);  // the same view reduced again, outside a replot
    for (int i = 0; i < canvas.plottableCount(); ++i) {
        const auto again = points_of(*canvas.plottable(i));
        EXPECT_GT(again.size(), 100u) << canvas.plottable(i)->objectName().toStdString();
        EXPECT_TRUE(same_points(drawn[static_cast<std::size_t>(i)], again))
            << canvas.plottable(i)->objectName().toStdString();
    }
}

}  // namespace
}  // namespace logview::chart
