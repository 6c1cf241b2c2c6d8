/*
 * Draws the contents of a canvas's panels: curves, marker lines, value tags, axis labels, grids
 * and titles. Drawing goes in two steps: a panel function creates an empty curve and places
 * markers and tags from extremes the caller passes in, then set_curve_points fills the curve, so
 * points can be replaced without touching the rest. RowPlacement supplies the horizontal position
 * of a row throughout, and also decides the kind of curve and the time axis's ticks and label.
 * style_time_axis reads the axis range, so the range has to be set before it. clear_figure takes
 * the panels back to a blank state.
 */
#include "figure_composition.h"

#include <QDateTime>

#include <cmath>
#include <limits>
#include <optional>

#include "chart_look.h"
#include "log/table/row_values.h"
#include "log/text/summary_text.h"
#include "segment_lines.h"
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

// Widths are given in points and scaled to the canvas: 0.5 pt at 2 pixels per point makes a 1
// pixel pen. Flat ends keep dashes and dots at their nominal length; other caps would lengthen
// them and close the gaps.
QPen pen_pt(const ChartCanvas& canvas, const QColor& color, double width_pt, Qt::PenStyle style = Qt::SolidLine) {
    QPen pen(color, width_pt * canvas.px_per_pt(), style);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

QCPAxis* time_axis(QCPAxisRect& panel) { return panel.axis(QCPAxis::atBottom); }
QCPAxis* value_axis(QCPAxisRect& panel) { return panel.axis(QCPAxis::atLeft); }

// One curve joining the rows in row order, its points given later. Positions
// that never go back keep the graph's key ordering; a log whose time labels go
// back is drawn as a parametric curve so that the line follows the rows. The
// points are a reduction made for the screen already: the graph's own
// sampling is off, as it would change the picture.
QCPAbstractPlottable* add_curve(ChartCanvas& canvas, QCPAxisRect& panel, const RowPlacement& placement,
                                const QString& name, const QColor& color) {
    // Either plottable registers with the plot its axes belong to, which owns it from then on, so
    // nothing here deletes it.
    QCPAbstractPlottable* plottable = nullptr;
    if (placement.non_decreasing()) {
        auto* graph = new SegmentGraph(time_axis(panel), value_axis(panel));
        graph->setAdaptiveSampling(false);
        plottable = graph;
    } else {
        plottable = new SegmentCurve(time_axis(panel), value_axis(panel));
    }
    plottable->setName(name);
    // At least one pixel: a thinner line is painted translucent, so a pixel's
    // shade would count the rows crossing it, and no reduction could draw it alike.
    // Square ends: a one-pixel line then covers both its end pixels, so the
    // pixels of a column are those between its lowest and highest point,
    // whichever way the rows ran, as the reduction assumes.
    QPen pen = pen_pt(canvas, color, look::curve_width_pt);
    pen.setWidthF(std::max(pen.widthF(), 1.0));
    pen.setCapStyle(Qt::SquareCap);
    plottable->setPen(pen);
    plottable->setSelectable(QCP::stNone);
    return plottable;
}

// The line has no ends: the two points only fix its position and direction. An item starts out
// tied to the plot's first axis rect, so axes, rect and clipping are all set to this panel;
// otherwise a line meant for a lower panel would follow another panel's scales.
QCPItemStraightLine* add_straight_line(ChartCanvas& canvas, QCPAxisRect& panel, QPointF from, QPointF to,
                                       const QPen& pen, const char* name) {
    auto* line = new QCPItemStraightLine(&canvas);
    for (QCPItemPosition* point : {line->point1, line->point2}) {
        point->setAxes(time_axis(panel), value_axis(panel));
        point->setAxisRect(&panel);
        point->setType(QCPItemPosition::ptPlotCoords);
    }
    // Coordinates come after setType, which converts existing ones to keep the item's place on
    // screen.
    line->point1->setCoords(from);
    line->point2->setCoords(to);
    line->setClipAxisRect(&panel);
    line->setPen(pen);
    line->setSelectable(false);
    line->setObjectName(QString::fromLatin1(name));
    return line;
}

// The heights 0 and 1 only make the line upright; it crosses the whole panel even when the value
// range contains neither.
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
    // Without its own zero-line pen the grid draws 0 like any other tick, leaving the current
    // panel's zero line as the only special one.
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

double clamped(double value) { return std::clamp(value, -look::value_limit, look::value_limit); }

}  // namespace

