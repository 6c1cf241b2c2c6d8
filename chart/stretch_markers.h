#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

class QCPItemStraightLine;
class QCPItemText;
class QCPLayer;
class QMouseEvent;

namespace logview::chart {

class ChartCanvas;

// Markers A and B of the stretch tool: two rows of the log, each shown as a
// vertical line across every panel labelled A or B. With the tool on, the
// first click sets A, the second B, a third starts again at A; a drag sets
// both; dragging a marker's line moves it. A snaps to the first row at the
// time position under the pointer, B to the last; when B lands left of A the
// two swap. The rows stay whatever the view does; the lines are made again
// whenever the figure is composed again (which clears every item).
class StretchMarkers : public QObject {
    Q_OBJECT
public:
    enum class Marker { a, b };

    // How markers meet the log: the row a marker snaps to at time coordinate
    // x (the first or the last row at the nearest position; nothing off the
    // log), and the x of a row.
    struct Rows {
        std::function<std::optional<std::size_t>(double x, bool last)> snap;
        std::function<double(std::size_t row)> x_of;
    };

    StretchMarkers(ChartCanvas& canvas, Rows rows);

    // Whether clicks and drags on the canvas set markers.
    void set_active(bool active) { active_ = active; }

    std::optional<std::size_t> row(Marker marker) const noexcept { return marker == Marker::a ? a_ : b_; }
    // Sets a marker at time coordinate x as a click there would; swaps when B ends left of A.
    void place(Marker marker, double x);
    // Both markers gone.
    void clear();
    // Makes the lines again where the markers stand, across the panels there are now.
    void redraw_lines();

    // Mouse events of the canvas, in its pixels (the canvas's own are routed here while active).
    void press(QPointF position);
    void move(QPointF position);
    void release(QPointF position);

signals:
    // A marker was set, moved or cleared.
    void changed();

private:
    double time_at(QPointF position) const;
    void set_row(Marker marker, std::optional<std::size_t> at);
    std::optional<Marker> line_near(QPointF position) const;
    // B left of A: the two swap, each snapping by its new letter's rule; true when they did.
    bool keep_order();
    // The lines where the markers stand now, the overlay repainted.
    void show_lines();
    // The lines there are moved to where the markers stand.
    void place_lines();

    QPointer<ChartCanvas> canvas_;
    Rows rows_;
    QCPLayer* layer_ = nullptr;
    bool active_ = false;
    std::optional<std::size_t> a_, b_;
    Marker next_ = Marker::a;  // what the next click sets
    std::optional<Marker> dragged_;
    std::optional<QPointF> pressed_at_;  // a press not yet a click or a drag
    bool dragging_both_ = false;
    struct Line {
        QPointer<QCPItemStraightLine> line;
        QPointer<QCPItemText> label;
        Marker marker;
    };
    std::vector<Line> lines_;
};

}  // namespace logview::chart
