/*
 * Writes the results of a log's analysis as Russian report lines, JSON, delimited tables, flat
 * records and one-line summaries with warnings. The small formatters at the top decide how a
 * number looks when it is missing or not finite: a dash for a reader, an empty cell in exact
 * tables and records, null in JSON. Summary, quality and cycle figures pass through lists of keys
 * and values, from which both the JSON and the records take their names. JSON grows in one string,
 * in which each member leaves a comma behind for close() to replace.
 */
#include "log/text/analysis_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <variant>

#include "log/util/hms_text.h"
#include "util/utf8.h"

namespace logview {
namespace {

std::string integer(std::size_t value) {
    // A 64-bit count has at most 20 digits, so to_chars() cannot run out of room and its error
    // code is not looked at.
    char text[24];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// As shown to a reader: fixed-point, "—" for a value that is missing or not finite.
std::string shown(double value, int decimals) { return std::isfinite(value) ? format_fixed(value, decimals) : "—"; }
std::string shown(const std::optional<double>& value, int decimals) { return value ? shown(*value, decimals) : "—"; }

// Rounded to the nearest second as H:MM:SS; "—" for a duration that is missing or not a duration.
std::string shown_duration(double seconds) {
    // Zero is a duration and is shown as a time; NaN, infinities and negative numbers fall through
    // to the dash.
    return std::isfinite(seconds) && seconds >= 0 ? format_hms(seconds) : "—";
}
std::string shown_duration(const std::optional<double>& seconds) { return seconds ? shown_duration(*seconds) : "—"; }

// The shortest text that reads back to the same double; "" when not finite.
std::string shortest(double value) {
    if (!std::isfinite(value)) return {};
    // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308,
    // so the buffer has room to spare.
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string shortest(const std::optional<double>& value) { return value ? shortest(*value) : std::string(); }

std::string_view state_word(RowState state) {
    // Rest leaves the switch instead of returning, so a value outside the three states would also
    // read as rest and not run off the end of the function.
    switch (state) {
    case RowState::charge:
        return "заряд";
    case RowState::discharge:
        return "разряд";
    case RowState::rest:
        break;
    }
    return "покой";
}

std::string_view source_words(IntervalSource source) {
    // Whatever is not timestamp_ms is described as one second per row.
    return source == IntervalSource::timestamp_ms ? "по timestamp_ms" : "1 с на строку";
}

std::string phase_numbers(const std::vector<std::size_t>& indexes) {
    std::string text;
    // Phases are counted from 0 inside the program and from 1 for the reader: the indexes 0 and 2
    // become "1, 3".
    for (const std::size_t index : indexes) text += (text.empty() ? "" : ", ") + integer(index + 1);
    return text;
}

// ---- readable text

// The time a phase's gap rows stand for, set aside from its duration; nothing when it holds none.
std::string gaps_held(const LogPhase& p) {
    // Brings its own leading comma, so that phase_line() can append the result without asking
    // whether there is any.
    return p.gap_s > 0.0 ? ", в разрывах " + shown_duration(p.gap_s) : std::string();
}

// One line for a phase. The caller passes `number` counted from 1, while the rows are printed as
// they are stored, counted from 0.
std::string phase_line(std::size_t number, const LogPhase& p, bool with_voltage) {
    std::string line = "  " + integer(number) + ". " + std::string(state_word(p.state)) + ", строки " +
                       integer(p.first_row) + "–" + integer(p.last_row) + " (" + p.start.value_or("—") + " – " +
                       p.end.value_or("—") + "), " + shown_duration(p.duration_s) + gaps_held(p) + ": получено " +
                       shown(p.ah_in, 3) + " А·ч, отдано " + shown(p.ah_out, 3) + " А·ч, средний ток " +
                       shown(p.mean_a, 2) + " А, пик " + shown(p.peak_a, 2) + " А, темп. ";
    // temp_start decides about the whole temperature part. Once it is there, a missing end or
    // maximum shows up as a dash in its own place.
    if (!p.temp_start)
        line += "—";
    else
        line += shown(p.temp_start, 1) + " → " + shown(p.temp_end, 1) + " °C, макс. " + shown(p.temp_max, 1) + " °C";
    // Without a voltage the energy part is left out altogether rather than filled with dashes or
    // zeros.
    if (!with_voltage) return line;
    return line + "; получено " + shown(p.wh_in, 3) + " Вт·ч, отдано " + shown(p.wh_out, 3) + " Вт·ч, напряжение " +
           shown(p.v_start, 3) + " → " + shown(p.v_end, 3) + " В, среднее " + shown(p.mean_v, 3) + " В";
}

std::string temperature_range(const std::optional<double>& low, const std::optional<double>& high) {
    // Both limits are needed; with one of them missing the whole range becomes a single dash.
    return low && high ? shown(low, 1) + "…" + shown(high, 1) + " °C" : std::string("—");
}

// A signed figure with its unit, or "—".
std::string with_unit(const std::optional<double>& value, int decimals, std::string_view unit) {
    // The unit goes with a number only, so a missing value reads "—" and not "— А".
    return value && std::isfinite(*value) ? shown(value, decimals) + std::string(unit) : std::string("—");
}

// Five lines for a cycle, and a sixth when its equivalent full cycles are known. The first line
// carries the cycle's number and its phases, and the others are indented deeper to show that they
// belong to it.
std::vector<std::string> cycle_lines(std::size_t number, const LogCycle& c, bool with_voltage) {
    std::vector<std::string> lines{
        "  " + integer(number) + ". " + (c.charge_phases.size() == 1 ? "заряд: фаза " : "заряд: фазы ") +
            phase_numbers(c.charge_phases) + "; разряд: фаза " + integer(c.discharge_phase + 1) +
            "; КПД: " + (c.efficiency_pct ? shown(*c.efficiency_pct, 1) + " %" : "—") +
            (with_voltage ? "; получено " + shown(c.wh_in, 3) + " Вт·ч, отдано " + shown(c.wh_out, 3) +
                                " Вт·ч, КПД по энергии: " +
                                (c.energy_efficiency_pct ? shown(*c.energy_efficiency_pct, 1) + " %" : "—")
                          : std::string()),
        "     строки " + integer(c.first_row) + "–" + integer(c.last_row) + " (с " + c.start.value_or("—") + "), " +
            shown_duration(c.duration_s) + ": заряд " + shown_duration(c.charge_s) + ", разряд " +
            shown_duration(c.discharge_s) + ", покой " + shown_duration(c.rest_s) +
            (c.gap_s > 0.0 ? ", в разрывах " + shown_duration(c.gap_s) : std::string()) +
            (c.complete ? std::string() : "; неполный"),
        "     получено " + shown(c.charge_in_ah, 3) + " А·ч, отдано " + shown(c.charge_out_ah, 3) +
            " А·ч; от первого полного цикла " + with_unit(c.retention_pct, 1, " %") + ", потеря " +
            with_unit(c.loss_ah, 3, " А·ч") + " (" + with_unit(c.loss_pct, 1, " %") + "); всего прошло " +
            shown(c.throughput_ah, 3) + " А·ч",
        "     средний ток заряда " + with_unit(c.mean_charge_a, 2, " А") + ", разряда " +
            with_unit(c.mean_discharge_a, 2, " А") + "; пик " + with_unit(c.peak_charge_a, 2, " А") + " и " +
            shown(c.peak_discharge_a, 2) + " А",
        "     темп. " + temperature_range(c.temp_min, c.temp_max) + ", средняя " + with_unit(c.temp_mean, 1, " °C") +
            ", рост при разряде " + with_unit(c.temp_rise, 1, " °C"),
    };
    // efc stands for the whole group: without it the two C rates are not shown either, and with it
    // a missing rate appears as a dash.
    if (c.efc)
        lines.push_back("     эквивалентных полных циклов " + shown(c.efc, 2) + "; C заряда " + shown(c.c_rate_charge, 2) +
                        ", C разряда " + shown(c.c_rate_discharge, 2));
    return lines;
}

std::vector<std::string> quality_lines(const LogQuality& q) {
    std::vector<std::string> lines = {
        "  • Интервалы: " + std::string(source_words(q.interval_source)),
        "  • Строк: " + integer(q.rows),
        "  • Строк без тока: " + integer(q.missing_current_rows),
        "  • Время без тока: " + shown_duration(q.time_without_current_s),
        "  • Строк без температуры: " + integer(q.missing_temperature_rows),
        "  • Строк без метки времени (интервал 0): " + integer(q.zero_interval_rows),
        "  • Шагов назад во времени: " + integer(q.backward_steps),
        "  • Медианный интервал: " + (q.median_interval_s ? shown(*q.median_interval_s, 3) + " с" : "—"),
        "  • Разрывов (интервал > 10 × медианы): " + integer(q.gaps) + ", всего " + shown_duration(q.gap_seconds),
        "  • Заряд в разрывах (вне фаз): получено " + shown(q.gap_ah_in, 3) + " А·ч, отдано " + shown(q.gap_ah_out, 3) +
            " А·ч",
        "  • Наибольший разрыв: " + (q.largest_gap_s ? shown_duration(*q.largest_gap_s) + " в строке " +
                                                          integer(q.largest_gap_row.value_or(0))
                                                    : std::string("—")),
    };
    // Goes in behind the first five lines, right after the rows without temperature, which is also
    // its place in the quality table. The offset has to follow if lines are added or removed
    // before that point.
    if (q.rows_without_voltage)
        lines.insert(lines.begin() + 5, "  • Строк без напряжения: " + integer(*q.rows_without_voltage));
    return lines;
}

// ---- flat records: the members of the summary, the quality report and a
// cycle, written by the JSON and by the CSV tables

// null, a number, a whole number, a yes or no, or text.
using Value = std::variant<std::monostate, double, std::size_t, bool, std::string_view>;
// Both members may be views. Keys point at string literals, but a text value can point into the
// record it was made from, so a field must not outlive that record.
struct Field {
    std::string_view key;
    Value value;
};

Value of(const std::optional<double>& value) { return value ? Value(*value) : Value(); }
Value of(const std::optional<std::size_t>& value) { return value ? Value(*value) : Value(); }
// Looks into the string held by the optional instead of copying it, so the argument has to live as
// long as the resulting value is used.
Value of(const std::optional<std::string>& value) { return value ? Value(std::string_view(*value)) : Value(); }

// These keys and their order reach the JSON summary, the JSON range and the summary record alike,
// so a change here changes all of them.
std::vector<Field> summary_fields(const LogStatistics& s) {
    return {{"total_in", s.total_in},   {"total_out", s.total_out}, {"net_balance", s.net_balance},
            {"max_pos", s.max_pos},     {"min_neg", s.min_neg},     {"avg_pos", s.avg_pos},
            {"avg_neg", s.avg_neg},     {"temp_min", of(s.temp_min)}, {"temp_max", of(s.temp_max)},
            {"temp_mean", of(s.temp_mean)}};
}

// rows_without_voltage is not in the list, which keeps the record's cells the same for logs with
// and without a voltage. report_json() and the readable forms add it themselves.
std::vector<Field> quality_fields(const LogQuality& q) {
    return {{"interval_source", interval_source_name(q.interval_source)},
            {"rows", q.rows},
            {"missing_current_rows", q.missing_current_rows},
            {"missing_temperature_rows", q.missing_temperature_rows},
            {"time_without_current_s", q.time_without_current_s},
            {"zero_interval_rows", q.zero_interval_rows},
            {"backward_steps", q.backward_steps},
            {"median_interval_s", of(q.median_interval_s)},
            {"gaps", q.gaps},
            {"gap_seconds", q.gap_seconds},
            {"gap_ah_in", q.gap_ah_in},
            {"gap_ah_out", q.gap_ah_out},
            {"largest_gap_s", of(q.largest_gap_s)},
            {"largest_gap_row", of(q.largest_gap_row)}};
}

// A cycle's figures that a voltage gives, written only for a log with one.
bool is_energy_key(std::string_view key) { return key == "wh_in" || key == "wh_out" || key == "energy_efficiency_pct"; }

// The cycle table's figures in the order the JSON lists them; the energy's
// null without a voltage.
std::vector<Field> cycle_fields(const LogCycle& c, bool with_voltage) {
    // Only the values turn to null without a voltage. The three keys stay in the list, so that
    // each cycle record has the same number of cells and fits the headings from
    // cycle_record_keys().
    const auto energy = [with_voltage](const Value& value) { return with_voltage ? value : Value(); };
    return {{"number", c.number},
            {"first_row", c.first_row},
            {"last_row", c.last_row},
            {"start", of(c.start)},
            {"charge_s", c.charge_s},
            {"discharge_s", c.discharge_s},
            {"rest_s", c.rest_s},
            {"gap_s", c.gap_s},
            {"duration_s", c.duration_s},
            {"charge_in_ah", c.charge_in_ah},
            {"charge_out_ah", c.charge_out_ah},
            {"efficiency_pct", of(c.efficiency_pct)},
            {"retention_pct", of(c.retention_pct)},
            {"loss_ah", of(c.loss_ah)},
            {"loss_pct", of(c.loss_pct)},
            {"throughput_ah", c.throughput_ah},
            {"mean_charge_a", of(c.mean_charge_a)},
            {"mean_discharge_a", of(c.mean_discharge_a)},
            {"peak_charge_a", of(c.peak_charge_a)},
            {"peak_discharge_a", c.peak_discharge_a},
            {"temp_min", of(c.temp_min)},
            {"temp_max", of(c.temp_max)},
            {"temp_mean", of(c.temp_mean)},
            {"temp_rise", of(c.temp_rise)},
            {"complete", c.complete},
            {"wh_in", energy(c.wh_in)},
            {"wh_out", energy(c.wh_out)},
            {"energy_efficiency_pct", energy(of(c.energy_efficiency_pct))},
            {"efc", of(c.efc)},
            {"c_rate_charge", of(c.c_rate_charge)},
            {"c_rate_discharge", of(c.c_rate_discharge)}};
}

std::vector<std::string> keys_of(const std::vector<Field>& fields) {
    std::vector<std::string> keys;
    // Copied into strings of their own, as the result is handed out while the fields go away.
    for (const Field& field : fields) keys.emplace_back(field.key);
    return keys;
}

// A value in a CSV cell: numbers in full, null and infinities empty, text as it is.
std::string cell(const Value& value) {
    struct Writer {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(double number) const { return shortest(number); }
        std::string operator()(std::size_t number) const { return integer(number); }
        std::string operator()(bool yes) const { return yes ? "true" : "false"; }
        std::string operator()(std::string_view text) const { return std::string(text); }
    };
    return std::visit(Writer{}, value);
}

// ---- JSON

void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    // Moves on by whole UTF-8 characters, so the step is made inside the loop and differs from one
    // character to the next.
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const std::size_t length = utf8_length(text, i);
        // A length of 0 is taken to mean that no valid character starts here. That one byte is
        // replaced by the escape for U+FFFD and the scan resumes at the next byte, so the
        // characters after it are kept.
        if (length == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                // Six characters of escape and the closing zero take seven of the eight bytes.
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                out += escape;
            } else {
                out.append(text.substr(i, length));
            }
        }
        i += length;
    }
    out += '"';
}

// Members are written as "name":value, each followed by a comma that close() takes back.
void key(std::string& out, std::string_view name) {
    append_json_string(out, name);
    out += ':';
}

// Ends an object or an array and leaves a comma after it for the next member: {"a":1, turns into
// {"a":1}, while an empty { turns into {}, with its own comma. The string must not be empty, since
// its last character is read.
void close(std::string& out, char bracket) {
    if (out.back() == ',')
        out.back() = bracket;
    else
        out += bracket;
    out += ',';
}

void member(std::string& out, std::string_view name, double value) {
    key(out, name);
    // JSON has no way to write NaN or an infinity. shortest() returns no text for them, and the
    // member becomes null.
    const std::string text = shortest(value);
    out += text.empty() ? "null" : text;
    out += ',';
}

void member(std::string& out, std::string_view name, const std::optional<double>& value) {
    // A missing value keeps its key and is written as null, so a reader of the JSON finds the
    // member in either case.
    if (value)
        member(out, name, *value);
    else {
        key(out, name);
        out += "null,";
    }
}

void member(std::string& out, std::string_view name, std::size_t value) {
    key(out, name);
    out += integer(value) + ',';
}

void member(std::string& out, std::string_view name, std::string_view value) {
    key(out, name);
    append_json_string(out, value);
    out += ',';
}

void member(std::string& out, std::string_view name, const std::optional<std::string>& value) {
    if (value)
        member(out, name, std::string_view(*value));
    else {
        key(out, name);
        out += "null,";
    }
}

// Hands the value to the overload for the type it holds. Null and yes or no are written right
// here, because there is no overload for them.
void member(std::string& out, std::string_view name, const Value& value) {
    struct Writer {
        std::string& out;
        std::string_view name;
        void operator()(std::monostate) const {
            key(out, name);
            out += "null,";
        }
        void operator()(double number) const { member(out, name, number); }
        void operator()(std::size_t number) const { member(out, name, number); }
        void operator()(bool yes) const {
            key(out, name);
            out += yes ? "true," : "false,";
        }
        void operator()(std::string_view text) const { member(out, name, text); }
    };
    std::visit(Writer{out, name}, value);
}

void energy_members(std::string& out, const EnergyStatistics& e) {
    member(out, "wh_in", e.wh_in);
    member(out, "wh_out", e.wh_out);
    member(out, "wh_net", e.wh_net);
    member(out, "mean_v_charge", e.mean_v_charge);
    member(out, "mean_v_discharge", e.mean_v_discharge);
    member(out, "rows_without_voltage", e.rows_without_voltage);
}

void members(std::string& out, const std::vector<Field>& fields) {
    for (const Field& field : fields) member(out, field.key, field.value);
}

// Serves both the whole log and the chosen range in report_json(), which therefore carry the same
// members.
void summary_members(std::string& out, const LogStatistics& s) { members(out, summary_fields(s)); }

// ---- delimited tables

class TableWriter {
public:
    explicit TableWriter(char separator) : separator_(separator) {}

