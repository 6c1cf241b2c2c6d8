#include "fast_png.h"

#include <QFile>

#include <zlib.h>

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

// The rows deflated one after another, each behind its filter byte 2 ("up":
// the difference from the row above), so that no copy of the whole picture is made.
bool deflate_rows(const QImage& image, std::string& out) {
    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_SPEED) != Z_OK) return false;
    const std::size_t used = static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.depth() / 8);
    std::vector<Bytef> filtered(used + 1);
    filtered[0] = 2;
    std::vector<Bytef> room(std::max<std::size_t>(used, 1) * 2 + 64);
    bool ok = true;
    for (int y = 0; ok && y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        if (y == 0) {
            std::copy(row, row + used, filtered.begin() + 1);
        } else {
            const uchar* above = image.constScanLine(y - 1);
            for (std::size_t i = 0; i < used; ++i) filtered[i + 1] = static_cast<Bytef>(row[i] - above[i]);
        }
        const bool last = y + 1 == image.height();
        stream.next_in = filtered.data();
        stream.avail_in = static_cast<uInt>(filtered.size());
        int status = Z_OK;
        do {  // until deflate leaves room unused: it has taken the whole row
            stream.next_out = room.data();
            stream.avail_out = static_cast<uInt>(room.size());
            status = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            ok = status != Z_STREAM_ERROR;
            out.append(reinterpret_cast<const char*>(room.data()), room.size() - stream.avail_out);
        } while (ok && stream.avail_out == 0);
        if (last) ok = ok && status == Z_STREAM_END;
    }
    deflateEnd(&stream);
    return ok;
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
    if (!deflate_rows(pixels, data)) return false;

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
