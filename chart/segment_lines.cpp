#include "segment_lines.h"

#include "chart_look.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace logview::chart {
namespace {

bool drawn_as_segments(const QCPPainter& painter) {
    const QPen& pen = painter.pen();
    return pen.style() == Qt::SolidLine && pen.color().alpha() != 0 &&
           !painter.modes().testFlag(QCPPainter::pmVectorized) && !painter.modes().testFlag(QCPPainter::pmNoCaching);
}

// Draws vertical lines (top to bottom) of a one-pixel pen with square ends,
// one opaque colour: set in an image of their extent and the image drawn
// over, where the painter draws at whole device pixels, one to one, over what
// is there. The raster engine writes a one-pixel line's or rectangle's
// pixels one at a time, with a call each; the image, row by row.
void draw_spans(QCPPainter& painter, const std::vector<QLine>& spans) {
    if (spans.empty()) return;
    const bool one_to_one = painter.transform().type() == QTransform::TxNone && painter.device() &&
                            painter.device()->devicePixelRatio() == 1 &&
                            painter.compositionMode() == QPainter::CompositionMode_SourceOver;
    if (!one_to_one) {
        painter.drawLines(QVector<QLine>(spans.begin(), spans.end()));
        return;
    }
    QRect extent(QPoint(0, 0), QSize(painter.device()->width(), painter.device()->height()));
    if (painter.hasClipping()) extent &= painter.clipBoundingRect().toAlignedRect();
    int left = spans.front().x1(), right = spans.back().x1(), top = spans.front().y1(), bottom = top;
    for (const QLine& span : spans) {
        top = std::min(top, span.y1());
        bottom = std::max(bottom, span.y2());
    }
    extent &= QRect(QPoint(left, top), QPoint(right, bottom));
    if (extent.isEmpty()) return;
    // The image costs its area, cleared and drawn over; the lines their pixels, a few times as much each.
    long long covered = 0;
    for (const QLine& span : spans)
        covered += std::max(0, std::min(span.y2(), extent.bottom()) - std::max(span.y1(), extent.top()) + 1);
    if (covered * 4 < static_cast<long long>(extent.width()) * extent.height()) {
        painter.drawLines(QVector<QLine>(spans.begin(), spans.end()));
        return;
    }
    // Room kept from one drawing to the next: a new image of a panel's size
    // each time costs the memory's pages anew.
    thread_local QImage room;
    if (room.width() < extent.width() || room.height() < extent.height())
        room = QImage(std::max(room.width(), extent.width()), std::max(room.height(), extent.height()),
                      QImage::Format_ARGB32_Premultiplied);
    QImage image(room.bits(), extent.width(), extent.height(), room.bytesPerLine(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < extent.height(); ++y)
        std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(y)), extent.width(), QRgb{0});
    const QRgb color = qPremultiply(painter.pen().color().rgba());
    const auto stride = static_cast<std::ptrdiff_t>(image.bytesPerLine() / 4);
    auto* pixels = reinterpret_cast<QRgb*>(image.bits());
    for (const QLine& span : spans) {
        if (span.x1() < extent.left() || span.x1() > extent.right()) continue;
        const int from = std::max(span.y1(), extent.top()), to = std::min(span.y2(), extent.bottom());
        if (from > to) continue;
        QRgb* pixel = pixels + static_cast<std::ptrdiff_t>(from - extent.top()) * stride + (span.x1() - extent.left());
        for (int y = from; y <= to; ++y, pixel += stride) *pixel = color;
    }
    painter.drawImage(extent.topLeft(), image);
}

// Draws `lines` with the vertical ones joined where they overlap or touch in
// one pixel column, for a one-pixel pen with square ends (which covers both
// end pixels of a line) of one opaque colour: the same pixels, each written
// once (see draw_spans). A reduced curve goes up and down a
// column many times over, between pieces cut by gaps, and its strokes cover
// the column's pixels again and again.
void draw_with_columns_joined(QCPPainter& painter, const QVector<QLine>& lines) {
    QVector<QLine> others;
    std::vector<QLine> spans;  // top to bottom
    std::vector<QPoint> dots;  // lines of no length, drawn as they were unless a span covers them
    for (const QLine& line : lines) {
        if (line.x1() != line.x2())
            others.push_back(line);
        else if (line.y1() == line.y2())
            dots.push_back(line.p1());
        else
            spans.emplace_back(line.x1(), std::min(line.y1(), line.y2()), line.x1(), std::max(line.y1(), line.y2()));
    }
    const auto before = [](const QLine& a, const QLine& b) { return a.x1() != b.x1() ? a.x1() < b.x1() : a.y1() < b.y1(); };
    std::sort(spans.begin(), spans.end(), before);
    std::size_t joined = 0;
    for (const QLine& span : spans) {
        QLine* last = joined > 0 ? &spans[joined - 1] : nullptr;
        if (last && last->x1() == span.x1() && span.y1() <= last->y2() + 1)
            last->setP2(QPoint(span.x1(), std::max(last->y2(), span.y2())));
        else
            spans[joined++] = span;
    }
    spans.resize(joined);
    for (const QPoint& dot : dots) {
        // The last span starting at or above the dot in its column.
        const auto at = std::upper_bound(spans.begin(), spans.end(), QLine(dot, dot), before);
        const bool covered = at != spans.begin() && at[-1].x1() == dot.x() && at[-1].y2() >= dot.y();
        if (!covered) others.push_back(QLine(dot, dot));
    }
    painter.drawLines(others);
    draw_spans(painter, spans);
}