    void row(const std::vector<std::string>& fields) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) text_ += separator_;
            field(fields[i]);
        }
        // The last row gets its line end too, so tables can be written one after another without a
        // check.
        text_ += '\n';
    }
    void blank_line() { text_ += '\n'; }
    // Moves the collected text out, which makes this the last call on a writer.
    std::string take() { return std::move(text_); }

private:
    void field(std::string_view value) {
        // Quotes are set only around a cell that holds the separator, a quote or a line break.
        // Numbers with a decimal comma would thus be quoted in a comma-separated table and left
        // bare in one separated by semicolons.
        if (value.find_first_of(std::string{separator_, '"', '\n', '\r'}) == std::string_view::npos) {
            text_ += value;
            return;
        }
        text_ += '"';
        for (const char c : value) {
            // A quote inside a quoted cell is doubled: a"b is written as "a""b".
            if (c == '"') text_ += '"';
            text_ += c;
        }
        text_ += '"';
    }

    char separator_;
    std::string text_;
};

}  // namespace

// The result includes the surrounding quotes and can be put into JSON as it is.
std::string json_string(std::string_view text) {
    std::string out;
    append_json_string(out, text);
    return out;
}

// Puts the sections together in a fixed order: statistics, energy if there is any, phases, cycles,
// quality. Each line is one element without a line end.
std::vector<std::string> report_lines(const LogStatistics& summary, const LogAnalysis& analysis,
                                      const std::optional<EnergyStatistics>& energy) {
    std::vector<std::string> lines = format_statistics(summary);
    // An empty element is the blank line between two sections.
    lines.emplace_back();
    if (energy) {
        for (std::string& line : format_energy(*energy)) lines.push_back(std::move(line));
        lines.emplace_back();
    }
    char threshold[32];
    // Four significant digits without trailing zeros: 0.05 stays 0.05 and 0.123456 becomes 0.1235.
    // to_chars() writes no closing zero, so the text is cut at the returned pointer.
    const auto end = std::to_chars(threshold, threshold + sizeof threshold, analysis.threshold_a,
                                   std::chars_format::general, 4);
    lines.push_back("🔀 Фазы (порог тока " + std::string(threshold, end.ptr) + " А): " +
                    (analysis.phases.empty() ? "нет" : integer(analysis.phases.size())));
    // The position plus one is the number a reader sees, and cycle_lines() refers to phases by the
    // same number.
    for (std::size_t p = 0; p < analysis.phases.size(); ++p) lines.push_back(phase_line(p + 1, analysis.phases[p], analysis.has_voltage));
    lines.emplace_back();
    lines.push_back("🔁 Циклы: " + (analysis.cycles.empty() ? std::string("нет") : integer(analysis.cycles.size())));
    for (std::size_t c = 0; c < analysis.cycles.size(); ++c)
        for (std::string& line : cycle_lines(c + 1, analysis.cycles[c], analysis.has_voltage)) lines.push_back(std::move(line));
    lines.emplace_back();
    lines.push_back("🔍 Качество записи:");
    for (std::string& line : quality_lines(analysis.quality)) lines.push_back(std::move(line));
    return lines;
}

