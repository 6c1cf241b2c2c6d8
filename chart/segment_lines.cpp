#include "segment_lines.h"

#include <algorithm>
#include <cmath>

namespace logview::chart {
namespace {

bool drawn_as_segments(const QCPPainter& painter) {
    const QPen& pen = painter.pen();
    return pen.style() == Qt::SolidLine && pen.color().alpha() != 0 &&
           !painter.modes().testFlag(QCPPainter::pmVectorized) && !painter.modes().testFlag(QCPPainter::pmNoCaching);
}

// The segments between consecutive points, none touching a NaN (a gap);
// without antialiasing at whole pixels, as the library rounds each one.
void draw_segments(QCPPainter& painter, const QVector<QPointF>& points) {
    // A one-pixel pen on screen is drawn cosmetic, as the library does: the same
    // look at a fraction of the cost.
    if (qFuzzyCompare(painter.pen().widthF(), 1.0)) {
        QPen pen = painter.pen();
        pen.setWidth(0);
        painter.setPen(pen);
    }
    const auto is_gap = [](const QPointF& point) { return std::isnan(point.x()) || std::isnan(point.y()); };
    QVector<QLineF> segments;
    segments.reserve(points.size());
    for (qsizetype i = 1; i < points.size(); ++i)
        if (!is_gap(points[i - 1]) && !is_gap(points[i])) segments.push_back(QLineF(points[i - 1], points[i]));
    if (painter.antialiasing()) {
        painter.drawLines(segments);
        return;
    }
    // At whole pixels, consecutive segments up and down one pixel column cover
    // the pixels between their lowest and highest end: one segment draws them.
    // A reduced curve is mostly such strokes (repaints took a quarter less time
    // in bench/log_bench). Only an opaque pen may skip the overlaps: a translucent one
    // darkens each pixel as often as it is drawn.
    const bool opaque = painter.pen().color().alpha() == 255;
    QVector<QLine> whole;
    whole.reserve(segments.size());
    bool last_vertical = false;  // the last line kept is vertical and may take in the next one
    QPoint last_end;             // where the last segment ended
    for (const QLineF& segment : segments) {
        const QLine line = segment.toLine();
        const bool vertical = line.x1() == line.x2();
        if (opaque && vertical && last_vertical && whole.back().x1() == line.x1() && last_end == line.p1()) {
            QLine& last = whole.back();
            last = QLine(line.x1(), std::min({last.y1(), last.y2(), line.y2()}), line.x1(),
                         std::max({last.y1(), last.y2(), line.y2()}));
        } else {
            whole.push_back(line);
        }
        last_vertical = vertical;
        last_end = line.p2();
    }
    painter.drawLines(whole);
}

}  // namespace

void SegmentGraph::drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const {
    if (!drawn_as_segments(*painter)) return QCPGraph::drawLinePlot(painter, lines);
    applyDefaultAntialiasingHint(painter);
    draw_segments(*painter, lines);
}

void SegmentCurve::drawCurveLine(QCPPainter* painter, const QVector<QPointF>& lines) const {
    if (!drawn_as_segments(*painter)) return QCPCurve::drawCurveLine(painter, lines);
    applyDefaultAntialiasingHint(painter);
    draw_segments(*painter, lines);
}

}  // namespace logview::chart
