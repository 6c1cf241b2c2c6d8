// The curves that paint their line as one batch of segments give the picture
// the plotting library's own segment-by-segment drawing gives.
#include "segment_lines.h"

#include <gtest/gtest.h>

#include <qcustomplot.h>

#include <QImage>

#include <cmath>
#include <limits>
#include <string>
#include <random>

namespace logview::chart {
namespace {

// The plotting library breaks a line at a NaN value, so this leaves a hole in the curve.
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
        // Now and then a point between two gaps, joined to none.
        if (unit(random) < 0.002 && i + 2 < count) {
            out.x.append({x + 0.1, x + 0.2, x + 0.3});
            out.y.append({gap, y + 3, gap});
            x += 0.3;
            i += 3;
        }
    }
    return out;
}

// The library's plottables with the dots of lone points drawn over their lines.
class LibraryGraph : public QCPGraph {
public:
    using QCPGraph::QCPGraph;

protected:
    void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override {
        QCPGraph::drawLinePlot(painter, lines);
        draw_lone_points(*painter, lines, clipRect());
    }
};
class LibraryCurve : public QCPCurve {
public:
    using QCPCurve::QCPCurve;

protected:
    void drawCurveLine(QCPPainter* painter, const QVector<QPointF>& lines) const override {
        QCPCurve::drawCurveLine(painter, lines);
        draw_lone_points(*painter, lines, clipRect());
    }
};

enum class Kind { graph, curve };

enum class Painter { library, library_with_dots, ours };

// The plot as the screen shows it, with the library's plottable or ours.
// With `vectorized`, as a saved PDF or SVG is drawn.
QImage picture(const Points& points, Kind kind, Painter painter, bool antialiased, const QColor& color,
               double value_share = 1, bool vectorized = false) {
    const bool ours = painter == Painter::ours, dots = painter == Painter::library_with_dots;
    QCustomPlot plot;
    plot.setPlottingHint(QCP::phFastPolylines, true);
    plot.resize(640, 400);
    QCPAxis* key = plot.xAxis;
    QCPAxis* value = plot.yAxis;
    QCPAbstractPlottable* plottable = nullptr;
    if (kind == Kind::graph) {
        QCPGraph* graph = ours ? new SegmentGraph(key, value)
                          : dots ? new LibraryGraph(key, value)
                                 : new QCPGraph(key, value);
        graph->setAdaptiveSampling(false);
        graph->setData(points.x, points.y, true);
        plottable = graph;
    } else {
        QCPCurve* curve = ours ? new SegmentCurve(key, value)
                          : dots ? new LibraryCurve(key, value)
                                 : new QCPCurve(key, value);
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
    if (vectorized) {
        QImage image(plot.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QCPPainter vector_painter(&image);
        vector_painter.setMode(QCPPainter::pmVectorized);
        plot.toPainter(&vector_painter, plot.width(), plot.height());
        return image;
    }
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
    const QImage library = picture(points, c.kind, Painter::library_with_dots, c.antialiased, c.color, c.value_share);
    const QImage batched = picture(points, c.kind, Painter::ours, c.antialiased, c.color, c.value_share);
    ASSERT_EQ(library.size(), batched.size());
    int differing = 0;
    for (int y = 0; y < library.height(); ++y)
        for (int x = 0; x < library.width(); ++x) differing += library.pixel(x, y) != batched.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

// The library draws nothing of a point between two gaps; ours a dot of the
// line's colour, three pixels across, in the screen's drawing and in others.
TEST(LonePointTest, IsDrawnAsADotOfTheCurvesColour) {
    const Points points{{0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 3, gap, 2, gap, 1, gap, 0.5, 0}};
    const QColor color("#1976D2");
    const auto curve_pixels = [&](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) count += QColor(image.pixel(x, y)) == color;
        return count;
    };
    for (const Kind kind : {Kind::graph, Kind::curve})
        for (const bool vectorized : {false, true}) {
            const auto pixels = [&](Painter painter) {
                return curve_pixels(picture(points, kind, painter, false, color, 1, vectorized));
            };
            const int line_only = pixels(Painter::library);
            const int ours = pixels(Painter::ours);
            EXPECT_EQ(pixels(Painter::library_with_dots), ours);
            // Two dots (at 3 and at 5) of 4 to 9 pixels each (3 x 3 on screen), besides the lines at either end.
            EXPECT_GE(ours - line_only, 2 * 4) << "dots at the lone points, vectorized " << vectorized;
            EXPECT_LE(ours - line_only, 2 * 9) << vectorized;
        }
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
