#include "fast_png.h"

#include <QFile>

#include "log/util/shared_tasks.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace logview {
namespace {

void put_u32(std::string& out, std::uint32_t value) {
    for (const int shift : {24, 16, 8, 0}) out.push_back(static_cast<char>((value >> shift) & 0xFFu));
}

// A chunk: its length, its type and data, and their CRC.
void put_chunk(std::string& out, std::string_view type, std::string_view data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.append(type);
    out.append(data);
    const auto* bytes = reinterpret_cast<const Bytef*>(out.data() + start);
    put_u32(out, static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), bytes, static_cast<uInt>(out.size() - start))));
}

// Rows [first, end) deflated as one piece of a deflate stream, each behind
// its filter byte 2 ("up": the difference from the row above), with the
// Adler-32 of what was deflated; the last piece ends the stream, the others
// end on a byte (a sync flush), so that the pieces joined are one stream.
struct Piece {
    std::string deflated;
    uLong adler = 0;
    z_off_t length = 0;  // of what was deflated
    bool ok = false;
};

Piece deflate_rows(const QImage& image, int first, int end) {
    Piece piece;
    piece.adler = adler32(0, nullptr, 0);
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return piece;
    const std::size_t used = static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.depth() / 8);
    std::vector<Bytef> filtered(used + 1);
    filtered[0] = 2;
    std::vector<Bytef> room(used * 2 + 64);
    const bool ends_stream = end == image.height();
    bool ok = true;
    for (int y = first; ok && y < end; ++y) {
        const uchar* row = image.constScanLine(y);
        if (y == 0) {
            std::copy(row, row + used, filtered.begin() + 1);
        } else {
            const uchar* above = image.constScanLine(y - 1);
            for (std::size_t i = 0; i < used; ++i) filtered[i + 1] = static_cast<Bytef>(row[i] - above[i]);
        }
        piece.adler = adler32(piece.adler, filtered.data(), static_cast<uInt>(filtered.size()));
        piece.length += static_cast<z_off_t>(filtered.size());
        const int flush = y + 1 < end ? Z_NO_FLUSH : ends_stream ? Z_FINISH : Z_SYNC_FLUSH;
        stream.next_in = filtered.data();
        stream.avail_in = static_cast<uInt>(filtered.size());
        int status = Z_OK;
        do {  // until deflate leaves room unused: it has taken the whole row
            stream.next_out = room.data();
            stream.avail_out = static_cast<uInt>(room.size());
            status = deflate(&stream, flush);
            ok = status != Z_STREAM_ERROR;
            piece.deflated.append(reinterpret_cast<const char*>(room.data()), room.size() - stream.avail_out);
        } while (ok && stream.avail_out == 0);
        if (flush == Z_FINISH) ok = ok && status == Z_STREAM_END;
    }
    deflateEnd(&stream);
    piece.ok = ok;
    return piece;
}

// The zlib stream of the filtered rows, deflated in bands of rows on every core.
bool deflate_image(const QImage& image, std::string& out) {
    const auto bands = static_cast<int>(std::clamp<std::size_t>(task_threads(), 1, 8));
    const int rows = image.height();
    std::vector<Piece> pieces(static_cast<std::size_t>(std::min(bands, rows)));
    const auto count = static_cast<int>(pieces.size());
    share_tasks(true, pieces.size(), [&](std::size_t k) {
        const int band = static_cast<int>(k);
        pieces[k] = deflate_rows(image, rows * band / count, rows * (band + 1) / count);
    });
    out = "\x78\x01";  // deflate with a 32 KB window, the fastest level
    uLong adler = adler32(0, nullptr, 0);
    for (const Piece& piece : pieces) {
        if (!piece.ok) return false;
        out += piece.deflated;
        adler = adler32_combine(adler, piece.adler, piece.length);
    }
    put_u32(out, static_cast<std::uint32_t>(adler));
    return true;
}

}  // namespace

bool write_png_fast(const QImage& image, const QString& path) {
    if (image.isNull()) return false;
    const QImage pixels =
        image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    std::string header;
    put_u32(header, static_cast<std::uint32_t>(pixels.width()));
    put_u32(header, static_cast<std::uint32_t>(pixels.height()));
    const char colour_type = image.hasAlphaChannel() ? '\6' : '\2';  // RGBA or RGB, 8 bits a sample
    header.append({'\10', colour_type, '\0', '\0', '\0'});
    std::string data;
    if (!deflate_image(pixels, data)) return false;

    std::string file("\x89PNG\r\n\x1a\n", 8);
    put_chunk(file, "IHDR", header);
    put_chunk(file, "IDAT", data);
    put_chunk(file, "IEND", {});
    QFile out(path);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           out.write(file.data(), static_cast<qint64>(file.size())) == static_cast<qint64>(file.size()) &&
           out.flush();
}

}  // namespace logview
