#pragma once

#include <QPointer>

#include <cstddef>
#include <optional>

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

// "Время: 1:17:30   Ток: -2.881 A   Темп.: 27.4 °C", with "Сглаж.: …" after the
// current when the curve is smoothed and "—" for a missing value; over a gap
// of a time axis "разрыв 2:00:01".
QString cursor_text(const CursorReading& reading);

// A thin vertical line across both panels at the time position under the
// pointer. It lives on a layer of its own, so moving it repaints only itself,
// and is made anew whenever the figure is composed again (which clears every item).
class CursorLines {
public:
    explicit CursorLines(ChartCanvas& canvas);

    void show_at(double position);
    void hide();
    bool visible() const;
    double position() const;

private:
    void make_lines();

    QPointer<ChartCanvas> canvas_;
    QCPLayer* layer_ = nullptr;
    QPointer<QCPItemStraightLine> upper_;
    QPointer<QCPItemStraightLine> lower_;
};

}  // namespace logview::chart
