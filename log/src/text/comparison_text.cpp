/*
 * Builds a text table that compares several sets of figures side by side, with the first set as
 * the baseline. A fixed list pairs each row label with a function that formats its value, so the
 * table builder only walks rows and columns. The same formatters serve plain values and
 * differences, and a flag tells them when to show a plus sign.
 */
#include "log/text/comparison_text.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <functional>
#include <optional>

#include "log/text/summary_text.h"
#include "log/util/hms_text.h"

namespace logview {
namespace {

// A missing or non-finite value becomes a dash. Zero is tested on the rounded text, so a
// difference of 0.0004 at 3 decimals gets no plus.
std::string number(const std::optional<double>& value, int decimals, bool signed_difference) {
    if (!value || !std::isfinite(*value)) return "—";
    const std::string text = format_fixed(*value, decimals);
    return signed_difference && text.front() != '-' && text != format_fixed(0.0, decimals) ? "+" + text : text;
}

// The magnitude is formatted alone and the sign put in front, so a difference of -90 seconds reads
// as minus 0:01:30. One that formats as 0:00:00 stays unsigned.
std::string duration(double seconds, bool signed_difference) {
    if (!std::isfinite(seconds)) return "—";
    const std::string text = format_hms(std::abs(seconds));
    if (!signed_difference) return text;
    if (text == "0:00:00") return text;
    return (seconds < 0 ? "-" : "+") + text;
}

struct Figure {
    const char* name;
    std::function<std::string(const ComparedFigures&, bool difference)> text;
};

// Built once on first call; the order here is the row order.
const std::vector<Figure>& figures_shown() {
    static const std::vector<Figure> shown{
        {"Длительность", [](const ComparedFigures& f, bool d) { return duration(f.duration_s, d); }},
        {"Получено, А·ч", [](const ComparedFigures& f, bool d) { return number(f.charge_in_ah, 3, d); }},
        {"Отдано, А·ч", [](const ComparedFigures& f, bool d) { return number(f.charge_out_ah, 3, d); }},
        {"Чисто, А·ч", [](const ComparedFigures& f, bool d) { return number(f.net_ah, 3, d); }},
        {"Макс (+), А", [](const ComparedFigures& f, bool d) { return number(f.peak_charge_a, 2, d); }},
        {"Мин (−), А", [](const ComparedFigures& f, bool d) { return number(f.peak_discharge_a, 2, d); }},
        {"Темп. min, °C", [](const ComparedFigures& f, bool d) { return number(f.temp_min, 1, d); }},
        {"Темп. max, °C", [](const ComparedFigures& f, bool d) { return number(f.temp_max, 1, d); }},
        {"Энергия получено, Вт·ч", [](const ComparedFigures& f, bool d) { return number(f.wh_in, 3, d); }},
        {"Энергия отдано, Вт·ч", [](const ComparedFigures& f, bool d) { return number(f.wh_out, 3, d); }},
    };
    return shown;
}

}  // namespace

TextTable comparison_cells(const std::vector<std::string>& names, const std::vector<ComparedFigures>& figures) {
    TextTable table;
    table.header.push_back("Показатель");
    table.numeric.push_back(false);
    // Stops at the shorter list. Header, numeric flags and row cells must grow in step: three sets
    // give 1 + 1 + 2 + 2 = 6 columns.
    for (std::size_t i = 0; i < names.size() && i < figures.size(); ++i) {
        table.header.push_back(names[i]);
        table.numeric.push_back(true);
        if (i > 0) {
            table.header.push_back("Δ " + names[i]);
            table.numeric.push_back(true);
        }
    }
    const bool energy = std::any_of(figures.begin(), figures.end(), [](const ComparedFigures& f) { return f.wh_in.has_value(); });
    for (const Figure& figure : figures_shown()) {
        // Energy rows are picked by label prefix, so renaming those labels would break this
        // filter.
        if (!energy && std::string_view(figure.name).starts_with("Энергия")) continue;
        std::vector<std::string> row{figure.name};
        for (std::size_t i = 0; i < names.size() && i < figures.size(); ++i) {
            row.push_back(figure.text(figures[i], false));
            if (i > 0) row.push_back(figure.text(difference(figures[i], figures[0]), true));
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}

}  // namespace logview
