// Restyling: new colours or another smoothing redraw the chart on screen from
// the remembered log, without reading the file again or touching the summary.
#include "app/app.h"

#include "log_document.h"

namespace logview {

void App::on_color_change() {
    if (document_) apply_ma_filter();
}

void App::apply_ma_filter() {
    if (!document_) return;
    try {
        document_->find_positions();  // found already, unless the load failed before its chart
        _redraw_with_ma(document_->table(), shown_series());
    } catch (...) {
        // A failed restyle only ends this handler: nothing to tell the user, the window goes on.
    }
}

void App::_redraw_with_ma(std::shared_ptr<const LogTable> table, const chart::ChartSeries& plot_current) {
    if (canvas_widget_ == nullptr) return;
    run_hook(ViewStep::redraw_chart);
    canvas_widget_->redraw(std::move(table), plot_current, selected_colors());
    // The chart shows the document now, also after a load whose chart phase failed.
    if (document_) document_->set_charted();
}

chart::ChartSeries App::shown_series() const {
    return {document_ ? document_->positions() : nullptr, window_size(var_ma_type_)};
}

void App::run_hook(ViewStep step) const {
    if (hooks_.before_step) hooks_.before_step(step);
}

}  // namespace logview