// Builds a single object with summary, phases, cycles and quality, and range when one is given.
// Brackets are opened by hand, but each must be ended through close(); a bracket appended directly
// would leave the comma of the last member in front of it, which JSON does not allow.
std::string report_json(const LogStatistics& summary, const LogAnalysis& analysis,
                        const std::optional<RangeStatistics>& range, const std::optional<EnergyStatistics>& energy) {
    std::string out = "{";
    key(out, "summary");
    out += '{';
    summary_members(out, summary);
    // Energy is nested in the summary, so it has to be written before the summary is closed.
    // Without energy the key is absent, not null.
    if (energy) {
        key(out, "energy");
        out += '{';
        energy_members(out, *energy);
        close(out, '}');
    }
    close(out, '}');

    key(out, "phases");
    out += '[';
    for (const LogPhase& p : analysis.phases) {
        out += '{';
        member(out, "state", state_name(p.state));
        member(out, "first_row", p.first_row);
        member(out, "last_row", p.last_row);
        member(out, "start", p.start);
        member(out, "end", p.end);
        member(out, "duration_s", p.duration_s);
        member(out, "gap_s", p.gap_s);
        member(out, "ah_in", p.ah_in);
        member(out, "ah_out", p.ah_out);
        member(out, "mean_a", p.mean_a);
        member(out, "peak_a", p.peak_a);
        member(out, "temp_start", p.temp_start);
        member(out, "temp_end", p.temp_end);
        member(out, "temp_max", p.temp_max);
        // For a log without a voltage these members are left out, unlike missing temperatures,
        // which are written as null.
        if (analysis.has_voltage) {
            member(out, "wh_in", p.wh_in);
            member(out, "wh_out", p.wh_out);
            member(out, "mean_v", p.mean_v);
            member(out, "v_start", p.v_start);
            member(out, "v_end", p.v_end);
        }
        close(out, '}');
    }
    close(out, ']');

    key(out, "cycles");
    out += '[';
    for (const LogCycle& c : analysis.cycles) {
        out += '{';
        key(out, "charge_phases");
        out += '[';
        // Positions in the phases array above, counted from 0. The report lines and tables show
        // the same phases counted from 1.
        for (const std::size_t index : c.charge_phases) out += integer(index) + ',';
        close(out, ']');
        member(out, "discharge_phase", c.discharge_phase);
        member(out, "efficiency_pct", c.efficiency_pct);
        if (analysis.has_voltage) {
            member(out, "wh_in", c.wh_in);
            member(out, "wh_out", c.wh_out);
            member(out, "energy_efficiency_pct", c.energy_efficiency_pct);
        }
        // Adds the fields that are not written yet. Without the filter efficiency_pct would appear
        // twice, and so would the energy figures; in a log without a voltage the latter would come
        // out as null instead of being absent.
        for (const Field& field : cycle_fields(c, analysis.has_voltage))
            if (!is_energy_key(field.key) && field.key != "efficiency_pct") member(out, field.key, field.value);
        close(out, '}');
    }
    close(out, ']');

    const LogQuality& q = analysis.quality;
    key(out, "quality");
    out += '{';
    members(out, quality_fields(q));
    // Written apart from the other quality members because quality_fields() leaves it out, and
    // only if the log has such a count.
    if (q.rows_without_voltage) member(out, "rows_without_voltage", *q.rows_without_voltage);
    close(out, '}');

    if (range) {
        key(out, "range");
        out += '{';
        summary_members(out, range->statistics);
        member(out, "duration_s", range->duration_s);
        close(out, '}');
    }
    close(out, '}');
    out.pop_back();  // the comma after the outer object
    return out;
}

