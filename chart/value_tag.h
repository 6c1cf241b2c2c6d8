#pragma once

#include <qcustomplot.h>

#include "chart_look.h"

namespace logview::chart {

// A value written next to a data point: the left end of its baseline sits at
// an offset in points from the anchor (right and up positive), in a white
// rounded box. Near the panel's edges it stays readable: a box that would pass
// the right edge stands with the text's right end as far left of the anchor,
// one that would pass the bottom (the time axis's tick labels) moves up to end
// inside the panel. Drawn only while its anchor is inside the panel.
class ValueTag : public QCPItemText {
    Q_OBJECT
public:
    ValueTag(QCustomPlot* plot, QCPAxisRect* panel, double x, double value, const QString& text, const QColor& color,
             look::Offset offset);

    look::Offset offset() const noexcept { return offset_; }
    // Margin between text and box edge, in points.
    double box_margin_pt() const noexcept;
    // The box drawn for text of these pixel measures anchored at `anchor` (pixels)
    // in a panel whose rectangle is `plot`; its text starts one margin inside it.
    QRectF box_at(QPointF anchor, double text_width, double ascent, double descent, const QRectF& plot,
                  double px_per_pt) const;

protected:
    void draw(QCPPainter* painter) override;

private:
    look::Offset offset_;
};

}  // namespace logview::chart
