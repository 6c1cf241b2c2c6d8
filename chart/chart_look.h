#pragma once
// The chart's look in one place: texts, colours, fonts (points), line widths
// and offsets (points), tick policy.

#include <QColor>
#include <QString>

#include <array>
#include <cstddef>

namespace logview::chart::look {

// Figure
inline constexpr double figure_width_in = 12.0;
inline constexpr double figure_height_in = 8.0;
inline const QColor figure_background{"#ffffff"};
inline constexpr double axis_margin = 0.05;  // share of the data span left free at both ends of an axis
// Values beyond this are drawn at it: the plotting library refuses axis ranges past 1e250.
inline constexpr double value_limit = 1e249;

// Texts
inline const QString current_title = QStringLiteral("📈 Ток во времени");
inline const QString temperature_title = QStringLiteral("🌡 Температура во времени");
inline const QString current_series_name = QStringLiteral("Ток (A)");  // Latin A
inline const QString temperature_series_name = QStringLiteral("Температура (°C)");
inline const QString current_axis_label = QStringLiteral("Ток (\u0410)");  // Cyrillic А
inline const QString temperature_axis_label = QStringLiteral("Темп. (°C)");
inline const QString time_axis_label = QStringLiteral("Время (час:мин:сек)");
inline const QString elapsed_axis_label = QStringLiteral("Время от начала");  // with a time axis
inline const QString start_format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
inline const QString time_axis_tool = QStringLiteral("Ось: время");
inline const QString gap_reading = QStringLiteral("разрыв");
inline const QString no_temperature_text = QStringLiteral("Нет данных температуры");
inline const QString charge_title = QStringLiteral("Заряд во времени");
inline const QString charge_series_name = QStringLiteral("Заряд (\u0410·ч)");
inline const QString charge_axis_label = QStringLiteral("Заряд (\u0410·ч)");  // Cyrillic А

// The charge curve's colour: none of the palette's lists chooses it.
inline const QColor charge_color{"#6a1b9a"};

// Fonts, in points
inline constexpr double title_font_pt = 12;
inline constexpr double axis_label_font_pt = 10;
inline constexpr double tick_label_font_pt = 10;
inline constexpr double dense_tick_label_font_pt = 8;
inline constexpr int dense_tick_label_count = 15;  // more labels than this take the dense font
inline constexpr double value_tag_font_pt = 9;
inline constexpr double placeholder_font_pt = 12;
inline const QColor placeholder_color{"#a0aec0"};

// Lines, widths in points
inline constexpr double curve_width_pt = 0.6;
inline constexpr double lone_point_px = 3;  // a value joined to none beside it is drawn as a dot this wide
inline constexpr double reference_line_width_pt = 1.0;
inline constexpr double zero_line_opacity = 0.5;
inline constexpr double marker_line_opacity = 0.7;
inline const QColor grid_color{"#b0b0b0"};
inline constexpr double grid_width_pt = 0.8;
inline constexpr double major_grid_opacity = 0.5;
inline constexpr double minor_grid_opacity = 0.3;

// Value tags: baseline-left offsets from the anchor in points, right and up positive
struct Offset {
    double right_pt;
    double up_pt;
};
inline constexpr Offset max_tag_offset{5, 5};
inline constexpr Offset min_tag_offset{5, -15};
inline constexpr double tag_box_margin_share = 0.2;  // of the tag's font size
inline constexpr double tag_box_opacity = 0.8;
inline const QColor tag_box_fill{"#ffffff"};
inline const QColor tag_box_edge{"#000000"};

// Time axis ticks
inline constexpr int max_major_intervals = 12;
inline constexpr std::array<double, 5> major_step_mantissas{1, 2, 2.5, 5, 10};
inline constexpr int minor_ticks_per_interval = 1;
// Steps of a time axis, in seconds; beyond the last, whole days at 1, 2 and 5 times a power of ten.
// From a view this long (48 h) the time axis's labels count days, "2 д 03:00".
inline constexpr double days_label_from_s = 48 * 3600;
inline constexpr std::array<double, 21> duration_steps_s{0.1, 0.2, 0.5, 1,    2,    5,     10,    15,    30,    60,   120,
                                                         300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
// Gaps of a time axis: a light veil across the panels, #78909c at 16 % over
// the white figure, drawn opaque: it lies under the grid and the curves, and a
// translucent fill of a panel-high rectangle sends the painter to its threads
// (the time axis switched on a short log in 31 ms instead of 8).
inline const QColor gap_shade{234, 238, 239};
inline constexpr double tick_label_rotation_deg = -45;  // counter-clockwise: text rises to the right
// Tick labels up to this many bytes are cached as pictures; a longer one turns the cache off.
inline constexpr std::size_t cached_tick_label_bytes = 64;
// Time labels are tick text whole up to this many bytes, far more than any axis shows; only a
// damaged log's label (a whole file read as one cell) is longer, and is cut there, ending in "…".
inline constexpr std::size_t max_tick_label_bytes = 4096;

// Data cursor: a thin line across both panels
inline const QColor cursor_color{90, 90, 90, 160};
inline constexpr double cursor_width_px = 1.0;

// Markers A and B: a line across every panel, its letter at the top
inline const QColor stretch_marker_color{"#c62828"};
inline constexpr double stretch_marker_width_px = 1.5;
inline constexpr double stretch_marker_grab_px = 5;  // a press this near a marker's line drags it
inline constexpr double stretch_drag_px = 4;         // a press that moves this far is a drag, not a click
inline constexpr double stretch_label_font_pt = 10;

// Toolbar and saved files
inline const QColor tool_icon_color{"#37474f"};
inline const QColor zoom_rect_edge{"#263238"};
inline constexpr double zoom_rect_edge_px = 1.5;
inline const QColor zoom_rect_fill{25, 118, 210, 45};  // a light blue veil
inline constexpr double png_scale = 2.0;
// A saved picture's first line, above the panels: the log's name and the smoothing.
inline constexpr double saved_caption_font_pt = 11;
inline const QColor saved_caption_color{"#2d3748"};

// Capacity fade: charge out and efficiency against the cycle number
inline const QString fade_title = QStringLiteral("Ёмкость по циклам");
inline const QString fade_cycle_axis_label = QStringLiteral("Цикл");
inline const QString fade_charge_label = QStringLiteral("Отдано (\u0410·ч)");  // Cyrillic А
inline const QString fade_efficiency_label = QStringLiteral("КПД (%)");
inline const QString fade_no_cycles_text = QStringLiteral("Нет циклов");
inline const QColor fade_charge_color{"#1565c0"};
inline const QColor fade_efficiency_color{"#2e7d32"};
inline constexpr double fade_point_size_px = 7;
inline constexpr double fade_pick_px = 8;  // a click this near a point picks its cycle

}  // namespace logview::chart::look