// NaN or low above high gives 0 to 1. Both ends are clamped before the span is taken, so
// infinities cannot reach the subtraction. A flat curve has no span to take a share of, so it gets
// at least 1 on each side: 0 to 0 becomes -1 to 1.
QCPRange padded(double low, double high) {
    if (!(low <= high)) return {0, 1};
    low = clamped(low);
    high = clamped(high);
    const double span = high - low;
    const double pad = span > 0 ? span * look::axis_margin : std::max(1.0, std::abs(low) * look::axis_margin);
    return {low - pad, high + pad};
}

// For 0, 5, 5, -2 the largest is row 1 with 5 and the smallest is row 3 with -2. The starting
// infinities fail both sign tests at the end, so an empty log yields neither extreme without a
// special case, and a log of zeros gets no markers either.
CurrentExtremes find_current_extremes(std::span<const double> raw_current) {
    RowValue high{0, -std::numeric_limits<double>::infinity()};
    RowValue low{0, std::numeric_limits<double>::infinity()};
    for (std::size_t row = 0; row < raw_current.size(); ++row) {
        const double value = current_or_zero(raw_current[row]);
        if (value > high.value) high = {row, value};  // strict: the first row wins a tie
        if (value < low.value) low = {row, value};
    }
    CurrentExtremes out;
    if (high.value > 0) out.largest = high;
    if (low.value < 0) out.smallest = low;
    return out;
}

// Replaces all points and does not replot. A graph is ordered by x, so its points must arrive with
// x never going back. A curve is ordered by a separate parameter, here the point's index: x values
// 10, 12, 5 get parameters 0, 1, 2 and are joined in that order. A plottable of neither kind is
// left unchanged.
void set_curve_points(QCPAbstractPlottable& plottable, const std::vector<CurvePoint>& points) {
    if (auto* graph = qobject_cast<QCPGraph*>(&plottable)) {
        QVector<QCPGraphData> data;
        data.reserve(static_cast<qsizetype>(points.size()));
        for (const CurvePoint& point : points) data.emplaceBack(point.x, point.value);
        graph->data()->set(data, true);  // in key order already
    } else if (auto* curve = qobject_cast<QCPCurve*>(&plottable)) {
        QVector<QCPCurveData> data;
        data.reserve(static_cast<qsizetype>(points.size()));
        for (std::size_t i = 0; i < points.size(); ++i)
            data.emplaceBack(static_cast<double>(i), points[i].x, points[i].value);
        curve->data()->set(data, true);
    }
}

QString current_tag_text(double amperes) { return QString::fromStdString(format_fixed(amperes, 2)) + QLatin1Char('A'); }

QString temperature_tag_text(double celsius) {
    return QString::fromStdString(format_fixed(celsius, 1)) + QStringLiteral("°");
}

QString charge_tag_text(double ampere_hours) {
    return QString::fromStdString(format_fixed(ampere_hours, 3)) + QStringLiteral(" \u0410·ч");
}

// Returns the curve still empty; the canvas owns it, and the caller passes it to set_curve_points.
// An absent extreme simply leaves out its marker and tag.
QCPAbstractPlottable* draw_current_panel(ChartCanvas& canvas, const RowPlacement& placement,
                                         const CurrentExtremes& extremes, const QColor& color, DrawingOrder order) {
    QCPAxisRect& panel = *canvas.current_panel();
    const auto zero_line = [&] {
        add_straight_line(canvas, panel, {0, 0}, {1, 0},
                          pen_pt(canvas, with_opacity(Qt::black, look::zero_line_opacity),
                                 look::reference_line_width_pt, Qt::DashLine),
                          "zero_line");
    };

    QCPAbstractPlottable* curve = add_curve(canvas, panel, placement, look::current_series_name, color);
    curve->setObjectName("current_curve");
    // Items on one layer are painted in the order they were created, so where this call stands
    // decides whether the zero line lies under or over the markers.
    if (order == DrawingOrder::first_drawing) zero_line();
    if (extremes.largest) {
        const double x = placement.x(extremes.largest->row);
        add_marker_line(canvas, panel, x, color, "max_marker");
        // The tag is placed at the clamped value but writes the real one, so a huge reading stays
        // within the drawable range and is still reported as it is.
        add_value_tag(canvas, panel, x, clamped(extremes.largest->value), current_tag_text(extremes.largest->value),
                      color, look::max_tag_offset, "max_tag");
    }
    if (extremes.smallest) {
        const double x = placement.x(extremes.smallest->row);
        add_marker_line(canvas, panel, x, color, "min_marker");
        add_value_tag(canvas, panel, x, clamped(extremes.smallest->value),
                      current_tag_text(extremes.smallest->value), color, look::min_tag_offset, "min_tag");
    }
    if (order == DrawingOrder::redraw) zero_line();

    set_axis_label(canvas, *value_axis(panel), look::current_axis_label);
    style_grid(canvas, *time_axis(panel));
    style_grid(canvas, *value_axis(panel));
    set_title(canvas, *canvas.current_title(), look::current_title);
    return curve;
}

