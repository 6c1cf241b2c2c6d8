#include "figure_composition.h"

#include <cmath>
#include <limits>
#include <optional>

#include "chart_look.h"
#include "log/huge_pages.h"
#include "time_ticker.h"
#include "value_tag.h"

namespace logview::chart {

namespace {

QColor with_opacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

QFont font_of_size(const ChartCanvas& canvas, double points) {
    QFont font = canvas.font();
    font.setPointSizeF(points);
    return font;
}

QPen pen_pt(const ChartCanvas& canvas, const QColor& color, double width_pt, Qt::PenStyle style = Qt::SolidLine) {
    QPen pen(color, width_pt * canvas.px_per_pt(), style);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

QCPAxis* time_axis(QCPAxisRect& panel) { return panel.axis(QCPAxis::atBottom); }
QCPAxis* value_axis(QCPAxisRect& panel) { return panel.axis(QCPAxis::atLeft); }

// A range around [low, high] with a free share at both ends, as data views usually have.
QCPRange padded(double low, double high) {
    if (!(low <= high)) return {0, 1};
    const double span = high - low;
    const double pad = span > 0 ? span * look::axis_margin : std::max(1.0, std::abs(low) * look::axis_margin);
    return {low - pad, high + pad};
}

QCPRange time_range(const TimePositions& positions) {
    if (positions.labels->empty()) return {0, 1};
    return padded(0, static_cast<double>(positions.labels->size() - 1));
}

// One curve joining the rows in row order. Positions that never go back keep
// the graph's key ordering (and its sampling of dense data); a log whose time
// labels go back is drawn as a parametric curve so the line follows the rows.
// The line breaks at a missing value, or with `missing_as_zero` goes through 0 there.
QCPAbstractPlottable* add_curve(ChartCanvas& canvas, QCPAxisRect& panel, const TimePositions& positions,
                                std::span<const double> values, bool missing_as_zero, const QString& name,
                                const QColor& color) {
    const auto value_at = [&](std::size_t row) {
        const double value = values[row];
        return missing_as_zero && std::isnan(value) ? 0.0 : value;
    };
    const qsizetype rows = static_cast<qsizetype>(values.size());
    QCPAbstractPlottable* plottable = nullptr;
    if (positions.non_decreasing) {
        auto* graph = new QCPGraph(time_axis(panel), value_axis(panel));
        if (QSharedPointer<QCPGraphDataContainer> spare = canvas.take_spare_points(static_cast<int>(rows))) {
            auto point = spare->begin();
            for (std::size_t row = 0; row < values.size(); ++row, ++point)
                *point = QCPGraphData(positions.x[row], value_at(row));
            graph->setData(spare);
        } else {
            QVector<QCPGraphData> data;
            data.reserve(rows);
            advise_huge_pages(data.constData(), static_cast<std::size_t>(rows) * sizeof(QCPGraphData));
            for (std::size_t row = 0; row < values.size(); ++row) data.emplaceBack(positions.x[row], value_at(row));
            graph->data()->set(data, true);  // shares the buffer, no copy and no sort
        }
        plottable = graph;
    } else {
        auto* curve = new QCPCurve(time_axis(panel), value_axis(panel));
        QVector<QCPCurveData> data;
        data.reserve(rows);
        advise_huge_pages(data.constData(), static_cast<std::size_t>(rows) * sizeof(QCPCurveData));
        for (std::size_t row = 0; row < values.size(); ++row)
            data.emplaceBack(static_cast<double>(row), positions.x[row], value_at(row));
        curve->data()->set(data, true);
        plottable = curve;
    }
    plottable->setName(name);
    plottable->setPen(pen_pt(canvas, color, look::curve_width_pt));
    plottable->setSelectable(QCP::stNone);
    return plottable;
}

QCPItemStraightLine* add_straight_line(ChartCanvas& canvas, QCPAxisRect& panel, QPointF from, QPointF to,
                                       const QPen& pen, const char* name) {
    auto* line = new QCPItemStraightLine(&canvas);
    for (QCPItemPosition* point : {line->point1, line->point2}) {
        point->setAxes(time_axis(panel), value_axis(panel));
        point->setAxisRect(&panel);
        point->setType(QCPItemPosition::ptPlotCoords);
    }
    line->point1->setCoords(from);
    line->point2->setCoords(to);
    line->setClipAxisRect(&panel);
    line->setPen(pen);
    line->setSelectable(false);
    line->setObjectName(QString::fromLatin1(name));
    return line;
}

void add_marker_line(ChartCanvas& canvas, QCPAxisRect& panel, double x, const QColor& color, const char* name) {
    add_straight_line(canvas, panel, {x, 0}, {x, 1},
                      pen_pt(canvas, with_opacity(color, look::marker_line_opacity), look::reference_line_width_pt,
                             Qt::DotLine),
                      name);
}

void add_value_tag(ChartCanvas& canvas, QCPAxisRect& panel, double x, double value, const QString& text,
                   const QColor& color, look::Offset offset, const char* name) {
    auto* tag = new ValueTag(&canvas, &panel, x, value, text, color, offset);
    tag->setObjectName(QString::fromLatin1(name));
}

void style_grid(const ChartCanvas& canvas, QCPAxis& axis) {
    axis.grid()->setVisible(true);
    axis.grid()->setPen(
        pen_pt(canvas, with_opacity(look::grid_color, look::major_grid_opacity), look::grid_width_pt, Qt::DashLine));
    axis.grid()->setZeroLinePen(Qt::NoPen);
}

void set_axis_label(const ChartCanvas& canvas, QCPAxis& axis, const QString& text) {
    axis.setLabel(text);
    axis.setLabelFont(font_of_size(canvas, look::axis_label_font_pt));
}

void set_title(const ChartCanvas& canvas, QCPTextElement& title, const QString& text) {
    title.setFont(font_of_size(canvas, look::title_font_pt));
    title.setText(text);
}

struct Extreme {
    std::size_t row = 0;
    double value = 0;
};

struct CurrentExtremes {
    std::optional<Extreme> largest;   // only when some current is above 0
    std::optional<Extreme> smallest;  // only when some current is below 0
};

CurrentExtremes find_current_extremes(std::span<const double> raw_current) {
    Extreme high{0, -std::numeric_limits<double>::infinity()};
    Extreme low{0, std::numeric_limits<double>::infinity()};
    for (std::size_t row = 0; row < raw_current.size(); ++row) {
        const double value = std::isnan(raw_current[row]) ? 0.0 : raw_current[row];
        if (value > high.value) high = {row, value};  // strict: the first row wins a tie
        if (value < low.value) low = {row, value};
    }
    CurrentExtremes out;
    if (high.value > 0) out.largest = high;
    if (low.value < 0) out.smallest = low;
    return out;
}

struct TemperatureExtremes {
    Extreme lowest;
    Extreme highest;
};

std::optional<TemperatureExtremes> find_temperature_extremes(std::span<const double> temperature) {
    std::optional<TemperatureExtremes> out;
    for (std::size_t row = 0; row < temperature.size(); ++row) {
        const double value = temperature[row];
        if (std::isnan(value)) continue;
        if (!out) {
            out = TemperatureExtremes{{row, value}, {row, value}};
            continue;
        }
        if (value < out->lowest.value) out->lowest = {row, value};
        if (value > out->highest.value) out->highest = {row, value};
    }
    return out;
}

QCPRange value_range(std::span<const double> values, bool include_zero) {
    double low = include_zero ? 0.0 : std::numeric_limits<double>::infinity();
    double high = include_zero ? 0.0 : -std::numeric_limits<double>::infinity();
    for (double value : values) {
        if (std::isnan(value)) continue;
        low = std::min(low, value);
        high = std::max(high, value);
    }
    return padded(low, high);
}

}  // namespace

QString current_tag_text(double amperes) { return QString::number(amperes, 'f', 2) + QLatin1Char('A'); }

QString temperature_tag_text(double celsius) { return QString::number(celsius, 'f', 1) + QStringLiteral("°"); }

void draw_current_panel(ChartCanvas& canvas, const TimePositions& positions, std::span<const double> curve,
                        std::span<const double> raw_current, const QColor& color, DrawingOrder order) {
    QCPAxisRect& panel = *canvas.current_panel();
    const auto zero_line = [&] {
        add_straight_line(canvas, panel, {0, 0}, {1, 0},
                          pen_pt(canvas, with_opacity(Qt::black, look::zero_line_opacity),
                                 look::reference_line_width_pt, Qt::DashLine),
                          "zero_line");
    };

    add_curve(canvas, panel, positions, curve, true, look::current_series_name, color)
        ->setObjectName("current_curve");
    time_axis(panel)->setRange(time_range(positions));
    // The zero line counts towards the view, so 0 is always in it.
    value_axis(panel)->setRange(value_range(curve, true));

    if (order == DrawingOrder::first_drawing) zero_line();
    const CurrentExtremes extremes = find_current_extremes(raw_current);
    if (extremes.largest) {
        const double x = positions.x[extremes.largest->row];
        add_marker_line(canvas, panel, x, color, "max_marker");
        add_value_tag(canvas, panel, x, extremes.largest->value, current_tag_text(extremes.largest->value), color,
                      look::max_tag_offset, "max_tag");
    }
    if (extremes.smallest) {
        const double x = positions.x[extremes.smallest->row];
        add_marker_line(canvas, panel, x, color, "min_marker");
        add_value_tag(canvas, panel, x, extremes.smallest->value, current_tag_text(extremes.smallest->value), color,
                      look::min_tag_offset, "min_tag");
    }
    if (order == DrawingOrder::redraw) zero_line();

    set_axis_label(canvas, *value_axis(panel), look::current_axis_label);
    style_grid(canvas, *time_axis(panel));
    style_grid(canvas, *value_axis(panel));
    set_title(canvas, *canvas.current_title(), look::current_title);
}

void draw_temperature_panel(ChartCanvas& canvas, const TimePositions& positions,
                            std::span<const double> temperature, const QColor& color) {
    QCPAxisRect& panel = *canvas.temperature_panel();
    time_axis(panel)->setRange(time_range(positions));

    if (const auto extremes = find_temperature_extremes(temperature)) {
        add_curve(canvas, panel, positions, temperature, false, look::temperature_series_name, color)
            ->setObjectName("temperature_curve");
        value_axis(panel)->setRange(padded(extremes->lowest.value, extremes->highest.value));
        const double low_x = positions.x[extremes->lowest.row];
        const double high_x = positions.x[extremes->highest.row];
        add_marker_line(canvas, panel, low_x, color, "lowest_marker");
        add_marker_line(canvas, panel, high_x, color, "highest_marker");
        add_value_tag(canvas, panel, low_x, extremes->lowest.value, temperature_tag_text(extremes->lowest.value),
                      color, look::min_tag_offset, "lowest_tag");
        add_value_tag(canvas, panel, high_x, extremes->highest.value, temperature_tag_text(extremes->highest.value),
                      color, look::max_tag_offset, "highest_tag");
    } else {
        auto* text = new QCPItemText(&canvas);
        text->position->setAxisRect(&panel);
        text->position->setType(QCPItemPosition::ptAxisRectRatio);
        text->position->setCoords(0.5, 0.5);
        text->setClipAxisRect(&panel);
        text->setPositionAlignment(Qt::AlignCenter);
        text->setTextAlignment(Qt::AlignCenter);
        text->setText(look::no_temperature_text);
        text->setFont(font_of_size(canvas, look::placeholder_font_pt));
        text->setColor(look::placeholder_color);
        text->setSelectable(false);
        text->setObjectName("no_temperature_text");
        value_axis(panel)->setRange(0, 1);
    }
    set_axis_label(canvas, *value_axis(panel), look::temperature_axis_label);

    style_grid(canvas, *time_axis(panel));
    style_grid(canvas, *value_axis(panel));
    set_title(canvas, *canvas.temperature_title(), look::temperature_title);
    set_axis_label(canvas, *time_axis(panel), look::time_axis_label);
}

void style_time_axis(ChartCanvas& canvas, QCPAxisRect& panel) {
    QCPAxis& axis = *time_axis(panel);
    axis.setTicker(QSharedPointer<QCPAxisTicker>(new TimeTicker(canvas.time_labels())));
    axis.setSubTicks(true);
    axis.grid()->setSubGridVisible(true);
    axis.grid()->setSubGridPen(
        pen_pt(canvas, with_opacity(look::grid_color, look::minor_grid_opacity), look::grid_width_pt, Qt::DotLine));
    axis.setTickLabelRotation(look::tick_label_rotation_deg);
    // Time labels are written below the lower panel only; the upper one keeps ticks and grid.
    axis.setTickLabels(&panel == canvas.temperature_panel());
    const bool dense = major_tick_count(axis.range().lower, axis.range().upper) > look::dense_tick_label_count;
    axis.setTickLabelFont(
        font_of_size(canvas, dense ? look::dense_tick_label_font_pt : look::tick_label_font_pt));
}

void clear_figure(ChartCanvas& canvas) {
    for (int i = 0; i < canvas.plottableCount(); ++i)
        if (auto* graph = qobject_cast<QCPGraph*>(canvas.plottable(i))) canvas.keep_spare_points(graph->data());
    canvas.clearItems();
    canvas.clearPlottables();
    for (QCPAxisRect* panel : {canvas.current_panel(), canvas.temperature_panel()}) {
        for (QCPAxis* axis : {time_axis(*panel), value_axis(*panel)}) {
            axis->setLabel(QString());
            axis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
            axis->setTickLabelFont(canvas.font());
            axis->setTickLabelRotation(0);
            axis->setTickLabels(true);
            axis->grid()->setVisible(false);
            axis->grid()->setSubGridVisible(false);
        }
        // Minor ticks belong to the time axis only.
        value_axis(*panel)->setSubTicks(false);
    }
    canvas.current_title()->setText(QString());
    canvas.temperature_title()->setText(QString());
}

}  // namespace logview::chart