bool is_gap(const QPointF& point) { return std::isnan(point.x()) || std::isnan(point.y()); }

// Dots of the pen's colour at points[i] for each i of `lone`, whose centres lie in `clip`.
void draw_dots(QCPPainter& painter, const QVector<QPointF>& points, const std::vector<qsizetype>& lone,
               const QRect& clip) {
    const QPen line_pen = painter.pen();
    if (lone.empty() || line_pen.style() == Qt::NoPen || line_pen.color().alpha() == 0) return;
    // Centres inside the clip only: the points a curve hands over beyond it
    // differ between its full and its reduced form, and no dot of theirs shows.
    const QRectF inside = QRectF(clip).adjusted(-0.5, -0.5, 0.5, 0.5);
    // At whole pixels without antialiasing, as the lines are, and on screen
    // as a square of whole pixels: a wide pen's round point costs the
    // raster engine a stroke of its own each.
    const bool squares = !painter.antialiasing() && !painter.modes().testFlag(QCPPainter::pmVectorized);
    const int side = static_cast<int>(look::lone_point_px);
    QPolygonF dots;
    for (const qsizetype i : lone) {
        if (!inside.contains(points[i])) continue;
        if (squares) {
            const QPoint at = points[i].toPoint();
            painter.fillRect(QRect(at.x() - side / 2, at.y() - side / 2, side, side), line_pen.color());
        } else {
            dots.push_back(painter.antialiasing() ? points[i] : QPointF(points[i].toPoint()));
        }
    }
    if (dots.isEmpty()) return;
    painter.setPen(QPen(line_pen.color(), look::lone_point_px, Qt::SolidLine, Qt::RoundCap));
    painter.drawPoints(dots);
    painter.setPen(line_pen);
}

// The segments between consecutive points, none touching a NaN (a gap);
// without antialiasing at whole pixels, as the library rounds each one. Then
// the dots of the points that join none (see draw_lone_points), found in the same pass.
void draw_segments(QCPPainter& painter, const QVector<QPointF>& points, const QRect& clip) {
    // A one-pixel pen on screen is drawn cosmetic, as the library does: the same
    // look at a fraction of the cost.
    const bool one_pixel = qFuzzyCompare(painter.pen().widthF(), 1.0);
    if (one_pixel) {
        QPen pen = painter.pen();
        pen.setWidth(0);
        painter.setPen(pen);
    }
    QVector<QLineF> segments;
    segments.reserve(points.size());
    std::vector<qsizetype> lone;
    // Each point's gap looked at once, the one before and after it carried along.
    bool gap_before = true, gap_here = points.isEmpty() || is_gap(points[0]);
    for (qsizetype i = 0; i < points.size(); ++i) {
        const bool gap_after = i + 1 == points.size() || is_gap(points[i + 1]);
        if (!gap_here && !gap_after)
            segments.push_back(QLineF(points[i], points[i + 1]));
        else if (!gap_here && gap_before)
            lone.push_back(i);
        gap_before = gap_here;
        gap_here = gap_after;
    }
    if (painter.antialiasing()) {
        painter.drawLines(segments);
        draw_dots(painter, points, lone, clip);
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
    if (opaque && one_pixel && painter.pen().capStyle() == Qt::SquareCap)
        draw_with_columns_joined(painter, whole);
    else
        painter.drawLines(whole);
    draw_dots(painter, points, lone, clip);
}

}  // namespace

void draw_lone_points(QCPPainter& painter, const QVector<QPointF>& points, const QRect& clip) {
    std::vector<qsizetype> lone;
    bool gap_before = true, gap_here = points.isEmpty() || is_gap(points[0]);
    for (qsizetype i = 0; i < points.size(); ++i) {
        const bool gap_after = i + 1 == points.size() || is_gap(points[i + 1]);
        if (!gap_here && gap_before && gap_after) lone.push_back(i);
        gap_before = gap_here;
        gap_here = gap_after;
    }
    draw_dots(painter, points, lone, clip);
}

void SegmentGraph::drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const {
    if (!drawn_as_segments(*painter)) {
        QCPGraph::drawLinePlot(painter, lines);
        draw_lone_points(*painter, lines, clipRect());
        return;
    }
    applyDefaultAntialiasingHint(painter);
    draw_segments(*painter, lines, clipRect());
}

void SegmentCurve::drawCurveLine(QCPPainter* painter, const QVector<QPointF>& lines) const {
    if (!drawn_as_segments(*painter)) {
        QCPCurve::drawCurveLine(painter, lines);
        draw_lone_points(*painter, lines, clipRect());
        return;
    }
    applyDefaultAntialiasingHint(painter);
    draw_segments(*painter, lines, clipRect());
}

}  // namespace logview::chart