// Built on the first call and kept for the whole run, so the returned reference stays valid.
const CurvePanelLook& temperature_panel_look() {
    static const CurvePanelLook look_of{
        .title = look::temperature_title,
        .axis_label = look::temperature_axis_label,
        .series_name = look::temperature_series_name,
        .curve_name = "temperature_curve",
        .lowest_marker = "lowest_marker",
        .highest_marker = "highest_marker",
        .lowest_tag = "lowest_tag",
        .highest_tag = "highest_tag",
        .tag_text = temperature_tag_text,
        .placeholder = look::no_temperature_text,
        .placeholder_name = "no_temperature_text",
    };
    return look_of;
}

const CurvePanelLook& charge_panel_look() {
    static const CurvePanelLook look_of{
        .title = look::charge_title,
        .axis_label = look::charge_axis_label,
        .series_name = look::charge_series_name,
        .curve_name = "charge_curve",
        .lowest_marker = "charge_lowest_marker",
        .highest_marker = "charge_highest_marker",
        .lowest_tag = "charge_lowest_tag",
        .highest_tag = "charge_highest_tag",
        .tag_text = charge_tag_text,
        .value_sub_ticks = false,
    };
    return look_of;
}

// Returned by value, as the texts change with the column. With tag_text null, tags_apart has to
// stay true: draw_curve_panel calls tag_text whenever it is false. No placeholder is given, so a
// column without values still gets an empty curve.
CurvePanelLook column_panel_look(const QString& name) {
    return {
        .title = name,
        .axis_label = name,
        .series_name = name,
        .curve_name = "column_curve",
        .lowest_marker = "column_lowest_marker",
        .highest_marker = "column_highest_marker",
        .lowest_tag = "column_lowest_tag",
        .highest_tag = "column_highest_tag",
        .tag_text = nullptr,
        .value_sub_ticks = false,
        .tags_apart = true,
    };
}

// With extremes the panel gets a curve, markers and tags; without them, an empty curve if the look
// has no placeholder, else the placeholder text alone and a null result. Callers must test for
// null before set_curve_points, which takes a reference.
QCPAbstractPlottable* draw_curve_panel(ChartCanvas& canvas, const PanelFrame& frame, const RowPlacement& placement,
                                       const CurvePanelLook& look_of, const std::optional<CurveExtremes>& extremes,
                                       const QColor& color) {
    QCPAxisRect& panel = *frame.rect;
    QCPAbstractPlottable* curve = nullptr;
    if (extremes || look_of.placeholder.isEmpty()) {
        curve = add_curve(canvas, panel, placement, look_of.series_name, color);
        curve->setObjectName(QString::fromLatin1(look_of.curve_name));
    }
    if (extremes) {
        const double low_x = placement.x(extremes->lowest.row);
        const double high_x = placement.x(extremes->highest.row);
        add_marker_line(canvas, panel, low_x, color, look_of.lowest_marker);
        add_marker_line(canvas, panel, high_x, color, look_of.highest_marker);
        const double low = extremes->lowest.value, high = extremes->highest.value;
        // One count serves both tags so that they can be compared. For 3.70012 and 3.70048 three
        // decimals would write 3.700 twice, while four give 3.7001 and 3.7005.
        const int decimals = decimals_apart(low, high);
        const auto tag_text = [&](double value) {
            return look_of.tags_apart ? QString::fromStdString(format_fixed(value, decimals)) : look_of.tag_text(value);
        };
        add_value_tag(canvas, panel, low_x, clamped(low), tag_text(low), color, look::min_tag_offset, look_of.lowest_tag);
        add_value_tag(canvas, panel, high_x, clamped(high), tag_text(high), color, look::max_tag_offset,
                      look_of.highest_tag);
    } else if (!curve) {
        auto* text = new QCPItemText(&canvas);
        // The ratio position refers to this rect, so 0.5, 0.5 is the middle of the panel whatever
        // its axis ranges.
        text->position->setAxisRect(&panel);
        text->position->setType(QCPItemPosition::ptAxisRectRatio);
        text->position->setCoords(0.5, 0.5);
        text->setClipAxisRect(&panel);
        text->setPositionAlignment(Qt::AlignCenter);
        text->setTextAlignment(Qt::AlignCenter);
        text->setText(look_of.placeholder);
        text->setFont(font_of_size(canvas, look::placeholder_font_pt));
        text->setColor(look::placeholder_color);
        text->setSelectable(false);
        text->setObjectName(QString::fromLatin1(look_of.placeholder_name));
        // There is no value to fit the axis to, so it gets the same 0 to 1 that padded falls back
        // to.
        value_axis(panel)->setRange(0, 1);
    }
    set_axis_label(canvas, *value_axis(panel), look_of.axis_label);
    // The flag only switches minor ticks off; when true, the axis keeps its present setting.
    if (!look_of.value_sub_ticks) value_axis(panel)->setSubTicks(false);
    style_grid(canvas, *time_axis(panel));
    style_grid(canvas, *value_axis(panel));
    set_title(canvas, *frame.title, look_of.title);
    return curve;
}

