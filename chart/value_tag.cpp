#include "value_tag.h"

namespace logview::chart {

namespace {

QColor with_opacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

}  // namespace

ValueTag::ValueTag(QCustomPlot* plot, QCPAxisRect* panel, double x, double value, const QString& text,
                   const QColor& color, look::Offset offset)
    : QCPItemText(plot), offset_(offset) {
    position->setAxes(panel->axis(QCPAxis::atBottom), panel->axis(QCPAxis::atLeft));
    position->setAxisRect(panel);
    position->setType(QCPItemPosition::ptPlotCoords);
    // Set after the type, because setType() converts existing coordinates to keep the pixel
    // position.
    position->setCoords(x, value);
    // The box may stand out over the panel's edge; visibility is decided by the anchor in draw().
    setClipToAxisRect(false);
    // Clipping is off, but draw() still reads this rect as the panel to test the anchor against.
    setClipAxisRect(panel);
    setSelectable(false);
    setText(text);
    setColor(color);
    QFont font = plot->font();
    font.setPointSizeF(look::value_tag_font_pt);
    setFont(font);
    setBrush(with_opacity(look::tag_box_fill, look::tag_box_opacity));
    setPen(QPen(with_opacity(look::tag_box_edge, look::tag_box_opacity), 1.0));
}

QRectF ValueTag::box_at(QPointF anchor, double text_width, double ascent, double descent, const QRectF& plot,
                        double px_per_pt) const {
    const double margin = box_margin_pt() * px_per_pt;
    QPointF baseline = anchor + QPointF(offset_.right_pt * px_per_pt, -offset_.up_pt * px_per_pt);
    QRectF box(baseline.x() - margin, baseline.y() - ascent - margin, text_width + 2 * margin,
               ascent + descent + 2 * margin);
    // Past the right edge: the text ends as far left of the anchor as it would start right of it.
    if (box.right() > plot.right()) box.moveRight(anchor.x() - offset_.right_pt * px_per_pt + margin);
    // Over the time axis's tick labels: up until the box ends inside the plot.
    if (box.bottom() > plot.bottom()) box.moveBottom(plot.bottom());
    return box;
}

double ValueTag::box_margin_pt() const noexcept { return look::tag_box_margin_share * look::value_tag_font_pt; }

void ValueTag::draw(QCPPainter* painter) {
    const QPointF anchor = position->pixelPosition();
    const QCPAxisRect* panel = clipAxisRect();
    if (!panel || !QRectF(panel->rect()).adjusted(-0.5, -0.5, 0.5, 0.5).contains(anchor)) return;

    const double px_per_pt = parentPlot()->logicalDpiY() / 72.0;
    const QFontMetricsF metrics(mainFont(), painter->device());
    const double margin = box_margin_pt() * px_per_pt;
    const QRectF box = box_at(anchor, metrics.horizontalAdvance(mText), metrics.ascent(), metrics.descent(),
                              QRectF(panel->rect()), px_per_pt);
    const QPointF baseline(box.left() + margin, box.top() + margin + metrics.ascent());

    painter->setFont(mainFont());
    painter->setPen(mainPen());
    painter->setBrush(mainBrush());
    painter->drawRoundedRect(box, margin, margin);
    painter->setPen(QPen(mainColor()));
    painter->drawText(baseline, mText);
}

}  // namespace logview::chart
