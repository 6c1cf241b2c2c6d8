/*
 * Finds the rows at a time position, words the reading shown for them, and keeps one vertical line
 * per chart panel at that position. The row searches and the text are free functions without
 * state; the lines share a canvas and its buffered layer. Lines start hidden, are made anew when
 * the figure is recomposed, and appear at the next show_at, which also rebuilds them if the set no
 * longer matches the panels.
 */
#include "data_cursor.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

#include "chart/chart_types.h"
#include "chart_canvas.h"
#include "chart_look.h"
#include "log/text/summary_text.h"

namespace logview::chart {
namespace {

// NaN stands for a missing value and gives the dash alone, without the unit; 27.44 with one
// decimal and " °C" gives "27.4 °C".
QString value_or_dash(double value, int decimals, const QString& unit) {
    return std::isnan(value) ? QStringLiteral("—") : QString::fromStdString(format_fixed(value, decimals)) + unit;
}

}  // namespace

std::optional<std::size_t> first_row_at(const TimePositions& positions, std::size_t position) {
    // The positions as a whole are not sorted, as a later run may start lower than the one before
    // ended, so each run is searched by itself. With rows 0 1 1 2 | 1 2 3 in two runs, position 1
    // gives row 1.
    for (std::size_t run = 0; run < positions.run_count(); ++run) {
        const auto begin = positions.x.begin() + static_cast<std::ptrdiff_t>(positions.run_begin(run));
        const auto end = positions.x.begin() + static_cast<std::ptrdiff_t>(positions.run_end(run));
        const auto found = std::lower_bound(begin, end, position);
        // lower_bound may stop at a larger position or at the run's end, so the match has to be
        // checked before the row is taken.
        if (found != end && *found == position) return static_cast<std::size_t>(found - positions.x.begin());
    }
    return std::nullopt;
}

std::optional<std::size_t> last_row_at(const TimePositions& positions, std::size_t position) {
    // Runs are walked from the last to the first; the decrement inside the condition lets the
    // unsigned index stop after run 0 without wrapping into the loop body.
    for (std::size_t run = positions.run_count(); run-- > 0;) {
        const auto begin = positions.x.begin() + static_cast<std::ptrdiff_t>(positions.run_begin(run));
        const auto end = positions.x.begin() + static_cast<std::ptrdiff_t>(positions.run_end(run));
        // upper_bound lands one past the last equal position, so the row is the one before it. For
        // rows 0 1 1 2 | 1 2 3 and position 1 it stops at row 5 and gives row 4.
        const auto found = std::upper_bound(begin, end, position);
        if (found != begin && *(found - 1) == position) return static_cast<std::size_t>(found - 1 - positions.x.begin());
    }
    return std::nullopt;
}

QString cursor_text(const CursorReading& reading) {
    if (reading.in_gap) return look::gap_reading + QLatin1Char(' ') + QString::fromStdString(reading.label);
    QString time = QString::fromStdString(reading.label);
    if (!reading.local_time.empty()) time += QStringLiteral(" (%1)").arg(QString::fromStdString(reading.local_time));
    QString text = QStringLiteral("Время: %1   Ток: %2").arg(time, value_or_dash(reading.current, 3, " A"));
    // An absent optional leaves the whole entry out, while a present NaN keeps the label and shows
    // a dash; the charge below works alike.
    if (reading.smoothed) text += QStringLiteral("   Сглаж.: ") + value_or_dash(*reading.smoothed, 3, " A");
    text += QStringLiteral("   Темп.: ") + value_or_dash(reading.temperature, 1, " °C");
    if (reading.charge) text += QStringLiteral("   Заряд: ") + value_or_dash(*reading.charge, 3, QStringLiteral(" \u0410·ч"));
    for (std::size_t i = 0; i < reading.columns.size(); ++i) {
        // A column without its own number of decimals is shown with 3, so the decimals list may be
        // shorter than the columns.
        const int decimals = i < reading.column_decimals.size() ? reading.column_decimals[i] : 3;
        text += QStringLiteral("   ") + QString::fromStdString(reading.columns[i].first) + QStringLiteral(": ") +
                value_or_dash(reading.columns[i].second, decimals, {});
    }
    return text;
}

CursorLines::CursorLines(ChartCanvas& canvas) : canvas_(&canvas) {
    // On the plot's top layer, which has a paint buffer of its own (the zoom
    // rectangle's), so that moving the line repaints only that. A layer of its
    // own between the curves and the axes cut the figure's other layers into
    // two more buffers, each cleared and laid over the window at every repaint
    // (1.5 to 2.5 ms of a pan's repaint in the window). Above the axes, the
    // line meets them only at the panel's edge.
    layer_ = canvas.layer(QStringLiteral("overlay"));
    layer_->setMode(QCPLayer::lmBuffered);
    make_lines();
    QObject::connect(&canvas, &ChartCanvas::recomposed, &canvas, [this] { make_lines(); });
}

void CursorLines::make_lines() {
    if (!canvas_) return;
    // Recomposing the figure deletes its items, which turns these pointers null; only lines still
    // alive are removed from the canvas.
    for (const auto& line : lines_)
        if (line) canvas_->removeItem(line);
    lines_.clear();
    const auto line_in = [&](QCPAxisRect* panel) {
        auto* line = canvas_->add_vertical_line(*panel, layer_);
        line->setPen(QPen(look::cursor_color, look::cursor_width_px));
        line->setVisible(false);
        line->setObjectName("data_cursor");
        return line;
    };
    for (QCPAxisRect* panel : canvas_->panels()) lines_.emplace_back(line_in(panel));
}

bool CursorLines::whole() const {
    // A changed panel count or a line deleted with its figure both call for a rebuild.
    if (!canvas_ || lines_.size() != canvas_->panels().size()) return false;
    for (const auto& line : lines_)
        if (!line) return false;
    return true;
}

void CursorLines::show_at(double position) {
    if (!whole()) make_lines();
    if (!whole()) return;  // the canvas is gone
    for (const auto& line : lines_) {
        // Two points with the same x and different y fix a vertical line; an item of this type
        // runs on past both of them.
        line->point1->setCoords(position, 0);
        line->point2->setCoords(position, 1);
        line->setVisible(true);
    }
    layer_->replot();
}

void CursorLines::hide() {
    // Returning early spares a repaint when there is nothing to hide.
    if (!visible()) return;
    for (const auto& line : lines_)
        if (line) line->setVisible(false);
    layer_->replot();
}

// The first line speaks for them all, as show_at and hide switch them together.
bool CursorLines::visible() const { return !lines_.empty() && lines_.front() && lines_.front()->visible(); }

double CursorLines::position() const {
    // Gives 0 when there is no line, which can also be a real position; visible() tells the two
    // apart. Hiding leaves the last position in place.
    return !lines_.empty() && lines_.front() ? lines_.front()->point1->coords().x() : 0;
}

}  // namespace logview::chart
