#pragma once

#include <qcustomplot.h>

#include <QPointer>

#include <memory>

#include "log/index/time_axis.h"
#include "log/index/time_positions.h"

namespace logview::chart {

// Step between major time ticks for the view [lower, upper]: the smallest of
// 1, 2, 2.5, 5 or 10 times a power of ten (at least 1, one position) that splits
// the view, extended to whole steps, into at most look::max_major_intervals.
double major_tick_step(double lower, double upper) noexcept;

// Number of major ticks inside [lower, upper] with that step.
int major_tick_count(double lower, double upper) noexcept;

// Step between major ticks of a time axis (seconds) for the view [lower,
// upper]: the smallest of look::duration_steps_s, then whole days at 1, 2 and
// 5 times a power of ten, that splits the view, extended to whole steps, into
// at most look::max_major_intervals.
double duration_tick_step(double lower, double upper) noexcept;
int duration_tick_count(double lower, double upper) noexcept;

// A duration as H:MM:SS, the hours unpadded and unbounded, with `decimals`
// digits of a second (rounded), e.g. "2744:05:47", "0:00:00.5".
QString duration_text(double seconds, int decimals);
// A duration read back from the chart: whole seconds, or milliseconds when it has them.
QString reading_duration_text(double seconds);
// A duration of days as a tick label, "N д HH:MM" (to the nearest minute; 0 below 0).
QString days_text(double seconds);

// Ticks of a time axis: at duration_tick_step, one minor tick between, the
// durations as labels (tenths of a second under a step of 1 s; "N д HH:MM"
// in a view of look::days_label_from_s or more); none below 0 or beyond the last row.
class DurationTicker : public QCPAxisTicker {
public:
    // The axis may grow (a followed log) while the ticker labels it.
    explicit DurationTicker(std::shared_ptr<const TimeAxis> axis) : axis_(std::move(axis)) {}

protected:
    double getTickStep(const QCPRange& range) override;
    int getSubTickCount(double tickStep) override;
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;

private:
    std::shared_ptr<const TimeAxis> axis_;
    double step_ = 1;    // of the ticks being labelled: generate() asks for the step first
    bool days_ = false;  // the view is days long: the labels count days
};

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
