/*
 * Plots the charge and the efficiency of each cycle in one widget, charge on the left axis and
 * efficiency on the right, and turns a left press near a point into a signal carrying that cycle's
 * index. The constructor builds the plot once; set_cycles then replaces the data, refits the axes
 * and repaints. Picking runs the other way: the press is mapped to widget coordinates, and
 * cycle_at compares it with the positions point_of works out from the stored cycles and the
 * current axes.
 */
#include "chart/fade_chart.h"

#include "chart_look.h"
#include "figure_files.h"
#include "widget_font.h"

#include <qcustomplot.h>

#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace logview::chart {
namespace {

// The points of one quantity: a thin line through every cycle (the legend's
// sample), discs on the complete ones and rings on the others.
struct Quantity {
    QCPGraph* line = nullptr;
    QCPGraph* complete = nullptr;
    QCPGraph* incomplete = nullptr;
};

// Graphs added later are painted over earlier ones, so the line comes first and the markers lie on
// top of it. Only the line stays in the legend, giving one entry for three graphs.
Quantity add_quantity(QCustomPlot& plot, QCPAxis* value_axis, const QColor& color, const QString& name) {
    Quantity quantity;
    QCPAxis* cycles = plot.xAxis;
    quantity.line = plot.addGraph(cycles, value_axis);
    quantity.line->setName(name);
    quantity.line->setPen(QPen(color, 1.2));
    quantity.complete = plot.addGraph(cycles, value_axis);
    quantity.complete->setLineStyle(QCPGraph::lsNone);
    quantity.complete->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, color, look::fade_point_size_px));
    quantity.complete->removeFromLegend();
    quantity.incomplete = plot.addGraph(cycles, value_axis);
    quantity.incomplete->setLineStyle(QCPGraph::lsNone);
    // The ring is filled with the figure's background, otherwise the line would show through its
    // middle.
    quantity.incomplete->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(color, 1.5),
                                                         QBrush(look::figure_background), look::fade_point_size_px));
    quantity.incomplete->removeFromLegend();
    return quantity;
}

void style_axis(QCPAxis& axis, const QWidget& widget, const QString& label) {
    axis.setLabel(label);
    axis.setLabelFont(font_of_size(widget, look::axis_label_font_pt));
    axis.setTickLabelFont(font_of_size(widget, look::tick_label_font_pt));
    axis.grid()->setPen(QPen(look::grid_color, 0.8, Qt::DotLine));
}

// The negated test catches NaN as well as the inverted infinities set_cycles passes when no value
// is finite; the axis then shows 0 to 1. Equal ends have no span, so the value's size stands in,
// at least 1: 50 to 50 is widened by 50 times the margin on each side, 0 to 0 by the margin
// itself.
void fit(QCPAxis& axis, double low, double high) {
    if (!(low <= high)) {
        axis.setRange(0, 1);
        return;
    }
    const double span = high > low ? high - low : std::max(std::abs(high), 1.0);
    axis.setRange(low - span * look::axis_margin, high + span * look::axis_margin);
}

}  // namespace

// The plot is a child of the widget and owns its graphs and items, so these pointers are borrowed.
// The cycle at position i is drawn at number i + 1.
struct FadeChart::State {
    QCustomPlot* plot = nullptr;
    Quantity charge;
    Quantity efficiency;
    QCPItemText* placeholder = nullptr;
    std::vector<FadePoint> cycles;
};

FadeChart::FadeChart(QWidget* parent) : QWidget(parent), state_(std::make_unique<State>()) {
    setObjectName("fade_chart");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QCustomPlot& plot = *(state_->plot = new QCustomPlot(this));
    plot.setObjectName("fade_plot");
    plot.setBackground(look::figure_background);
    layout->addWidget(&plot);

    // Pushes the axis rect from row 0 to row 1, which frees row 0 for the title and makes row 2
    // the legend's.
    plot.plotLayout()->insertRow(0);
    auto* title = new QCPTextElement(&plot, look::fade_title, font_of_size(*this, look::title_font_pt));
    plot.plotLayout()->addElement(0, 0, title);

    style_axis(*plot.xAxis, *this, look::fade_cycle_axis_label);
    style_axis(*plot.yAxis, *this, look::fade_charge_label);
    style_axis(*plot.yAxis2, *this, look::fade_efficiency_label);
    plot.yAxis2->setVisible(true);
    plot.yAxis2->grid()->setVisible(false);
    plot.yAxis->setLabelColor(look::fade_charge_color);
    plot.yAxis2->setLabelColor(look::fade_efficiency_color);
    // Ticks stay on whole cycle numbers: the step is 1, and where that would crowd the axis the
    // strategy takes a multiple of it, not a fraction.
    QSharedPointer<QCPAxisTickerFixed> whole_cycles(new QCPAxisTickerFixed);
    whole_cycles->setTickStep(1);
    whole_cycles->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
    plot.xAxis->setTicker(whole_cycles);

    state_->charge = add_quantity(plot, plot.yAxis, look::fade_charge_color, look::fade_charge_label);
    state_->efficiency = add_quantity(plot, plot.yAxis2, look::fade_efficiency_color, look::fade_efficiency_label);
    // The legend in a row of its own under the axes, where it covers no point.
    plot.legend->setVisible(true);
    plot.legend->setFont(font_of_size(*this, look::tick_label_font_pt));
    plot.legend->setBorderPen(Qt::NoPen);
    plot.legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    plot.axisRect()->insetLayout()->take(plot.legend);
    plot.plotLayout()->addElement(2, 0, plot.legend);
    plot.plotLayout()->setRowStretchFactor(2, 0.001);

    state_->placeholder = new QCPItemText(&plot);
    state_->placeholder->position->setType(QCPItemPosition::ptAxisRectRatio);
    state_->placeholder->position->setCoords(0.5, 0.5);
    state_->placeholder->setText(look::fade_no_cycles_text);
    state_->placeholder->setFont(font_of_size(*this, look::placeholder_font_pt));
    state_->placeholder->setColor(look::placeholder_color);

    connect(&plot, &QCustomPlot::mousePress, this, [this](QMouseEvent* event) {
        if (event->button() != Qt::LeftButton) return;
        // The event's position is relative to the plot, while cycle_at expects coordinates of this
        // widget.
        const QPoint pixel = state_->plot->mapTo(this, event->position().toPoint());
        if (const auto index = cycle_at(pixel)) emit cycle_clicked(*index);
    });
    // Comes last because it uses the graphs and the placeholder made above; it sets the starting
    // ranges and shows the placeholder.
    set_cycles({});
}

