#include "time_ticker.h"

#include <cmath>

#include "chart_look.h"

namespace logview::chart {

namespace {

double intervals(double lower, double upper, double step) noexcept {
    return std::ceil(upper / step - 1e-9) - std::floor(lower / step + 1e-9);
}

}  // namespace

double major_tick_step(double lower, double upper) noexcept {
    if (!std::isfinite(lower) || !std::isfinite(upper) || upper <= lower) return 1.0;
    const double span = upper - lower;
    // Start one decade below the smallest step that could do, at least 10^0.
    double decade = std::pow(10.0, std::max(0.0, std::floor(std::log10(span / look::max_major_intervals)) - 1));
    for (;; decade *= 10)
        for (double mantissa : look::major_step_mantissas)
            if (const double step = mantissa * decade; intervals(lower, upper, step) <= look::max_major_intervals)
                return step;
}

int major_tick_count(double lower, double upper) noexcept {
    const double step = major_tick_step(lower, upper);
    return static_cast<int>(std::floor(upper / step + 1e-9) - std::ceil(lower / step - 1e-9)) + 1;
}

double TimeTicker::getTickStep(const QCPRange& range) { return major_tick_step(range.lower, range.upper); }

int TimeTicker::getSubTickCount(double) { return look::minor_ticks_per_interval; }

QString TimeTicker::getTickLabel(double tick, const QLocale&, QChar, int) {
    return QString::fromStdString(labels_->label_near(tick));
}

}  // namespace logview::chart
