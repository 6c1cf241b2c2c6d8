#pragma once

#include <QImage>
#include <QString>

namespace logview {

// Writes `image` as a PNG file at `path`, quickly: each row filtered by the
// row above (a window's picture repeats down its rows) and deflated at zlib's
// fastest level. The toolkit's writer tries every filter on every row and
// took 50 ms for a 1400 x 900 window. Opaque images are written as RGB, others
// as RGBA. False when the file cannot be written.
bool write_png_fast(const QImage& image, const QString& path);

}  // namespace logview
