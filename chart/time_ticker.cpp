/*
 * Spaces the ticks of a chart's time axis and writes their labels. Each step function returns its
 * first candidate that cuts the view into few enough intervals, and the tick counts are taken from
 * that same step. The two tickers hand the axis range to these functions. DurationTicker keeps the
 * step and the days flag from getTickStep for the labels that follow, while TimeTicker looks each
 * label up by position and keeps nothing of the view.
 */
#include "time_ticker.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "chart_look.h"
#include "log/util/hms_text.h"

namespace logview::chart {

namespace {

// Whole steps needed to cover the view, with both ends pushed outward: 3 to 47 at step 10 is
// widened to 0 to 50 and gives 5. The 1e-9, in steps, keeps a quotient such as 5.0000000001 from
// counting as a sixth.
double intervals(double lower, double upper, double step) noexcept {
    return std::ceil(upper / step - 1e-9) - std::floor(lower / step + 1e-9);
}

// The multiples of `step` in [lower, upper].
int ticks(double lower, double upper, double step) noexcept {
    // Here the ends are pulled inward: 3 to 47 at step 10 holds 10, 20, 30 and 40, so 4 - 1 + 1 =
    // 4.
    return static_cast<int>(std::floor(upper / step + 1e-9) - std::ceil(lower / step - 1e-9)) + 1;
}

}  // namespace

double major_tick_step(double lower, double upper) noexcept {
    // Must come before the search: with an infinite or NaN end no interval count would ever pass
    // the test, and the loop below has no other exit.
    if (!std::isfinite(lower) || !std::isfinite(upper) || upper <= lower) return 1.0;
    const double span = upper - lower;
    // Start one decade below the smallest step that could do, at least 10^0.
    double decade = std::pow(10.0, std::max(0.0, std::floor(std::log10(span / look::max_major_intervals)) - 1));
    for (;; decade *= 10)
        for (double mantissa : look::major_step_mantissas)
            if (const double step = mantissa * decade; intervals(lower, upper, step) <= look::max_major_intervals)
                return step;
}

int major_tick_count(double lower, double upper) noexcept { return ticks(lower, upper, major_tick_step(lower, upper)); }

double duration_tick_step(double lower, double upper) noexcept {
    if (!std::isfinite(lower) || !std::isfinite(upper) || upper <= lower) return 1.0;
    // The first fit wins, so the result is the smallest step only while the list runs upward.
    for (const double step : look::duration_steps_s)
        if (intervals(lower, upper, step) <= look::max_major_intervals) return step;
    constexpr double day = 86400;
    for (double decade = 1;; decade *= 10)
        for (const double mantissa : {1.0, 2.0, 5.0})
            if (intervals(lower, upper, mantissa * decade * day) <= look::max_major_intervals)
                return mantissa * decade * day;
}

int duration_tick_count(double lower, double upper) noexcept {
    return ticks(lower, upper, duration_tick_step(lower, upper));
}

QString duration_text(double seconds, int decimals) {
    const bool negative = seconds < 0;
    double scale = 1;
    for (int d = 0; d < decimals; ++d) scale *= 10;
    // Rounding is done once, in the smallest unit shown, so carries reach the minutes and hours:
    // 59.96 with one decimal becomes 600 tenths, "0:01:00.0". A value that rounds to zero, such as
    // -0.04, loses its minus sign.
    const auto units = static_cast<long long>(std::llround(std::abs(seconds) * scale));
    const auto per_second = static_cast<long long>(scale);
    QString text = negative && units > 0 ? QStringLiteral("-") : QString();
    text += QString::fromStdString(format_hms(static_cast<std::uint64_t>(units / per_second)));
    if (decimals > 0) text += QStringLiteral(".%1").arg(units % per_second, decimals, 10, QLatin1Char('0'));
    return text;
}

QString reading_duration_text(double seconds) {
    if (std::abs(seconds - std::round(seconds)) < 5e-4) return duration_text(seconds, 0);
    // 1.25 is written as "0:00:01.250" and trimmed to "0:00:01.25".
    QString text = duration_text(seconds, 3);
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    return text;
}

double DurationTicker::getTickStep(const QCPRange& range) {
    step_ = duration_tick_step(range.lower, range.upper);
    days_ = range.size() >= look::days_label_from_s;
    return step_;
}

QString days_text(double seconds) {
    // Rounds to minutes before splitting, so 86399 s becomes 1440 minutes and reads "1 д 00:00",
    // not 24 hours.
    const auto minutes = static_cast<long long>(std::llround(std::max(seconds, 0.0) / 60));
    return QStringLiteral("%1 д %2:%3")
        .arg(minutes / (24 * 60))
        .arg(minutes / 60 % 24, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

int DurationTicker::getSubTickCount(double) { return look::minor_ticks_per_interval; }

QString DurationTicker::getTickLabel(double tick, const QLocale&, QChar, int) {
    // A tick is a computed multiple of the step, so the one at zero or at the last row may miss it
    // by a rounding error and would lose its label without this margin.
    const double slack = step_ * 1e-6;
    if (!axis_ || tick < -slack || tick > axis_->last_x() + slack) return {};
    if (days_) return days_text(tick);
    return duration_text(std::max(tick, 0.0), step_ < 1 ? 1 : 0);
}

double TimeTicker::getTickStep(const QCPRange& range) { return major_tick_step(range.lower, range.upper); }

int TimeTicker::getSubTickCount(double) { return look::minor_ticks_per_interval; }

QString TimeTicker::getTickLabel(double tick, const QLocale&, QChar, int) {
    const TimeLabels& labels = *labels_;
    // label_near cuts a label past look::cached_tick_label_bytes before copying it (a damaged
    // log's may be megabytes): one no longer than that is whole already.
    std::string label = labels.label_near(tick);
    if (label.size() <= look::cached_tick_label_bytes) return QString::fromStdString(label);
    // A label that long is never an H:MM:SS one, so it is kept as text.
    const double last = static_cast<double>(labels.size() - 1);
    // A tick off the ends has an empty label and has already returned, so there is at least one
    // position here and the clamp only takes up rounding.
    std::string_view whole = labels.text_at(static_cast<std::size_t>(std::round(std::clamp(tick, 0.0, last))));
    const bool cut = whole.size() > look::max_tick_label_bytes;
    if (cut) {
        // whole[end] is the first byte left out. If it continues a UTF-8 character, the cut moves
        // back to that character's lead byte and drops it entirely.
        std::size_t end = look::max_tick_label_bytes;
        while (end > 0 && (static_cast<unsigned char>(whole[end]) & 0xC0) == 0x80) --end;  // whole characters
        whole = whole.substr(0, end);
    }
    label.assign(whole);
    if (cut) label += "…";
    if (plot_ && plot_->plottingHints().testFlag(QCP::phCacheLabels))
        plot_->setPlottingHint(QCP::phCacheLabels, false);  // takes effect in this replot, which draws after the ticks
    return QString::fromStdString(label);
}

}  // namespace logview::chart
