#pragma once

#include <qcustomplot.h>

namespace logview::chart {

// A graph and a parametric curve that paint their line on screen as the
// plotting library does when told to draw thin solid lines fast, segment by
// segment, but with fewer pixels written: a reduced curve goes up and down
// each pixel column, and consecutive segments within one column are drawn as
// the one segment that covers the same pixels. The picture is the library's
// (a test compares them). Exports (PNG, PDF) draw as the library does.
class SegmentGraph : public QCPGraph {
public:
    using QCPGraph::QCPGraph;

protected:
    void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override;
};

class SegmentCurve : public QCPCurve {
public:
    using QCPCurve::QCPCurve;

protected:
    void drawCurveLine(QCPPainter* painter, const QVector<QPointF>& lines) const override;
};

}  // namespace logview::chart
