#pragma once
// Finding the chart's items by the names it gives them.

#include <qcustomplot.h>

namespace logview::chart {

// The first item of `plot` whose object name is `name`, or null.
inline QCPAbstractItem* item_named(QCustomPlot& plot, const char* name) {
    for (int i = 0; i < plot.itemCount(); ++i)
        if (plot.item(i)->objectName() == QLatin1String(name)) return plot.item(i);
    return nullptr;
}

}  // namespace logview::chart
