#pragma once
// The window's look in one place: colours, fonts, sizes (pixels) and gaps.

#include <QFont>
#include <QStringList>

namespace logview::look {

inline constexpr char window_title[] = "📊 Tavrel Reader v1.5";
inline constexpr int window_width = 1400;
inline constexpr int window_height = 900;

inline constexpr char window_bg[] = "#f0f4f8";
inline constexpr char main_area_bg[] = "#dce3eb";
inline constexpr char pane_bg[] = "#ffffff";
inline constexpr char stats_text_color[] = "#2d3748";
inline constexpr char smoothing_box_bg[] = "#f8f9fa";
inline constexpr char link_color[] = "#1976D2";
inline constexpr char load_button_style[] =
    "QPushButton { background-color: #4CAF50; color: white; border: none; padding: 5px 10px; }"
    "QPushButton:pressed { background-color: #43A047; }";

inline constexpr int stats_pane_width = 320;
inline constexpr int sash_width = 6;
inline constexpr int list_width_chars = 12;
inline constexpr int stats_text_margin = 10;

// Outer spacing of a widget towards its neighbours and its container; the
// gaps of two neighbours add up.
struct Gaps {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

inline QFont arial(int points, bool bold = false) {
    QFont font(QStringLiteral("Arial"), points, bold ? QFont::Bold : QFont::Normal);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// The statistics' columns must line up: fall back to another monospace face
// where Consolas is not installed.
inline QFont consolas(int points) {
    QFont font(QStringLiteral("Consolas"), points);
    font.setFamilies({QStringLiteral("Consolas"), QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

}  // namespace logview::look