// Fills the phase, cycle and quality tables with finished text. The exact form writes numbers in
// full, durations in seconds and nothing for a missing value, which suits further calculation; the
// other form rounds, writes durations as H:MM:SS and shows a dash. In each table the header, the
// numeric flags and the rows must agree in number and order of columns.
AnalysisTables analysis_table_cells(const LogAnalysis& analysis, TableNumbers numbers) {
    const bool exact = numbers == TableNumbers::exact;
    // Each kind of number as this form writes it.
    const auto duration = [exact](const auto& seconds) { return exact ? shortest(seconds) : shown_duration(seconds); };
    // The parameter type is left open so that plain and optional numbers each reach their own
    // overload of shortest() or shown(). The exact form ignores the number of places.
    const auto decimals = [exact](const auto& value, int places) { return exact ? shortest(value) : shown(value, places); };
    const auto charge = [&](const auto& value) { return decimals(value, 3); };
    const auto current = [&](const auto& value) { return decimals(value, 2); };
    const auto temperature = [&](const auto& value) { return decimals(value, 1); };
    const auto energy = [&](const auto& value) { return decimals(value, 3); };
    const auto voltage = [&](const auto& value) { return decimals(value, 3); };
    const bool with_voltage = analysis.has_voltage;
    // Appends headings together with their numeric flags, so the two lists stay equally long when
    // the voltage columns are added.
    const auto add_columns = [](TextTable& table, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            table.header.emplace_back(name);
            table.numeric.push_back(true);
        }
    };
    const auto label = [exact](const std::optional<std::string>& text) { return text.value_or(exact ? "" : "—"); };
    const std::string missing = exact ? "" : "—";
    // The unit stands in the heading only where the cells hold bare seconds; H:MM:SS explains
    // itself.
    const std::string seconds_unit = exact ? ", с" : "";

    AnalysisTables tables;
    // Points at the table being filled and is moved on to the cycles and the quality further down.
    TextTable* table = &tables.phases;
    table->header = {"№", "Состояние", "Первая строка (от 0)", "Последняя строка (от 0)", "Начало", "Конец",
                     "Длительность" + seconds_unit, "Время в разрывах" + seconds_unit, "Получено, А·ч",
                     "Отдано, А·ч", "Средний ток, А",
                     "Пиковый ток, А", "Темп. в начале, °C", "Темп. в конце, °C", "Темп. макс., °C"};
    // One flag for each of the 15 headings above. The state and the two time labels are text, and
    // the rest are numbers.
    table->numeric = {true, false, true, true, false, false, true, true, true, true, true, true, true, true, true};
    for (std::size_t i = 0; i < analysis.phases.size(); ++i) {
        const LogPhase& p = analysis.phases[i];
        table->rows.push_back({integer(i + 1), std::string(state_word(p.state)), integer(p.first_row),
                               integer(p.last_row), label(p.start), label(p.end), duration(p.duration_s),
                               duration(p.gap_s), charge(p.ah_in), charge(p.ah_out), current(p.mean_a), current(p.peak_a),
                               temperature(p.temp_start), temperature(p.temp_end), temperature(p.temp_max)});
        // These cells follow the order of the headings added after the loop: energy in, energy
        // out, then the mean, first and last voltage.
        if (with_voltage)
            table->rows.back().insert(table->rows.back().end(), {energy(p.wh_in), energy(p.wh_out), voltage(p.mean_v),
                                                                 voltage(p.v_start), voltage(p.v_end)});
    }
    // Stands outside the loop, so the headings are added once, and also when there are no phases.
    if (with_voltage)
        add_columns(*table, {"Получено, Вт·ч", "Отдано, Вт·ч", "Ср. напряжение, В", "Напряжение в начале, В",
                             "Напряжение в конце, В"});
    table = &tables.cycles;
    table->header = {"№", "Фазы заряда", "Фаза разряда", "КПД, %", "Первая строка (от 0)", "Последняя строка (от 0)",
                     "Начало", "Длительность" + seconds_unit, "Заряд" + seconds_unit, "Разряд" + seconds_unit,
                     "Покой" + seconds_unit, "Время в разрывах" + seconds_unit, "Получено, А·ч", "Отдано, А·ч",
                     "От первого полного цикла, %", "Потеря, А·ч", "Потеря, %", "Прошло всего, А·ч",
                     "Средний ток заряда, А", "Средний ток разряда, А", "Пиковый ток заряда, А",
                     "Пиковый ток разряда, А", "Темп. мин., °C", "Темп. макс., °C", "Темп. средняя, °C",
                     "Рост темп. при разряде, °C", "Полный", "Эквивалентных полных циклов", "C заряда", "C разряда"};
    // The 30 flags match the headings above. The charge phases count as text because a cell can
    // hold a list such as "1, 3"; the start label and the yes or no for a complete cycle are text
    // as well.
    table->numeric = {true, false, true, true, true, true, false, true, true, true, true, true, true, true, true,
                      true, true, true, true, true, true, true, true, true, true, true, false, true, true, true};
    for (std::size_t i = 0; i < analysis.cycles.size(); ++i) {
        const LogCycle& c = analysis.cycles[i];
        // Phase numbers are raised by one to match the first column of the phase table, while rows
        // stay counted from 0, as their headings say.
        table->rows.push_back({integer(i + 1), phase_numbers(c.charge_phases), integer(c.discharge_phase + 1),
                               decimals(c.efficiency_pct, 1), integer(c.first_row), integer(c.last_row),
                               label(c.start), duration(c.duration_s), duration(c.charge_s), duration(c.discharge_s),
                               duration(c.rest_s), duration(c.gap_s), charge(c.charge_in_ah), charge(c.charge_out_ah),
                               decimals(c.retention_pct, 1), charge(c.loss_ah), decimals(c.loss_pct, 1),
                               charge(c.throughput_ah), current(c.mean_charge_a), current(c.mean_discharge_a),
                               current(c.peak_charge_a), current(c.peak_discharge_a), temperature(c.temp_min),
                               temperature(c.temp_max), temperature(c.temp_mean), temperature(c.temp_rise),
                               c.complete ? "да" : "нет", decimals(c.efc, 2), decimals(c.c_rate_charge, 2),
                               decimals(c.c_rate_discharge, 2)});
        if (with_voltage)
            table->rows.back().insert(table->rows.back().end(),
                                      {energy(c.wh_in), energy(c.wh_out), decimals(c.energy_efficiency_pct, 1)});
    }
    if (with_voltage) add_columns(*table, {"Получено, Вт·ч", "Отдано, Вт·ч", "КПД по энергии, %"});
    const LogQuality& q = analysis.quality;
    table = &tables.quality;
    table->header = {"Показатель", "Значение"};
    // The values count as numeric although the first row names the source of the intervals in
    // words, so a user of the flag has to cope with text there.
    table->numeric = {false, true};
    table->rows.push_back({"Интервалы", std::string(source_words(q.interval_source))});
    table->rows.push_back({"Строк", integer(q.rows)});
    table->rows.push_back({"Строк без тока", integer(q.missing_current_rows)});
    table->rows.push_back({"Время без тока" + seconds_unit, duration(q.time_without_current_s)});
    table->rows.push_back({"Строк без температуры", integer(q.missing_temperature_rows)});
    // This row is there only for a log that has the count, so the rows after it have no fixed
    // position.
    if (q.rows_without_voltage) table->rows.push_back({"Строк без напряжения", integer(*q.rows_without_voltage)});
    table->rows.push_back({"Строк без метки времени (интервал 0)", integer(q.zero_interval_rows)});
    table->rows.push_back({"Шагов назад во времени", integer(q.backward_steps)});
    table->rows.push_back({"Медианный интервал, с", decimals(q.median_interval_s, 3)});
    table->rows.push_back({"Разрывов (интервал > 10 × медианы)", integer(q.gaps)});
    table->rows.push_back({"Время в разрывах" + seconds_unit, duration(q.gap_seconds)});
    table->rows.push_back({"Получено в разрывах (вне фаз), А·ч", charge(q.gap_ah_in)});
    table->rows.push_back({"Отдано в разрывах (вне фаз), А·ч", charge(q.gap_ah_out)});
    table->rows.push_back({"Наибольший разрыв" + seconds_unit, duration(q.largest_gap_s)});
    table->rows.push_back(
        {"Строка наибольшего разрыва (от 0)", q.largest_gap_row ? integer(*q.largest_gap_row) : missing});
    return tables;
}

