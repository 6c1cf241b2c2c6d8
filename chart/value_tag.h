#pragma once

#include <qcustomplot.h>

#include "chart_look.h"

namespace logview::chart {

// A value written next to a data point: the left end of its baseline sits at
// an offset in points from the anchor (right and up positive), in a white
// rounded box. Drawn only while its anchor is inside the panel.
class ValueTag : public QCPItemText {
    Q_OBJECT
public:
    ValueTag(QCustomPlot* plot, QCPAxisRect* panel, double x, double value, const QString& text, const QColor& color,
             look::Offset offset);

    look::Offset offset() const noexcept { return offset_; }
    // Margin between text and box edge, in points.
    double box_margin_pt() const noexcept;

protected:
    void draw(QCPPainter* painter) override;

private:
    look::Offset offset_;
};

}  // namespace logview::chart
