/*
 * Keeps up to two marked rows, A and B, and shows each as a lettered vertical line in every panel.
 * Mouse input comes as press, move, release: a press near a line drags that marker, one elsewhere
 * either stretches both markers across the sideways movement or, without enough of it, counts as a
 * click that places the next marker. Changes to the rows end in show_lines(), which moves the
 * existing items or rebuilds them, and then in changed().
 */
#include "stretch_markers.h"

#include <qcustomplot.h>

#include <cmath>

#include "chart_canvas.h"
#include "chart_look.h"

namespace logview::chart {

StretchMarkers::StretchMarkers(ChartCanvas& canvas, Rows rows) : canvas_(&canvas), rows_(std::move(rows)) {
    // The data cursor's layer: buffered on its own, so moving a marker repaints only the lines on it.
    layer_ = canvas.layer(QStringLiteral("overlay"));
    layer_->setMode(QCPLayer::lmBuffered);
}

double StretchMarkers::time_at(QPointF position) const {
    return canvas_->current_panel()->axis(QCPAxis::atBottom)->pixelToCoord(position.x());
}

// The limit shrinks to the closest line found so far. Because the comparison accepts equality and
// B is tried last, B is the one grabbed when both lines are equally far away.
std::optional<StretchMarkers::Marker> StretchMarkers::line_near(QPointF position) const {
    std::optional<Marker> nearest;
    double distance = look::stretch_marker_grab_px;
    const QCPAxis* time = canvas_->current_panel()->axis(QCPAxis::atBottom);
    for (const Marker marker : {Marker::a, Marker::b}) {
        const std::optional<std::size_t> at = row(marker);
        if (!at) continue;
        const double away = std::abs(time->coordToPixel(rows_.x_of(*at)) - position.x());
        if (away <= distance) nearest = marker, distance = away;
    }
    return nearest;
}

void StretchMarkers::set_row(Marker marker, std::optional<std::size_t> at) {
    if (marker == Marker::a)
        a_ = at;
    else
        b_ = at;
}

// Exchanges the markers when B lies before A and returns true only then, which move() uses to
// follow the dragged line. Each x is snapped again rather than the rows swapped, because A and B
// snap with different flags: with A at 8 and B at 3, A is snapped at 3 and B at 8.
bool StretchMarkers::keep_order() {
    if (!a_ || !b_) return false;
    const double a = rows_.x_of(*a_), b = rows_.x_of(*b_);
    if (!(b < a)) return false;
    a_ = rows_.snap(b, false);
    b_ = rows_.snap(a, true);
    return true;
}

void StretchMarkers::place(Marker marker, double x) {
    const std::optional<std::size_t> at = rows_.snap(x, marker == Marker::b);
    if (!at) return;
    set_row(marker, at);
    keep_order();
    show_lines();
    emit changed();
}

void StretchMarkers::clear() {
    // The gesture is dropped even when no marker is set, so the next click places A and a release
    // still to come is not taken for a click.
    next_ = Marker::a;
    dragged_.reset();
    pressed_at_.reset();
    if (!a_ && !b_) return;  // nothing to repaint: a figure being composed is not replotted here
    a_.reset();
    b_.reset();
    show_lines();
    emit changed();
}

void StretchMarkers::press(QPointF position) {
    if (!active_ || !canvas_) return;
    dragging_both_ = false;
    dragged_ = line_near(position);
    if (!dragged_) pressed_at_ = position;
}

void StretchMarkers::move(QPointF position) {
    if (!active_ || !canvas_) return;
    if (dragged_) {
        const std::optional<std::size_t> at = rows_.snap(time_at(position), *dragged_ == Marker::b);
        // Moving within the same row, or where no row is found, neither repaints nor signals.
        if (!at || at == row(*dragged_)) return;
        set_row(*dragged_, at);
        // A marker dragged past the other becomes it.
        if (keep_order()) dragged_ = *dragged_ == Marker::a ? Marker::b : Marker::a;
        show_lines();
        emit changed();
        return;
    }
    if (!pressed_at_) return;
    // The threshold only starts the stretch. Once started, it keeps following the pointer even
    // back close to where it was pressed.
    if (!dragging_both_ && std::abs(position.x() - pressed_at_->x()) < look::stretch_drag_px) return;
    // Set before the rows are looked up, so that a drag which finds no row is still not a click on
    // release.
    dragging_both_ = true;
    const std::optional<std::size_t> a = rows_.snap(time_at(*pressed_at_), false);
    const std::optional<std::size_t> b = rows_.snap(time_at(position), true);
    if (!a || !b) return;
    a_ = a;
    b_ = b;
    // A stretch drawn leftwards arrives with A after B and is turned round here.
    keep_order();
    next_ = Marker::a;
    show_lines();
    emit changed();
}

void StretchMarkers::release(QPointF position) {
    if (!active_ || !canvas_) return;
    // Worked out before the gesture's state is reset below, since it depends on that state.
    const bool click = pressed_at_ && !dragging_both_;
    pressed_at_.reset();
    dragged_.reset();
    dragging_both_ = false;
    if (!click) return;
    const Marker marker = next_;
    // Checked before B is dropped and the turn passes on, so a click that finds no row leaves both
    // as they were.
    if (!rows_.snap(time_at(position), marker == Marker::b)) return;  // off the log
    // Clicks go in pairs: the first sets A and removes the old B, the second sets B, the third
    // starts over.
    if (marker == Marker::a) b_.reset();
    next_ = marker == Marker::a ? Marker::b : Marker::a;
    place(marker, time_at(position));
}

void StretchMarkers::redraw_lines() {
    if (!canvas_) return;
    for (const Line& line : lines_) {
        if (line.line) canvas_->removeItem(line.line);
        if (line.label) canvas_->removeItem(line.label);
    }
    lines_.clear();
    for (const Marker marker : {Marker::a, Marker::b}) {
        if (!row(marker)) continue;
        for (QCPAxisRect* panel : canvas_->panels()) {
            auto* line = canvas_->add_vertical_line(*panel, layer_);
            line->setPen(QPen(look::stretch_marker_color, look::stretch_marker_width_px));
            line->setObjectName(marker == Marker::a ? "marker_a" : "marker_b");

            auto* label = new QCPItemText(canvas_);
            label->setLayer(layer_);
            label->position->setAxes(panel->axis(QCPAxis::atBottom), panel->axis(QCPAxis::atLeft));
            label->position->setAxisRect(panel);
            label->position->setTypeX(QCPItemPosition::ptPlotCoords);
            // Horizontally the label follows the time axis, vertically it is a fraction of the
            // panel's height, so it stays at the top whatever the value axis shows.
            label->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
            label->setClipAxisRect(panel);
            // A's name right of its line, B's left of it: both inside the stretch, so
            // that neither is cut off when the view is zoomed to it.
            label->setPositionAlignment((marker == Marker::a ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignTop);
            label->setPadding(QMargins(3, 1, 3, 1));
            label->setText(marker == Marker::a ? QStringLiteral("A") : QStringLiteral("B"));
            QFont font = canvas_->font();
            font.setPointSizeF(look::stretch_label_font_pt);
            font.setBold(true);
            label->setFont(font);
            label->setColor(look::stretch_marker_color);
            label->setSelectable(false);
            label->setObjectName(marker == Marker::a ? "marker_a_label" : "marker_b_label");
            lines_.push_back({line, label, marker});
        }
    }
    place_lines();
}

void StretchMarkers::place_lines() {
    for (const Line& line : lines_) {
        // Needs the row of each line's marker to be set; show_lines() checks this before coming
        // here, and redraw_lines() makes lines for set markers only.
        const double x = rows_.x_of(*row(line.marker));
        line.line->point1->setCoords(x, 0);
        line.line->point2->setCoords(x, 1);
        line.label->position->setCoords(x, 0);
    }
}

void StretchMarkers::show_lines() {
    if (!canvas_) return;
    // The lines as they stand are moved; any gone with a recomposed figure, or
    // a marker set or cleared, makes them again.
    const std::size_t wanted = (a_ ? 1u : 0u) + (b_ ? 1u : 0u);
    // With three panels, A alone needs 3 lines and both markers 6. The count misses one marker
    // replaced by the other, which the row check in the loop catches.
    bool whole = lines_.size() == wanted * canvas_->panels().size();
    for (const Line& line : lines_) whole = whole && line.line && line.label && row(line.marker);
    if (!whole)
        redraw_lines();
    else
        place_lines();
    layer_->replot();
}

}  // namespace logview::chart
