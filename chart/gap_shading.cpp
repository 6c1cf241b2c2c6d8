/*
 * Shades the stretches of a panel that the time axis reports as gaps. On each repaint draw asks
 * spans for pixel columns, already clipped to the view and merged, and fills them over the panel's
 * height. Without a time axis there is nothing to shade.
 */
#include "gap_shading.h"

#include <algorithm>
#include <cmath>

#include "chart_look.h"

namespace logview::chart {

GapShading::GapShading(QCPAxisRect& panel)
    : QCPLayerable(panel.parentPlot(), QStringLiteral("background")), panel_(panel) {
    setObjectName("gap_shading");
}

void GapShading::applyDefaultAntialiasingHint(QCPPainter* painter) const { painter->setAntialiasing(false); }

QRect GapShading::clipRect() const { return panel_.rect(); }

std::vector<std::pair<int, int>> GapShading::spans(double device_pixel_ratio) const {
    std::vector<std::pair<int, int>> out;
    if (device_pixel_ratio <= 0) device_pixel_ratio = parentPlot()->bufferDevicePixelRatio();
    const double narrowest = min_device_pixels / device_pixel_ratio;
    if (!axis_ || axis_->gap_rows().empty()) return out;
    const QCPAxis& time = *panel_.axis(QCPAxis::atBottom);
    const QCPRange view = time.range();
    const TimeAxis& axis = *axis_;
    const std::vector<std::size_t>& gaps = axis.gap_rows();
    // Gaps end in row order, so the first one ending in view is found by halves.
    auto gap = std::partition_point(gaps.begin(), gaps.end(), [&](std::size_t row) { return axis.x(row) < view.lower; });
    // A listed row is the one after its gap, so the gap runs from the row before it to that row.
    for (; gap != gaps.end() && axis.x(*gap - 1) <= view.upper; ++gap) {
        // Measured before clipping, so a wide gap mostly out of view keeps its shade.
        if (std::abs(time.coordToPixel(axis.x(*gap)) - time.coordToPixel(axis.x(*gap - 1))) < narrowest) continue;
        const int left = static_cast<int>(std::floor(time.coordToPixel(std::max(axis.x(*gap - 1), view.lower))));
        const int right = static_cast<int>(std::ceil(time.coordToPixel(std::min(axis.x(*gap), view.upper))));
        // Touching or overlapping spans become one: 10 to 14 and 15 to 18 give 10 to 18.
        if (!out.empty() && left <= out.back().second + 1)
            out.back().second = std::max(out.back().second, right);
        else
            out.emplace_back(left, right);
    }
    return out;
}

void GapShading::draw(QCPPainter* painter) {
    const QRect rect = panel_.rect();
    // Device pixels: a figure saved at twice the screen's pixels shades gaps half as wide.
    const double ratio = painter->device()->devicePixelRatioF() * std::abs(painter->transform().m11());
    // The right end is exclusive while QRect includes both corners, hence the minus 1; an empty
    // span still fills one column.
    for (const auto& [left, right] : spans(ratio))
        painter->fillRect(QRect(QPoint(left, rect.top()), QPoint(std::max(left, right - 1), rect.bottom())),
                          look::gap_shade);
}

}  // namespace logview::chart
