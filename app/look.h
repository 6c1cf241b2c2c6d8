#pragma once
// The window's look in one place: colours, fonts, sizes (pixels) and gaps.

#include <QFont>
#include <QMargins>
#include <QStringList>

namespace logview::look {

inline constexpr char window_title[] = "📊 Tavrel Reader v1.5";
inline constexpr int window_width = 1400;
inline constexpr int window_height = 900;

inline constexpr char window_bg[] = "#f0f4f8";
inline constexpr char main_area_bg[] = "#dce3eb";
inline constexpr char pane_bg[] = "#ffffff";
inline constexpr char stats_text_color[] = "#2d3748";
inline constexpr char gap_warning_color[] = "#9c4221";  // the gap label under the summary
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

inline constexpr Gaps header_row_gaps{10, 10, 5, 5};
inline constexpr Gaps control_row_gaps{10, 10, 10, 10};
inline constexpr Gaps main_area_gaps{10, 10, 5, 5};
inline constexpr Gaps load_button_gaps{0, 15};
inline constexpr Gaps current_caption_gaps{5, 5};
inline constexpr Gaps temperature_caption_gaps{15, 15};
inline constexpr Gaps color_list_gaps{2, 2};
inline constexpr Gaps progress_bar_gaps{10, 10};
inline constexpr Gaps smoothing_box_gaps{10, 10, 10, 5};
inline constexpr Gaps smoothing_caption_gaps{5, 5, 3, 3};
inline constexpr Gaps smoothing_choice_gaps{10, 10};
inline constexpr Gaps canvas_container_gaps{5, 5, 5, 5};
// The visible range's line under the chart's toolbar: left, top, right, bottom.
inline const QMargins range_line_margins{8, 2, 8, 4};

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
