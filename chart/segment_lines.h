#pragma once

#include <qcustomplot.h>

#include <functional>

namespace logview::chart {

// Work a curve does at the start of each drawing, before it reads its data:
// a figure whose points are worked out while it is drawn hands them over there.
class BeforeDraw {
public:
    void set_before_draw(std::function<void()> hook) { before_draw_ = std::move(hook); }

protected:
    void run_before_draw() const {
        if (before_draw_) before_draw_();
    }

private:
    std::function<void()> before_draw_;
};

// A graph and a parametric curve that paint their line on screen as the
// plotting library does when told to draw thin solid lines fast, segment by
// segment, but with fewer pixels written: a reduced curve goes up and down
// each pixel column, and consecutive segments within one column are drawn as
// the one segment that covers the same pixels. The picture is the library's
// (a test compares them). Exports (PNG, PDF) draw as the library does. Both
// draw a point that joins no other (a break or the curve's end on each side)
// as a dot, which the library leaves out.
void draw_lone_points(QCPPainter& painter, const QVector<QPointF>& points, const QRect& clip);

class SegmentGraph : public QCPGraph, public BeforeDraw {
public:
    using QCPGraph::QCPGraph;
    // Never under the pointer: nothing selects or clicks a curve, and the
    // library measured the distance to each of its points at every wheel step and press.
    double selectTest(const QPointF&, bool, QVariant* = nullptr) const override { return -1; }

protected:
    void draw(QCPPainter* painter) override {
        run_before_draw();
        QCPGraph::draw(painter);
    }
    void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override;
};

class SegmentCurve : public QCPCurve, public BeforeDraw {
public:
    using QCPCurve::QCPCurve;
    // As SegmentGraph's.
    double selectTest(const QPointF&, bool, QVariant* = nullptr) const override { return -1; }

protected:
    void draw(QCPPainter* painter) override {
        run_before_draw();
        QCPCurve::draw(painter);
    }
    void drawCurveLine(QCPPainter* painter, const QVector<QPointF>& lines) const override;
};

}  // namespace logview::chart