// Writes the three tables into one text, each with its own header line. Their column counts
// differ, so the blank line between them is what tells a reader where the next one starts.
std::string analysis_tables(const LogAnalysis& analysis, char separator, TableNumbers numbers) {
    TableWriter writer(separator);
    const AnalysisTables tables = analysis_table_cells(analysis, numbers);
    for (const TextTable* table : {&tables.phases, &tables.cycles, &tables.quality}) {
        if (table != &tables.phases) writer.blank_line();
        writer.row(table->header);
        for (const auto& row : table->rows) writer.row(row);
    }
    return writer.take();
}

namespace {

// " · name: first → last (мин …, макс …, ср. …)" per column: 3 decimals as
// the cursor reads them out, or up to 6 where 3 would write the lowest and
// the highest alike, as the panel's tags do.
std::string column_items(const std::vector<ColumnStretch>& columns) {
    std::string out;
    for (const ColumnStretch& c : columns) {
        out += " · " + c.name + ": ";
        // compute_column_stretch() sets all five once it has met a number and none of them
        // otherwise, so a dash here means a stretch without numbers in this column.
        if (!c.first || !c.last || !c.min || !c.max || !c.mean) {
            out += "—";
            continue;
        }
        // The lowest and the highest value choose the number of decimals, and all five figures
        // then use it, so that they can be compared with each other.
        const int d = decimals_apart(*c.min, *c.max);
        out += format_fixed(*c.first, d) + " → " + format_fixed(*c.last, d) + " (мин " + format_fixed(*c.min, d) +
               ", макс " + format_fixed(*c.max, d) + ", ср. " + format_fixed(*c.mean, d) + ")";
    }
    return out;
}

}  // namespace

