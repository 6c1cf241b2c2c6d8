#pragma once

#include <QFont>
#include <QWidget>

namespace logview::chart {

// The widget's font at `points` points: what a chart's titles and labels are written in.
inline QFont font_of_size(const QWidget& widget, double points) {
    QFont font = widget.font();
    font.setPointSizeF(points);
    return font;
}

}  // namespace logview::chart
