// The quick PNG writer of window pictures: read back, the same pixels.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdint>

#include "fast_png.h"

namespace logview {
namespace {

struct PictureCase {
    // Becomes the end of the test's name, so only letters, digits and underscores will do.
    const char* name;
    QImage::Format format;
    QSize size;
    bool noise = false;  // pixels that do not deflate: output outgrows the writer's room many times
};

class FastPngTest : public ::testing::TestWithParam<PictureCase> {};

// Paints a picture, writes it with the quick writer and reads it back through Qt's own PNG reader,
// so writer and reader share no code that could hide a mistake.
TEST_P(FastPngTest, ReadsBackAsTheSamePixels) {
    const PictureCase& picture = GetParam();
    QImage image(picture.size, picture.format);
    image.fill(QColor(250, 250, 250));
    {
        // The inner block ends the painter before the pixels are changed or written; an image
        // should not be touched while it is being painted on.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(25, 118, 210), 2));
        painter.drawLine(0, picture.size.height() - 1, picture.size.width() - 1, 0);  // rows unlike the one above
        painter.fillRect(QRect(2, 1, 3, 2), QColor(255, 152, 0, 128));  // half transparent where there is alpha
        painter.drawText(QPoint(1, picture.size.height() / 2), QStringLiteral("Ток"));
    }
    std::uint32_t state = 12345;
    if (picture.noise)
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // A fixed start and wrapping 32-bit arithmetic give the same noise on every run.
                // The shift leaves 24 bits of colour, and the top byte makes each pixel opaque.
                state = state * 1664525u + 1013904223u;
                image.setPixel(x, y, 0xFF000000u | (state >> 8));
            }
    const QTemporaryDir folder;  // its own: suites of two checkouts may run at once
    const QString path = folder.filePath(QStringLiteral("picture.png"));
    ASSERT_TRUE(write_png_fast(image, path));
    const QImage read(path);
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.size(), image.size());
    EXPECT_EQ(read.hasAlphaChannel(), image.hasAlphaChannel());
    // The reader may choose another pixel layout than the one written, RGB888 for instance, so
    // both sides are brought to one format before comparing.
    EXPECT_EQ(read.convertToFormat(QImage::Format_ARGB32), image.convertToFormat(QImage::Format_ARGB32));
}

INSTANTIATE_TEST_SUITE_P(Pictures, FastPngTest,
                         ::testing::Values(PictureCase{"opaque", QImage::Format_RGB32, {140, 90}},
                                           PictureCase{"with_alpha", QImage::Format_ARGB32, {64, 48}},
                                           PictureCase{"odd_width", QImage::Format_RGB888, {33, 7}},
                                           PictureCase{"one_pixel", QImage::Format_RGB32, {1, 1}},
                                           PictureCase{"noise", QImage::Format_RGB32, {300, 200}, true}),
                         [](const auto& tested) { return std::string(tested.param.name); });

// Both refusals are reported by the return value: a folder that does not exist, and a null image
// that has no pixels.
TEST(FastPngTest, RefusesWhatItCannotWrite) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QTemporaryDir folder;
    EXPECT_FALSE(write_png_fast(image, folder.filePath(QStringLiteral("no_such_folder/picture.png"))));
    EXPECT_FALSE(write_png_fast(QImage(), folder.filePath(QStringLiteral("null.png"))));
}

}  // namespace
}  // namespace logview
