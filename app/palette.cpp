/*
 * Keeps the named colours in a fixed order and looks up their hex codes.
 */
#include "app/palette.h"

#include <algorithm>

namespace logview {

Palette default_palette() {
    return {
        {QStringLiteral("Красный"), QStringLiteral("#E91E63")},
        {QStringLiteral("Оранжевый"), QStringLiteral("#FF9800")},
        {QStringLiteral("Синий"), QStringLiteral("#1976D2")},
        {QStringLiteral("Чёрный"), QStringLiteral("#000000")},
        {QStringLiteral("Зелёный"), QStringLiteral("#4CAF50")},
        {QStringLiteral("Фиолетовый"), QStringLiteral("#9C27B0")},
        {QStringLiteral("Жёлтый"), QStringLiteral("#FFEB3B")},
        {QStringLiteral("Серый"), QStringLiteral("#9E9E9E")},
    };
}

// Names must match exactly, and the first match wins. An unknown name gives "#000000", the same
// value as "Чёрный", so the result does not tell the two cases apart.
QString color_hex(const Palette& palette, const QString& name) {
    const auto it = std::find_if(palette.begin(), palette.end(), [&](const PaletteEntry& e) { return e.name == name; });
    return it == palette.end() ? QStringLiteral("#000000") : it->hex;
}

}  // namespace logview
