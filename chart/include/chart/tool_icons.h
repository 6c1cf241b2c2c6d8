#pragma once

#include <QIcon>

namespace logview::chart {

// The pictograms of the chart toolbar's tools that the platform's styles do
// not offer (or offer looking like something else), drawn from SVG of our own
// in the toolbar's icon colour.
enum class ToolIcon {
    whole_view,  // Home: the whole log in view, a curve inside four outward corners
    phases,      // the phases window: a table of rows
    follow,      // following a growing log: a page with an arrow down to its end
    compare,     // comparing logs: two curves, one above the other
    columns,     // panels of more columns: three stacked panels, each with a curve
};

QIcon tool_icon(ToolIcon icon);

}  // namespace logview::chart
