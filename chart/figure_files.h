#pragma once

#include <QString>

class QCustomPlot;

namespace logview::chart {

// `plot` as drawn on screen, written as PNG (at look::png_scale), PDF (a page
// of its size) or SVG by the path's suffix, PNG when it has none of them;
// `title` goes into the file's metadata. False when the file cannot be written.
bool save_plot_figure(QCustomPlot& plot, const QString& path, const QString& title);

}  // namespace logview::chart
