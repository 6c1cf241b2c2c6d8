/*
 * Turns a log table, or a range of its rows, into charge, current and temperature figures and
 * writes them out as labelled text lines. compute_statistics is the whole-table case of
 * compute_range_statistics, which passes once over the currents, weighting charge by each row's
 * interval, and once over the temperatures. format_statistics turns the figures into lines, and
 * join_lines glues lines into one text. The table is only read and nothing is kept between calls.
 */
#include "log/log_statistics.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <string_view>

#include "log/row_values.h"

namespace logview {
namespace {

// Fixed-point text, rounded to nearest, independent of the process locale. A
// negative value keeps its sign even when it rounds to zero ("-0.000" says the
// balance was slightly negative); only a zero itself, -0.0 included, is unsigned.
// A value that is not finite (charges past a double's range) reads "inf",
// "-inf" or "nan", never "-nan".
std::string fixed(double value, int decimals) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    if (value == 0.0) value = 0.0;
    // The largest double has 309 digits before the point. With a sign and the point, up to 89
    // decimals still fit, so result.ec is not checked for the 1 to 3 decimals used here.
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, result.ptr);
}

std::string temperature_line(std::string_view label, const std::optional<double>& value) {
    std::string line = "  • " + std::string(label) + ": ";
    return value ? line + fixed(*value, 1) + "°C" : line + "—";
}

}  // namespace

LogStatistics compute_statistics(const LogTable& table) {
    return compute_range_statistics(table, 0, table.row_count()).statistics;
}

RangeStatistics compute_range_statistics(const LogTable& table, std::size_t first, std::size_t end) {
    RangeStatistics range;
    LogStatistics& statistics = range.statistics;
    end = std::min(end, table.row_count());
    // Bounded by the end already clamped above, so end - first cannot wrap around. With 10 rows,
    // the range 12 to 20 becomes 10 to 10, which is empty.
    first = std::min(first, end);
    const std::span<const double> currents = table.current_A().subspan(first, end - first);
    const std::span<const double> temperatures = table.temperature_C().subspan(first, end - first);
    // Built over the whole table, hence indexed by first + i below and not by i.
    const RowIntervals intervals(table);

    double charge_in = 0.0;
    double charge_out = 0.0;
    double sum_pos = 0.0;
    double sum_neg = 0.0;
    std::size_t count_pos = 0;
    std::size_t count_neg = 0;
    double max_pos = 0.0;
    double min_neg = 0.0;
    for (std::size_t i = 0; i < currents.size(); ++i) {
        const double current = current_or_zero(currents[i]);
        const double dt = intervals[first + i];
        // Added before the sign test, so rows with no current still count towards the duration.
        range.duration_s += dt;
        if (current > 0.0) {
            charge_in += current * dt;
            sum_pos += current;
            max_pos = count_pos == 0 ? current : std::max(max_pos, current);
            ++count_pos;
        } else if (current < 0.0) {
            charge_out += -current * dt;
            sum_neg += current;
            min_neg = count_neg == 0 ? current : std::min(min_neg, current);
            ++count_neg;
        }  // zero or missing: counts in none of the current figures
    }
    // Ampere-seconds to ampere-hours: 2 A held for 1800 s is 3600 / 3600 = 1.0.
    statistics.total_in = charge_in / 3600.0;
    statistics.total_out = charge_out / 3600.0;
    statistics.net_balance = statistics.total_in - statistics.total_out;
    statistics.max_pos = max_pos;
    statistics.min_neg = min_neg;
    // A plain mean over rows, not weighted by dt: rows of 1 A and 3 A give 2 A however long each
    // lasted. The count test avoids 0 / 0.
    statistics.avg_pos = count_pos > 0 ? sum_pos / static_cast<double>(count_pos) : 0.0;
    statistics.avg_neg = count_neg > 0 ? sum_neg / static_cast<double>(count_neg) : 0.0;

    double temp_sum = 0.0;
    std::size_t temp_count = 0;
    double temp_min = 0.0;
    double temp_max = 0.0;
    for (const double temperature : temperatures) {
        if (std::isnan(temperature)) continue;
        // The first reading seeds both extremes; starting from 0.0 would report a minimum of 0 for
        // a log that stays between 20 and 25 degrees.
        temp_min = temp_count == 0 ? temperature : std::min(temp_min, temperature);
        temp_max = temp_count == 0 ? temperature : std::max(temp_max, temperature);
        temp_sum += temperature;
        ++temp_count;
    }
    // Without a single reading the three values stay empty, and temperature_line shows a dash for
    // them.
    if (temp_count > 0) {
        statistics.temp_min = temp_min;
        statistics.temp_max = temp_max;
        statistics.temp_mean = temp_sum / static_cast<double>(temp_count);
    }
    return range;
}

std::vector<std::string> format_statistics(const LogStatistics& s) {
    return {
        "📊 Статистика:",
        "",
        "⚡ Ток:",
        "  • Получено: " + fixed(s.total_in, 3) + " А·ч",
        "  • Отдано: " + fixed(s.total_out, 3) + " А·ч",
        "  • Чисто: " + fixed(s.net_balance, 3) + " А·ч",
        "  • Макс (+): " + fixed(s.max_pos, 2) + " А",
        "  • Мин (−): " + fixed(s.min_neg, 2) + " А",
        "  • Ср. (+): " + fixed(s.avg_pos, 2) + " А",
        "  • Ср. (−): " + fixed(s.avg_neg, 2) + " А",
        "",
        "🌡 Температура:",
        temperature_line("Min", s.temp_min),
        temperature_line("Max", s.temp_max),
        temperature_line("Средн.", s.temp_mean),
    };
}

std::string join_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

}  // namespace logview
