#pragma once

#include <qcustomplot.h>

#include <memory>

#include "log/index/time_axis.h"

namespace logview::chart {

// The gaps of a time axis as a light veil over the full height of one panel,
// behind the curves. Draws only the gaps in view at least min_device_pixels
// wide at the view's scale (narrower ones show as breaks in the curves only,
// or a logger's thousands of short pauses turn a zoomed-out plot grey), and
// neighbours closer than a pixel as one.
// Made once per panel; nothing to draw without an axis.
class GapShading : public QCPLayerable {
public:
    explicit GapShading(QCPAxisRect& panel);

    void set_axis(std::shared_ptr<const TimeAxis> axis) { axis_ = std::move(axis); }

    static constexpr double min_device_pixels = 3;

    // Pixel spans drawn for the view now, left to right, on a device of
    // `device_pixel_ratio` device pixels a pixel (for tests; 0: the plot's own).
    std::vector<std::pair<int, int>> spans(double device_pixel_ratio = 0) const;

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    QRect clipRect() const override;
    void draw(QCPPainter* painter) override;

private:
    QCPAxisRect& panel_;
    std::shared_ptr<const TimeAxis> axis_;
};

}  // namespace logview::chart
