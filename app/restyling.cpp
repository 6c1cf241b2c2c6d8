// Restyling: new colours or another smoothing redraw the chart on screen from
// the remembered log, without reading the file again or touching the summary.
#include "app/app.h"

namespace logview {

void App::on_color_change() {
    if (_last_df) apply_ma_filter();
}

void App::apply_ma_filter() {
    if (!_last_df) return;
    try {
        std::vector<double> series = current_series(*_last_df);
        if (var_ma_type != SmoothingMode::Off) series = smooth_current(series, window_size(var_ma_type));
        _redraw_with_ma(*_last_df, series);
    } catch (...) {
        // A failed restyle only ends this handler: nothing to tell the user, the window goes on.
    }
}

void App::_redraw_with_ma(const LogTable& table, std::span<const double> plot_current) {
    if (canvas_widget == nullptr) return;
    hooks_.redraw_chart(*canvas_widget, table, plot_current, selected_colors());
}

}  // namespace logview
