#pragma once

#include <QPointer>

#include <cstddef>
#include <optional>
#include <vector>

#include "log/index/time_positions.h"

class QCPItemStraightLine;
class QCPLayer;

namespace logview::chart {

class ChartCanvas;
struct CursorReading;

// The first row whose time position is `position`, or nothing when no row has
// it. Positions are numbered in order of first appearance, so the row is found
// in the first run of rows (positions never going back within one) that holds it.
std::optional<std::size_t> first_row_at(const TimePositions& positions, std::size_t position);
// The last row whose time position is `position`, or nothing: found in the last run that holds it.
std::optional<std::size_t> last_row_at(const TimePositions& positions, std::size_t position);

// "Время: 1:17:30   Ток: -2.881 A   Темп.: 27.4 °C", with "Сглаж.: …" after the
// current when the curve is smoothed, "Заряд: 2.498 А·ч" at the end while the
// charge panel is shown, and "—" for a missing value; over a gap of a time
// axis "разрыв 2:00:01".
QString cursor_text(const CursorReading& reading);

// A thin vertical line across every panel at the time position under the
// pointer. It lives on the plot's top layer ("overlay"), which is buffered
// apart from the figure, so moving it repaints only that layer; it is made
// anew whenever the figure is composed again (which clears every item).
class CursorLines {
public:
    explicit CursorLines(ChartCanvas& canvas);

    void show_at(double position);
    void hide();
    bool visible() const;
    double position() const;

private:
    void make_lines();
    // Whether there is a line for each panel the canvas has now.
    bool whole() const;

    QPointer<ChartCanvas> canvas_;
    QCPLayer* layer_ = nullptr;  // the canvas's "overlay"
    std::vector<QPointer<QCPItemStraightLine>> lines_;  // one per panel, top to bottom
};

}  // namespace logview::chart