void label_time_axis(ChartCanvas& canvas, const RowPlacement& placement) {
    set_axis_label(canvas, *time_axis(*canvas.lowest_panel()), time_axis_title(placement));
}

// Rows placed by their labels give the plain label; rows placed in time give the elapsed one, with
// the start added only if it is known.
QString time_axis_title(const RowPlacement& placement) {
    if (!placement.in_time()) return look::time_axis_label;
    const std::optional<double> start = placement.time()->start_ms();
    if (!start) return look::elapsed_axis_label;
    // Rounding down, not towards zero, keeps a start before 1970 in its own millisecond: -0.5
    // becomes -1, not 0.
    const QDateTime local =
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(*start)), Qt::LocalTime);
    return look::elapsed_axis_label + QStringLiteral(" (начало %1)").arg(local.toString(look::start_format));
}

// Tick count and font size follow from the axis's current range, so this has to run again after
// the range changes, or the labels may keep a size chosen for another zoom.
void style_time_axis(ChartCanvas& canvas, QCPAxisRect& panel, const RowPlacement& placement) {
    QCPAxis& axis = *time_axis(panel);
    if (placement.in_time())
        axis.setTicker(QSharedPointer<QCPAxisTicker>(new DurationTicker(placement.shared_time())));
    else
        axis.setTicker(canvas.time_ticker());
    // The minor grid is drawn at the minor ticks, so both have to be on for it to appear.
    axis.setSubTicks(true);
    axis.grid()->setSubGridVisible(true);
    axis.grid()->setSubGridPen(
        pen_pt(canvas, with_opacity(look::grid_color, look::minor_grid_opacity), look::grid_width_pt, Qt::DotLine));
    axis.setTickLabelRotation(look::tick_label_rotation_deg);
    // Time labels are written below the lowest panel only; the others keep ticks and grid.
    axis.setTickLabels(&panel == canvas.lowest_panel());
    const int labels = placement.in_time() ? duration_tick_count(axis.range().lower, axis.range().upper)
                                           : major_tick_count(axis.range().lower, axis.range().upper);
    const bool dense = labels > look::dense_tick_label_count;
    axis.setTickLabelFont(
        font_of_size(canvas, dense ? look::dense_tick_label_font_pt : look::tick_label_font_pt));
}

// Deletes the items and plottables, so pointers returned by the panel functions are dangling
// afterwards. Panels, axes and titles survive and are reset one by one; axis ranges are left as
// they are.
void clear_figure(ChartCanvas& canvas) {
    canvas.clearItems();
    canvas.clearPlottables();
    for (QCPAxisRect* panel : canvas.panels()) {
        for (QCPAxis* axis : {time_axis(*panel), value_axis(*panel)}) {
            axis->setLabel(QString());
            // A fresh default ticker drops the axis's share in the old one.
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
    for (const PanelFrame& frame : canvas.frames()) frame.title->setText(QString());
}

}  // namespace logview::chart