std::string energy_items(const StretchEnergy& energy) {
    // The mean voltage alone may be missing and then loses its unit; the two energies are plain
    // numbers.
    return "получено " + format_fixed(energy.wh_in, 3) + " Вт·ч · отдано " + format_fixed(energy.wh_out, 3) +
           " Вт·ч · ср. напряжение " + (energy.mean_v ? format_fixed(*energy.mean_v, 3) + " В" : std::string("—"));
}

// Sums up several ranges in one line: times and charges add, extremes combine. An empty list gives
// zeros and a dash for the temperature.
std::string visible_range_line(const std::vector<RangeStatistics>& ranges, const std::optional<StretchEnergy>& energy) {
    // The current extremes start from 0, so a view that holds only charging shows 0.00 as its
    // minimum and not the smallest charging current.
    double duration = 0, charge_in = 0, charge_out = 0, largest = 0, smallest = 0;
    std::optional<double> temp_min, temp_max;
    for (const RangeStatistics& range : ranges) {
        const LogStatistics& s = range.statistics;
        duration += range.duration_s;
        charge_in += s.total_in;
        charge_out += s.total_out;
        largest = std::max(largest, s.max_pos);
        smallest = std::min(smallest, s.min_neg);
        // Temperatures cannot start from 0 in the same way, since a warm log would then show 0 as
        // its lowest. The first range that has one supplies the start: 18…25 and 21…30 together
        // give 18…30.
        if (s.temp_min) temp_min = temp_min ? std::min(*temp_min, *s.temp_min) : *s.temp_min;
        if (s.temp_max) temp_max = temp_max ? std::max(*temp_max, *s.temp_max) : *s.temp_max;
    }
    const std::string temperature =
        temp_min && temp_max ? format_fixed(*temp_min, 1) + "…" + format_fixed(*temp_max, 1) + " °C" : std::string("—");
    return "Видимый участок: " + shown_duration(duration) + " · получено " + format_fixed(charge_in, 3) +
           " А·ч · отдано " + format_fixed(charge_out, 3) + " А·ч · чисто " + format_fixed(charge_in - charge_out, 3) +
           " А·ч · макс (+) " + format_fixed(largest, 2) + " А · мин (−) " + format_fixed(smallest, 2) + " А · темп. " + temperature +
           (energy ? " · " + energy_items(*energy) : std::string());
}

