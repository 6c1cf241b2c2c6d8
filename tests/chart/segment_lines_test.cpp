// The curves that paint their line as one batch of segments give the picture
// the plotting library's own segment-by-segment drawing gives.
#include "segment_lines.h"

#include <gtest/gtest.h>

#include <qcustomplot.h>

#include <QImage>

#include <cmath>
#include <limits>
#include <random>

namespace logview::chart {
namespace {

constexpr double gap = std::numeric_limits<double>::quiet_NaN();

struct Points {
    QVector<double> x, y;
};

// Many points to a pixel column, wandering up and down, with gaps; with
// `back` the x positions sometimes go back (a parametric curve's rows).
Points dense_walk(int count, bool back) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    Points out;
    double x = 0, y = 0;
    for (int i = 0; i < count; ++i) {
        x += back && unit(random) < 0.01 ? -30 * unit(random) : unit(random) * 0.4;
        y += (unit(random) - 0.5) * (unit(random) < 0.02 ? 40 : 4);
        out.x.push_back(x);
        out.y.push_back(unit(random) < 0.005 ? gap : y);
    }
    return out;
}

enum class Kind { graph, curve };

// The plot as the screen shows it, with the library's plain plottable or ours.
QImage picture(const Points& points, Kind kind, bool ours, bool antialiased, const QColor& color,
              double value_share) {
    QCustomPlot plot;
    plot.setPlottingHint(QCP::phFastPolylines, true);
    plot.resize(640, 400);
    QCPAxis* key = plot.xAxis;
    QCPAxis* value = plot.yAxis;
    QCPAbstractPlottable* plottable = nullptr;
    if (kind == Kind::graph) {
        QCPGraph* graph = ours ? new SegmentGraph(key, value) : new QCPGraph(key, value);
        graph->setAdaptiveSampling(false);
        graph->setData(points.x, points.y, true);
        plottable = graph;
    } else {
        QCPCurve* curve = ours ? new SegmentCurve(key, value) : new QCPCurve(key, value);
        curve->setData(points.x, points.y);
        plottable = curve;
    }
    QPen pen(color, 1.0);
    pen.setCapStyle(Qt::SquareCap);
    plottable->setPen(pen);
    plottable->setAntialiased(antialiased);
    plottable->rescaleAxes();
    value->scaleRange(value_share);  // a share below 1 cuts the line at the plot's edges
    plot.replot(QCustomPlot::rpImmediateRefresh);
    return plot.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

struct LineCase {
    const char* name;
    Kind kind;
    bool antialiased;
    QColor color;
    double value_share = 1;  // of the values shown
};

class SegmentLinesTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(SegmentLinesTest, PaintTheLibrarysPicture) {
    const LineCase& c = GetParam();
    const Points points = dense_walk(20'000, c.kind == Kind::curve);
    const QImage library = picture(points, c.kind, false, c.antialiased, c.color, c.value_share);
    const QImage batched = picture(points, c.kind, true, c.antialiased, c.color, c.value_share);
    ASSERT_EQ(library.size(), batched.size());
    int differing = 0;
    for (int y = 0; y < library.height(); ++y)
        for (int x = 0; x < library.width(); ++x) differing += library.pixel(x, y) != batched.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentLinesTest,
    ::testing::Values(LineCase{"graph", Kind::graph, false, QColor("#1976D2")},
                      LineCase{"graph_antialiased", Kind::graph, true, QColor("#1976D2")},
                      LineCase{"graph_cut_at_the_edges", Kind::graph, false, QColor("#1976D2"), 0.3},
                      LineCase{"graph_translucent", Kind::graph, false, QColor(25, 118, 210, 120)},
                      LineCase{"curve_going_back", Kind::curve, false, QColor("#FF9800")},
                      LineCase{"curve_antialiased", Kind::curve, true, QColor("#FF9800")}),
    [](const ::testing::TestParamInfo<LineCase>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace logview::chart