FadeChart::~FadeChart() = default;

void FadeChart::set_cycles(std::vector<FadePoint> cycles) {
    state_->cycles = std::move(cycles);
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // All three graphs get every cycle number, with NaN where a value is not theirs or is absent;
    // QCustomPlot draws no marker there and breaks the line. For a complete cycle of 5 and an
    // incomplete one of 4, the discs get 5, NaN and the rings NaN, 4.
    const auto fill = [&](const Quantity& quantity, auto value_of) {
        QVector<double> numbers, all, complete, incomplete;
        for (std::size_t i = 0; i < state_->cycles.size(); ++i) {
            const FadePoint& cycle = state_->cycles[i];
            const double value = value_of(cycle);
            numbers << static_cast<double>(i + 1);
            all << value;
            complete << (cycle.complete ? value : nan);
            incomplete << (cycle.complete ? nan : value);
        }
        quantity.line->setData(numbers, all, true);
        quantity.complete->setData(numbers, complete, true);
        quantity.incomplete->setData(numbers, incomplete, true);
    };
    fill(state_->charge, [](const FadePoint& cycle) { return cycle.charge_out_ah; });
    fill(state_->efficiency, [&](const FadePoint& cycle) { return cycle.efficiency_pct.value_or(nan); });

    double charge_low = std::numeric_limits<double>::infinity(), charge_high = -charge_low;
    double efficiency_low = charge_low, efficiency_high = charge_high;
    for (const FadePoint& cycle : state_->cycles) {
        if (std::isfinite(cycle.charge_out_ah)) {
            charge_low = std::min(charge_low, cycle.charge_out_ah);
            charge_high = std::max(charge_high, cycle.charge_out_ah);
        }
        if (cycle.efficiency_pct && std::isfinite(*cycle.efficiency_pct)) {
            efficiency_low = std::min(efficiency_low, *cycle.efficiency_pct);
            efficiency_high = std::max(efficiency_high, *cycle.efficiency_pct);
        }
    }
    QCustomPlot& plot = *state_->plot;
    const double count = static_cast<double>(state_->cycles.size());
    // Half a cycle of room on both sides: five cycles give 0.5 to 5.5, none or one give 0.5 to
    // 1.5.
    plot.xAxis->setRange(0.5, std::max(count, 1.0) + 0.5);
    fit(*plot.yAxis, charge_low, charge_high);
    fit(*plot.yAxis2, efficiency_low, efficiency_high);
    state_->placeholder->setVisible(state_->cycles.empty());
    plot.replot();
}

std::size_t FadeChart::cycle_count() const noexcept { return state_->cycles.size(); }

// The index counts from 0; one past the end, or a value that is not finite, has no point. The
// result follows the current ranges and layout, so it must be asked for again after a resize or
// set_cycles.
std::optional<QPoint> FadeChart::point_of(std::size_t index, bool efficiency) const {
    if (index >= state_->cycles.size()) return std::nullopt;
    const FadePoint& cycle = state_->cycles[index];
    const double value = efficiency ? cycle.efficiency_pct.value_or(std::numeric_limits<double>::quiet_NaN())
                                    : cycle.charge_out_ah;
    if (!std::isfinite(value)) return std::nullopt;
    const QCustomPlot& plot = *state_->plot;
    const QCPAxis& value_axis = efficiency ? *plot.yAxis2 : *plot.yAxis;
    const QPointF on_plot(plot.xAxis->coordToPixel(static_cast<double>(index + 1)), value_axis.coordToPixel(value));
    return plot.mapTo(this, on_plot.toPoint());
}

std::optional<std::size_t> FadeChart::cycle_at(QPoint pixel) const {
    std::optional<std::size_t> nearest;
    double nearest_distance = look::fade_pick_px;
    for (std::size_t i = 0; i < state_->cycles.size(); ++i)
        for (const bool efficiency : {false, true})
            if (const auto point = point_of(i, efficiency)) {
                const double distance = std::hypot(point->x() - pixel.x(), point->y() - pixel.y());
                // A distance equal to the limit still counts, and on a tie the point examined
                // later wins: with cycles 3 and 4 equally far from the press, index 3, that of
                // cycle 4, is returned.
                if (distance <= nearest_distance) {
                    nearest_distance = distance;
                    nearest = i;
                }
            }
    return nearest;
}

bool FadeChart::save_figure(const QString& path, const QString& document_name) const {
    return save_plot_figure(*state_->plot, path, document_name.isEmpty() ? look::fade_title : document_name);
}

}  // namespace logview::chart
