#pragma once

#include <qcustomplot.h>

#include <memory>

#include "log/index/time_axis.h"

namespace logview::chart {

// The gaps of a time axis as a light veil over the full height of one panel,
// behind the curves. Draws only the gaps in view, neighbours closer than a
// pixel as one: a log with a pause every few thousand rows has thousands.
// Made once per panel; nothing to draw without an axis.
class GapShading : public QCPLayerable {
public:
    explicit GapShading(QCPAxisRect& panel);

    void set_axis(std::shared_ptr<const TimeAxis> axis) { axis_ = std::move(axis); }

    // Pixel spans drawn for the view now, left to right (for tests).
    std::vector<std::pair<int, int>> spans() const;

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    QRect clipRect() const override;
    void draw(QCPPainter* painter) override;

private:
    QCPAxisRect& panel_;
    std::shared_ptr<const TimeAxis> axis_;
};

}  // namespace logview::chart
