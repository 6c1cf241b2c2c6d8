/*
 * Renders a column plan, together with the number of rows left out, in two forms: Russian lines
 * for a person and one JSON object. Both forms only read the plan and share no state, so either
 * can be made alone and in any order. The text form joins short phrases picked by the plan's
 * enums. The JSON form appends to a single string from left to right, so its helpers depend on
 * being called at the right point of the object.
 */
#include <string>
#include <vector>

#include "log/plan/column_plan.h"

namespace logview {
namespace {

std::string quoted(const PlanColumn& column) { return "'" + column.name + "'"; }

std::string time_words(const TimePlan& time) {
    switch (time.form) {
        case TimeForm::hms: return "Ч:ММ:СС";
        case TimeForm::dhms: return "Nd Ч:М:С";
        case TimeForm::date_time: return time.day_first ? "дата и время, день перед месяцем" : "дата и время, месяц перед днём";
        case TimeForm::number: break;
    }
    // The last branch takes every unit but the four named, so a new unit would be shown as seconds
    // since 1970 until it gets a branch here.
    std::string unit = time.unit == "s" ? "с" : time.unit == "min" ? "мин" : time.unit == "h" ? "ч"
                     : time.unit == "ms" ? "мс" : "секунды с 1970-01-01";
    std::string out = "число, " + unit;
    if (!time.assumed.empty()) out += " (предположено: " + time.assumed + ")";
    return out;
}

std::string separator_words(char separator) {
    switch (separator) {
        case '\t': return "табуляция";
        case ';': return "точка с запятой";
        // Any separator other than a tab or a semicolon is worded as a comma.
        default: return "запятая";
    }
}

}  // namespace

std::vector<std::string> describe_plan(const ColumnPlan& plan, std::size_t rows_left_out) {
    std::vector<std::string> lines;
    std::string layout = "заголовок: строка " + std::to_string(plan.header_line) + ", разделитель — " +
                         separator_words(plan.separator) + ", " +
                         (plan.encoding == TextEncoding::utf8 ? "UTF-8" : "Windows-1252");
    if (plan.unwrapped) layout += ", строки в кавычках";
    lines.push_back(std::move(layout));
    lines.push_back("время: " + quoted(plan.time.column) + " — " + time_words(plan.time));
    std::string current = "ток: " + quoted(plan.current.column) + " — " + plan.current.unit + ", ";
    switch (plan.current.sign) {
        case CurrentSign::charge: current += "плюс — заряд"; break;
        case CurrentSign::discharge: current += "плюс — разряд"; break;
        // The state column is optional and is dereferenced unchecked: a plan whose sign is state
        // must carry one.
        case CurrentSign::state: current += "величина, знак по столбцу " + quoted(*plan.current.state); break;
    }
    lines.push_back(std::move(current));
    lines.push_back("температура: " +
                    (plan.temperature ? quoted(plan.temperature->column) + " — " + plan.temperature->unit : "нет"));
    lines.push_back("напряжение: " +
                    (plan.voltage ? quoted(plan.voltage->column) + " — " + plan.voltage->unit : "нет"));
    // With level fields in the plan the line appears even for a count of 0, which tells the reader
    // that such rows were looked for.
    if (plan.level_fields > 0 || rows_left_out > 0)
        lines.push_back("строк других уровней заголовка оставлено: " + std::to_string(rows_left_out));
    return lines;
}

}  // namespace logview

namespace logview {
namespace {

// Appends text as a quoted JSON string. Bytes from 0x20 up, other than the quote and backslash,
// are copied unchanged, so non-ASCII text must already be UTF-8 for the result to be valid JSON.
void append_json_text(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            static constexpr char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[(c >> 4) & 15];
            out += hex[c & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

// Writes a bare member with no braces or leading comma; the caller has just opened the object and
// goes on with further members.
void append_column(std::string& out, const PlanColumn& column) {
    out += "\"column\":";
    append_json_text(out, column.name);
}

const char* form_name(TimeForm form) {
    switch (form) {
        case TimeForm::hms: return "hms";
        case TimeForm::dhms: return "dhms";
        case TimeForm::date_time: return "date";
        case TimeForm::number: break;
    }
    return "number";
}

// Starts with a comma, so it must follow another member. An absent measure still gets its key,
// with null. The key is written unescaped and must need no escaping.
void append_measure(std::string& out, const char* key, const std::optional<MeasurePlan>& measure) {
    out += ",\"";
    out += key;
    out += "\":";
    if (!measure) {
        out += "null";
        return;
    }
    out += '{';
    append_column(out, measure->column);
    out += ",\"unit\":";
    append_json_text(out, measure->unit);
    out += '}';
}

}  // namespace

std::string plan_json(const ColumnPlan& plan, std::size_t rows_left_out) {
    std::string out = "{\"header_line\":" + std::to_string(plan.header_line) + ",\"separator\":";
    // Goes through the escaping because a tab separator may not stand raw inside a JSON string.
    append_json_text(out, std::string(1, plan.separator));
    out += ",\"encoding\":";
    append_json_text(out, plan.encoding == TextEncoding::utf8 ? "UTF-8" : "Windows-1252");
    out += ",\"time\":{";
    append_column(out, plan.time.column);
    out += ",\"form\":";
    append_json_text(out, form_name(plan.time.form));
    out += ",\"unit\":";
    // Only a time read as a number has a unit; the other forms give null.
    if (plan.time.form == TimeForm::number) append_json_text(out, plan.time.unit);
    else out += "null";
    out += ",\"assumed\":";
    if (plan.time.assumed.empty()) out += "null";
    else append_json_text(out, plan.time.assumed);
    out += "},\"current\":{";
    append_column(out, plan.current.column);
    out += ",\"unit\":";
    append_json_text(out, plan.current.unit);
    out += ",\"sign\":";
    switch (plan.current.sign) {
        case CurrentSign::charge: append_json_text(out, "charge"); break;
        case CurrentSign::discharge: append_json_text(out, "discharge"); break;
        // The prefix and the column name share one string, so a column named Mode gives
        // "state:Mode". As in describe_plan, the state column must be set.
        case CurrentSign::state: append_json_text(out, "state:" + plan.current.state->name); break;
    }
    out += '}';
    append_measure(out, "temperature", plan.temperature);
    append_measure(out, "voltage", plan.voltage);
    out += ",\"rows_left_out\":" + std::to_string(rows_left_out) + '}';
    return out;
}

}  // namespace logview
