#include "fast_png.h"

#include <QFile>

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>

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

// The rows, each behind its filter byte 2 ("up": the difference from the row above).
std::string filtered_rows(const QImage& image) {
    const std::size_t used = static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.depth() / 8);
    std::string rows((used + 1) * static_cast<std::size_t>(image.height()), '\0');
    char* at = rows.data();
    const uchar* above = nullptr;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        *at++ = '\2';
        for (std::size_t i = 0; i < used; ++i)
            at[i] = static_cast<char>(above ? static_cast<uchar>(row[i] - above[i]) : row[i]);
        at += used;
        above = row;
    }
    return rows;
}

bool deflate_into(std::string& out, const std::string& rows) {
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    out.resize(size);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(rows.data()),
                  static_cast<uLong>(rows.size()), Z_BEST_SPEED) != Z_OK)
        return false;
    out.resize(size);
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
    if (!deflate_into(data, filtered_rows(pixels))) return false;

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