std::string stretch_line(const StretchFigures& f, const std::vector<ColumnStretch>& columns) {
    std::string temperature = "—";
    // The first, last and highest temperature are shown together or not at all.
    if (f.temp_first && f.temp_last && f.temp_max)
        temperature = format_fixed(*f.temp_first, 1) + " → " + format_fixed(*f.temp_last, 1) + " °C (макс " + format_fixed(*f.temp_max, 1) + ")";
    return "A–B: " + shown_duration(f.duration_s) + " · получено " + format_fixed(f.total_in, 3) + " А·ч · отдано " +
           format_fixed(f.total_out, 3) + " А·ч · чисто " + format_fixed(f.net_balance, 3) + " А·ч · ср. ток " +
           format_fixed(f.mean_current, 2) + " А · пик " + format_fixed(f.peak, 2) + " А · темп. " + temperature +
           (f.energy ? " · " + energy_items(*f.energy) : std::string()) + column_items(columns);
}

// Names only what was found in the log. If there is nothing to name, the result is empty and
// carries no warning sign either.
std::string quality_warning(const LogQuality& quality) {
    std::string items;
    const auto add = [&](std::string item) { items += (items.empty() ? "" : ", ") + item; };
    if (quality.gaps > 0) add("разрывов: " + integer(quality.gaps));
    if (quality.backward_steps > 0) add("шагов назад: " + integer(quality.backward_steps));
    if (quality.missing_current_rows > 0) {
        // 37 rows of 1000 are 3.7 % and read "4 %"; 1 row of 3000 is 0.033 % and reads "0.1 %".
        const double percent =
            100.0 * static_cast<double>(quality.missing_current_rows) / static_cast<double>(quality.rows);
        // Below 1 % one decimal, rounded up: a log with missing currents never reads "0 %".
        add("без тока: " + (percent >= 1.0 ? format_fixed(std::round(percent), 0) : format_fixed(std::ceil(percent * 10.0) / 10.0, 1)) +
            " %");
    }
    return items.empty() ? items : "⚠ " + items;
}

