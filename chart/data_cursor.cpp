#include "data_cursor.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

#include "chart/log_chart.h"
#include "chart_canvas.h"
#include "chart_look.h"

namespace logview::chart {
namespace {

QString value_or_dash(double value, int decimals, const QString& unit) {
    // QString::number writes a point whatever the locale, and a hyphen-minus.
    return std::isnan(value) ? QStringLiteral("—") : QString::number(value, 'f', decimals) + unit;
}

}  // namespace

std::optional<std::size_t> first_row_at(const TimePositions& positions, std::size_t position) {
    for (std::size_t run = 0; run < positions.run_count(); ++run) {
        const auto begin = positions.x.begin() + static_cast<std::ptrdiff_t>(positions.run_begin(run));
        const auto end = positions.x.begin() + static_cast<std::ptrdiff_t>(positions.run_end(run));
        const auto found = std::lower_bound(begin, end, position);
        if (found != end && *found == position) return static_cast<std::size_t>(found - positions.x.begin());
    }
    return std::nullopt;
}

QString cursor_text(const CursorReading& reading) {
    if (reading.in_gap) return look::gap_reading + QLatin1Char(' ') + QString::fromStdString(reading.label);
    QString text = QStringLiteral("Время: %1   Ток: %2")
                       .arg(QString::fromStdString(reading.label), value_or_dash(reading.current, 3, " A"));
    if (reading.smoothed) text += QStringLiteral("   Сглаж.: ") + value_or_dash(*reading.smoothed, 3, " A");
    return text + QStringLiteral("   Темп.: ") + value_or_dash(reading.temperature, 1, " °C");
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
    const auto line_in = [&](QCPAxisRect* panel) {
        auto* line = new QCPItemStraightLine(canvas_);
        line->setLayer(layer_);
        for (QCPItemPosition* point : {line->point1, line->point2}) {
            point->setAxes(panel->axis(QCPAxis::atBottom), panel->axis(QCPAxis::atLeft));
            point->setAxisRect(panel);
            point->setTypeX(QCPItemPosition::ptPlotCoords);
            point->setTypeY(QCPItemPosition::ptAxisRectRatio);
        }
        line->point1->setCoords(0, 0);
        line->point2->setCoords(0, 1);
        line->setClipAxisRect(panel);
        line->setPen(QPen(look::cursor_color, look::cursor_width_px));
        line->setSelectable(false);
        line->setVisible(false);
        line->setObjectName("data_cursor");
        return line;
    };
    upper_ = line_in(canvas_->current_panel());
    lower_ = line_in(canvas_->temperature_panel());
}

void CursorLines::show_at(double position) {
    if (!upper_ || !lower_) make_lines();
    if (!upper_ || !lower_) return;  // the canvas is gone
    for (QCPItemStraightLine* line : {upper_.data(), lower_.data()}) {
        line->point1->setCoords(position, 0);
        line->point2->setCoords(position, 1);
        line->setVisible(true);
    }
    layer_->replot();
}

void CursorLines::hide() {
    if (!upper_ || !lower_ || !upper_->visible()) return;
    upper_->setVisible(false);
    lower_->setVisible(false);
    layer_->replot();
}

bool CursorLines::visible() const { return upper_ && upper_->visible(); }

double CursorLines::position() const { return upper_ ? upper_->point1->coords().x() : 0; }

}  // namespace logview::chart
