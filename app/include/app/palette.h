#pragma once

#include <QString>

#include <vector>

namespace logview {

// One entry of the curve colour palette: the name the lists show, the #rrggbb value drawing uses.
struct PaletteEntry {
    QString name;
    QString hex;
};

using Palette = std::vector<PaletteEntry>;

// The eight colours of both drop-down lists, in list order.
Palette default_palette();

// The #rrggbb value of `name` in `palette`; "#000000" for a name the palette lacks.
QString color_hex(const Palette& palette, const QString& name);

}  // namespace logview
