// Restyling: new colours or another smoothing redraw the chart on screen from
// the remembered log, without reading the file again or touching the summary.
#include "app/app.h"

namespace logview {

void App::on_color_change() {
    if (last_df_) apply_ma_filter();
}

void App::apply_ma_filter() {
    if (!last_df_) return;
    try {
        _redraw_with_ma(last_df_, shown_series());
    } catch (...) {
        // A failed restyle only ends this handler: nothing to tell the user, the window goes on.
    }
}

void App::_redraw_with_ma(std::shared_ptr<const LogTable> table, const chart::ChartSeries& plot_current) {
    if (canvas_widget_ == nullptr) return;
    run_hook(ViewStep::redraw_chart);
    canvas_widget_->redraw(std::move(table), plot_current, selected_colors());
    positions_ = canvas_widget_->series().positions;
}

chart::ChartSeries App::shown_series() const { return {positions_, window_size(var_ma_type_)}; }

void App::run_hook(ViewStep step) const {
    if (hooks_.before_step) hooks_.before_step(step);
}

}  // namespace logview
