// Saving a PDF leaves the window's text as it was, and the page has the figure's size.
#include "pdf_export.h"

#include <gtest/gtest.h>

#include <qcustomplot.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>

namespace logview::chart {
namespace {

TEST(PdfExportTest, EmojiOnScreenLookTheSameAfterAPdfWithEmoji) {
    QLabel label(QStringLiteral("📁 Выбрать CSV файл  📈 Ток  🌡 Темп.  📊 🔍"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(11);
    label.setFont(font);
    label.show();
    QApplication::processEvents();
    // Events are processed first so the label has been shown and painted; this picture is what the
    // grab after the export must match pixel for pixel.
    const QImage before = label.grab().toImage();

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("figure.pdf"));
    // The painter gets the label's own text and font, so the PDF uses the same emoji as the
    // screen. 1152 over 12 inches and 768 over 8 both make 96 pixels an inch.
    ASSERT_TRUE(write_pdf(path, QStringLiteral("log.csv"), {12, 8}, {1152, 768}, [&](QCPPainter& painter) {
        painter.setFont(font);
        painter.drawText(QPointF(100, 100), label.text());
    }));

    label.update();
    QApplication::processEvents();
    EXPECT_EQ(label.grab().toImage(), before);

    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // A point is 1/72 inch: 12 * 72 = 864 and 8 * 72 = 576. The match is on text, number format
    // included.
    EXPECT_TRUE(bytes.contains("/MediaBox [0 0 864.000000 576.000000]")) << "a 12 x 8 inch page, in points";
}

TEST(PdfExportTest, UnwritablePathIsReported) {
    EXPECT_FALSE(write_pdf(QStringLiteral("/no/such/folder/figure.pdf"), {}, {12, 8}, {1152, 768},
                           [](QCPPainter&) {}));
}

}  // namespace
}  // namespace logview::chart
