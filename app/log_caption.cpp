/*
 * Builds the caption from the file's name, its scaled size, the grouped row count and the noun
 * form that fits the count.
 */
#include "log_caption.h"

#include "log/util/russian_plural.h"

#include <array>
#include <string>

namespace logview {
namespace {

QString file_size_text(std::uint64_t bytes) {
    if (bytes < 1000) return QStringLiteral("%1 Б").arg(bytes);
    constexpr std::array<const char*, 3> units{"КБ", "МБ", "ГБ"};
    double value = static_cast<double>(bytes) / 1000.0;
    // ГБ is the last unit, so larger sizes stay in it: 1234.6 ГБ.
    std::size_t unit = 0;
    // Rounded as shown: 999.96 КБ reads 1.0 МБ, not 1000.0 КБ.
    while (unit + 1 < units.size() && value >= 999.95) value /= 1000.0, ++unit;
    return QStringLiteral("%1 %2").arg(value, 0, 'f', 1).arg(QString::fromUtf8(units[unit]));
}

// 10000000 as "10 000 000", the groups kept together by no-break spaces.
QString grouped(std::size_t count) {
    const std::string digits = std::to_string(count);
    QString out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A space goes in where the digits left are a multiple of three: before indexes 2 and 5 of
        // 10000000.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += QChar(0x00A0);
        out += QLatin1Char(digits[i]);
    }
    return out;
}

}  // namespace

QString log_caption(const QString& file_name, std::uint64_t bytes, std::size_t rows) {
    // One arg call fills all four places at once, so a "%1" in a file name stays as it is.
    return QStringLiteral("%1 — %2, %3 %4")
        .arg(file_name, file_size_text(bytes), grouped(rows),
             QString::fromUtf8(std::string(plural_form(rows, rows_noun)).c_str()));
}

}  // namespace logview
