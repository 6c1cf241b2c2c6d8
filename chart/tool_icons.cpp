/*
 * Draws the chart's tool button icons from SVG text held in the code. tool_icon picks the drawing,
 * and icon_of puts the shared icon colour into it and renders it at several sizes into one QIcon.
 * Nothing is cached, so each call renders again, and because it paints on QPixmap the
 * QGuiApplication must exist first.
 */
#include "chart/tool_icons.h"

#include "chart_look.h"

#include <QByteArray>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace logview::chart {
namespace {

// A 32 × 32 drawing in strokes of `%1`, the icon colour.
constexpr const char* whole_view_svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32" fill="none"
 stroke="%1" stroke-width="2.5" stroke-linecap="round" stroke-linejoin="round">
 <path d="M3 10V3h7M22 3h7v7M29 22v7h-7M10 29H3v-7"/>
 <path d="M8 20l5-7 4 5 3-4 4 6"/></svg>)";

constexpr const char* phases_svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32" fill="none"
 stroke="%1" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round">
 <rect x="4" y="5" width="24" height="22" rx="2"/>
 <path d="M4 11h24M4 17h24M4 22h24M12 5v22"/></svg>)";

constexpr const char* follow_svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32" fill="none"
 stroke="%1" stroke-width="2.5" stroke-linecap="round" stroke-linejoin="round">
 <path d="M6 4h14l6 6v18H6z"/>
 <path d="M16 10v12M11 17l5 5 5-5"/></svg>)";

// The lower curve is dashed, as both are stroked in the same colour.
constexpr const char* compare_svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32" fill="none"
 stroke="%1" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round">
 <path d="M4 28h24"/>
 <path d="M4 20c5-10 9-12 13-9s7 1 11-7"/>
 <path d="M4 25c5-7 9-8 13-6s7 0 11-5" stroke-dasharray="3 3"/></svg>)";

constexpr const char* columns_svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32" fill="none"
 stroke="%1" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round">
 <rect x="4" y="3" width="24" height="8" rx="1"/><rect x="4" y="13" width="24" height="7" rx="1"/>
 <rect x="4" y="22" width="24" height="7" rx="1"/>
 <path d="M7 9l4-3 4 2 4-3 6 3M7 17l5-1 4 1 5-2 4 1M7 26l4-1 5 1 4-2 5 2"/></svg>)";

QIcon icon_of(const char* svg) {
    // arg() replaces the %1 place marker, so a drawing must not contain another % followed by a
    // digit.
    const QByteArray text = QString::fromLatin1(svg).arg(look::tool_icon_color.name()).toLatin1();
    QSvgRenderer renderer(text);
    QIcon icon;
    // Each size is rendered from the vector drawing rather than scaled from another pixmap; at 16
    // pixels the 32-unit view box is halved, so a 2.5 stroke becomes 1.25 pixels wide.
    for (const int side : {16, 24, 32, 48, 64}) {
        QPixmap pixmap(side, side);
        // A new QPixmap has undefined content, and the drawings leave their background unpainted.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        // Painting has to finish before the pixmap is handed to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

QIcon tool_icon(ToolIcon icon) {
    switch (icon) {
    case ToolIcon::whole_view: return icon_of(whole_view_svg);
    case ToolIcon::phases: return icon_of(phases_svg);
    case ToolIcon::follow: return icon_of(follow_svg);
    case ToolIcon::compare: return icon_of(compare_svg);
    case ToolIcon::columns: return icon_of(columns_svg);
    }
    // Reached only by a value without a case above; the caller then gets a null icon.
    return {};
}

}  // namespace logview::chart
