#pragma once

#include <QSize>
#include <QSizeF>
#include <QString>

#include <functional>

class QCPPainter;

namespace logview::chart {

// Writes a one-page PDF of `page_inches` whose content `paint` draws on a
// painter set up for vector output, `pixels` logical pixels spread over the
// page. False when the file cannot be written.
//
// The PDF engine lays out text with font engines it then leaves changed: the
// colour emoji in the titles came back blank or overlapping on screen for
// the rest of the session. Qt keeps one font cache per thread, so the writing
// runs on a thread of its own and its fonts go with it; the caller waits.
bool write_pdf(const QString& path, const QString& title, QSizeF page_inches, QSize pixels,
               const std::function<void(QCPPainter&)>& paint);

}  // namespace logview::chart
