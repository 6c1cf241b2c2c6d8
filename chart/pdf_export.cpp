/*
 * Renders a caller's drawing into a one-page PDF on a temporary thread while the calling thread
 * blocks until it is done.
 */
#include "pdf_export.h"

#include <qcustomplot.h>

#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QThread>

#include <memory>

namespace logview::chart {

bool write_pdf(const QString& path, const QString& title, QSizeF page_inches, QSize pixels,
               const std::function<void(QCPPainter&)>& paint) {
    bool written = false;
    const std::unique_ptr<QThread> writer_thread(QThread::create([&] {
        QPdfWriter writer(path);
        writer.setTitle(title);
        writer.setPageLayout(QPageLayout(QPageSize(page_inches, QPageSize::Inch), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0)));
        // Resolution such that the figure's pixels span the page's width exactly.
        writer.setResolution(static_cast<int>(pixels.width() / page_inches.width() + 0.5));
        QCPPainter painter;
        if (!painter.begin(&writer)) return;  // the file could not be opened
        painter.setMode(QCPPainter::pmVectorized);
        painter.setMode(QCPPainter::pmNoCaching);
        painter.setWindow(0, 0, pixels.width(), pixels.height());
        paint(painter);
        written = painter.end();
    }));
    writer_thread->start();
    // Waiting makes it valid to read `written`, to capture by reference and to destroy the thread
    // object.
    writer_thread->wait();
    return written;
}

}  // namespace logview::chart
