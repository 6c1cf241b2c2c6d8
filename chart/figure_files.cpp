/*
 * Writes a plot to a file in the format its path's suffix names. PDF and SVG repeat the plot's
 * drawing through a painter, while any other suffix leads to a pixel image.
 */
#include "figure_files.h"

#include "chart_look.h"
#include "pdf_export.h"

#include <qcustomplot.h>

#include <QFileInfo>
#include <QSvgGenerator>

namespace logview::chart {

bool save_plot_figure(QCustomPlot& plot, const QString& path, const QString& title) {
    // Case does not matter and only the last suffix counts: "a.PDF" is a PDF, "a.svg.png" a PNG.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("pdf")) {
        const QSize pixels = plot.size();
        const QSizeF inches(pixels.width() / plot.logicalDpiX(), pixels.height() / plot.logicalDpiY());
        return write_pdf(path, title, inches, pixels,
                         [&](QCPPainter& painter) { plot.toPainter(&painter, pixels.width(), pixels.height()); });
    }
    if (suffix == QLatin1String("svg")) {
        QSvgGenerator generator;
        generator.setFileName(path);
        generator.setSize(plot.size());
        generator.setViewBox(plot.rect());
        generator.setResolution(plot.logicalDpiX());
        generator.setTitle(title);
        QCPPainter painter;
        if (!painter.begin(&generator)) return false;  // the file could not be opened
        plot.toPainter(&painter, plot.width(), plot.height());
        return painter.end();
    }
    // Zero width and height stand for the plot's own size, which the scale then multiplies.
    return plot.savePng(path, 0, 0, look::png_scale);
}

}  // namespace logview::chart