// The keys are taken from the fields of an empty record, so the headings follow any change to the
// field lists without further work.
std::vector<std::string> summary_record_keys() { return keys_of(summary_fields({})); }
std::vector<std::string> quality_record_keys() { return keys_of(quality_fields({})); }
// No voltage is needed here, as it changes the values of a cycle's fields but not their keys.
std::vector<std::string> cycle_record_keys() { return keys_of(cycle_fields({}, false)); }

// Summary cells come first and quality cells after them, so the matching heading is
// summary_record_keys() followed by quality_record_keys().
std::vector<std::string> summary_record(const LogStatistics& summary, const LogQuality& quality) {
    std::vector<std::string> cells;
    for (const Field& field : summary_fields(summary)) cells.push_back(cell(field.value));
    for (const Field& field : quality_fields(quality)) cells.push_back(cell(field.value));
    return cells;
}

std::vector<std::string> cycle_record(const LogCycle& cycle, bool with_voltage) {
    std::vector<std::string> cells;
    // The cells stand in the order of cycle_record_keys(), with empty ones for energy if the log
    // has no voltage.
    for (const Field& field : cycle_fields(cycle, with_voltage)) cells.push_back(cell(field.value));
    return cells;
}

std::string json_text(std::string_view text) {
    std::string out;
    append_json_string(out, text);
    return out;
}

// One row with the quoting used in the tables; the result already ends with a line break.
std::string delimited_line(const std::vector<std::string>& fields, char separator) {
    TableWriter writer(separator);
    writer.row(fields);
    return writer.take();
}

namespace {

// "получено 0.100 А·ч, отдано 10.001 А·ч", each part only when it reads above 0.000.
std::string gap_charges(double ah_in, double ah_out) {
    std::string out;
    // Each charge is judged by its rounded text, not by its value: 0.0004 reads 0.000 and is
    // dropped, while 0.0006 is kept as 0.001. A tiny negative charge would read -0.000 and is
    // dropped as well.
    for (const auto& [name, ah] : {std::pair{"получено ", ah_in}, std::pair{"отдано ", ah_out}})
        if (const std::string shown = format_fixed(ah, 3); shown != "0.000" && shown != "-0.000")
            out += (out.empty() ? "" : ", ") + std::string(name) + shown + " А·ч";
    return out;
}

}  // namespace

std::string gap_summary_warning(const LogQuality& quality) {
    // Without gaps the result is empty, which tells the caller that there is nothing to warn
    // about.
    if (quality.gaps == 0) return {};
    const std::string charges = gap_charges(quality.gap_ah_in, quality.gap_ah_out);
    // The charges follow the count and the total time only if at least one of them survived the
    // rounding, so no dash is left hanging at the end.
    return "⚠ Разрывов: " + integer(quality.gaps) + " (" + shown_duration(quality.gap_seconds) + " всего)" +
           (charges.empty() ? "" : " — в них " + charges);
}

std::string gap_stretch_warning(const GapFigures& gaps) {
    if (gaps.gaps == 0) return {};
    const std::string charges = gap_charges(gaps.ah_in, gaps.ah_out);
    // Gives the time in gaps but not their number, unlike the warning for the whole log.
    return "⚠ в разрывах " + shown_duration(gaps.seconds) + (charges.empty() ? "" : ": " + charges);
}

}  // namespace logview
