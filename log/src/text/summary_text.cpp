#include "log/text/summary_text.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace logview {
namespace {

std::string temperature_line(std::string_view label, const std::optional<double>& value) {
    std::string line = "  • " + std::string(label) + ": ";
    return value ? line + format_fixed(*value, 1) + "°C" : line + "—";
}

}  // namespace

// Fixed-point text, rounded to nearest, independent of the process locale. A
// negative value keeps its sign even when it rounds to zero ("-0.000" says the
// balance was slightly negative); only a zero itself, -0.0 included, is unsigned.
// A value that is not finite (charges past a double's range) reads "inf",
// "-inf" or "nan", never "-nan".
std::string format_fixed(double value, int decimals) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    if (value == 0.0) value = 0.0;
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, result.ptr);
}

int decimals_apart(double lowest, double highest) {
    int decimals = 3;
    while (lowest != highest && decimals < 6 && format_fixed(lowest, decimals) == format_fixed(highest, decimals))
        ++decimals;
    return decimals;
}

std::vector<std::string> format_statistics(const LogStatistics& s) {
    return {
        "📊 Статистика:",
        "",
        "⚡ Ток:",
        "  • Получено: " + format_fixed(s.total_in, 3) + " А·ч",
        "  • Отдано: " + format_fixed(s.total_out, 3) + " А·ч",
        "  • Чисто: " + format_fixed(s.net_balance, 3) + " А·ч",
        "  • Макс (+): " + format_fixed(s.max_pos, 2) + " А",
        "  • Мин (−): " + format_fixed(s.min_neg, 2) + " А",
        "  • Ср. (+): " + format_fixed(s.avg_pos, 2) + " А",
        "  • Ср. (−): " + format_fixed(s.avg_neg, 2) + " А",
        "",
        "🌡 Температура:",
        temperature_line("Min", s.temp_min),
        temperature_line("Max", s.temp_max),
        temperature_line("Средн.", s.temp_mean),
    };
}

std::vector<std::string> format_energy(const EnergyStatistics& e) {
    const auto voltage = [](const std::optional<double>& value) { return value ? format_fixed(*value, 3) + " В" : "—"; };
    return {
        "🔋 Энергия:",
        "  • Получено: " + format_fixed(e.wh_in, 3) + " Вт·ч",
        "  • Отдано: " + format_fixed(e.wh_out, 3) + " Вт·ч",
        "  • Чисто: " + format_fixed(e.wh_net, 3) + " Вт·ч",
        "  • Ср. напряжение (заряд): " + voltage(e.mean_v_charge),
        "  • Ср. напряжение (разряд): " + voltage(e.mean_v_discharge),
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
