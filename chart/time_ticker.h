#pragma once

#include <qcustomplot.h>

#include <QPointer>

#include <memory>

#include "log/index/time_positions.h"

namespace logview::chart {

// Step between major time ticks for the view [lower, upper]: the smallest of
// 1, 2, 2.5, 5 or 10 times a power of ten (at least 1, one position) that splits
// the view, extended to whole steps, into at most look::max_major_intervals.
double major_tick_step(double lower, double upper) noexcept;

// Number of major ticks inside [lower, upper] with that step.
int major_tick_count(double lower, double upper) noexcept;

// Major ticks on the time positions, one minor tick between two majors, and
// the elapsed-time label of the nearest position, whole (up to
// look::max_tick_label_bytes), as tick label; none beyond the first and last positions. A plot given here stops caching its
// tick labels as pictures once a label longer than look::cached_tick_label_bytes
// is shown: a picture of a long rotated label can take gigabytes, its text not.
class TimeTicker : public QCPAxisTicker {
public:
    explicit TimeTicker(std::shared_ptr<const TimeLabels> labels, QCustomPlot* plot = nullptr)
        : labels_(std::move(labels)), plot_(plot) {}

    const TimeLabels& labels() const noexcept { return *labels_; }
    const std::shared_ptr<const TimeLabels>& shared_labels() const noexcept { return labels_; }
    void set_labels(std::shared_ptr<const TimeLabels> labels) { labels_ = std::move(labels); }

protected:
    double getTickStep(const QCPRange& range) override;
    int getSubTickCount(double tickStep) override;
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;

private:
    std::shared_ptr<const TimeLabels> labels_;
    QPointer<QCustomPlot> plot_;
};

}  // namespace logview::chart
