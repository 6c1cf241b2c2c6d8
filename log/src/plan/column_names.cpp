/*
 * Tells from a header name which quantity a log column holds. name_kind tries a few exact names,
 * then lets split_name cut the name into base and unit, and settles on a kind only if the base is
 * recognised and the unit, or its absence, suits it. time_unit recognises time units and gives
 * their length in milliseconds, while temperature_rank orders competing temperature columns.
 * Comparisons are made on folded text, so the word lists must be in lower case.
 */
#include "plan/column_names.h"

#include <algorithm>
#include <array>
#include <tuple>

namespace logview {

std::string folded(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    std::string out(text);
    // Only A to Z change, so the bytes of UTF-8 characters such as the degree sign pass through
    // intact.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

namespace {

std::string without_blanks(std::string_view text) {
    std::string out = folded(text);
    // Removes spaces inside the text but not tabs: "Test Time" becomes "testtime".
    std::erase(out, ' ');
    return out;
}

bool one_of(std::string_view text, std::initializer_list<std::string_view> words) {
    return std::find(words.begin(), words.end(), text) != words.end();
}

bool unit_of_current(const NameParts& parts) {
    // Unicode has two micro signs, U+00B5 and U+03BC, and both are accepted. The literals are
    // split before "a" because the hex escape would otherwise take it as another digit.
    return !parts.has_unit || one_of(parts.unit, {"a", "ma", "ua", "\xC2\xB5" "a", "\xCE\xBC" "a"});
}
bool unit_of_voltage(const NameParts& parts) { return !parts.has_unit || one_of(parts.unit, {"v", "mv"}); }
bool unit_of_temperature(const NameParts& parts) {
    // "deg c" is listed beside "degc" because split_name only folds the unit, which keeps its
    // inner space.
    return !parts.has_unit || one_of(parts.unit, {"\xC2\xB0" "c", "c", "degc", "deg c"});
}
// Unlike the checks above, this fails without a unit; callers that accept a bare name test
// has_unit themselves.
bool unit_of_time(const NameParts& parts) { return parts.has_unit && time_unit(parts.unit).has_value(); }

}  // namespace

std::optional<TimeUnit> time_unit(std::string_view unit) {
    const std::string u = without_blanks(unit);
    if (one_of(u, {"s", "sec", "secs", "second", "seconds"})) return TimeUnit{1000, "s"};
    if (one_of(u, {"min", "mins", "minute", "minutes"})) return TimeUnit{60000, "min"};
    if (one_of(u, {"h", "hr", "hrs", "hour", "hours"})) return TimeUnit{3'600'000, "h"};
    if (one_of(u, {"ms", "msec", "millisecond", "milliseconds"})) return TimeUnit{1, "ms"};
    // A clock's form ("h:min:s.ms", "hh:mm:ss"): the values say how to read it.
    if (u.find(':') != std::string::npos) return TimeUnit{1000, "s"};
    // Longer forms say the unit first: "Hours in hh:mm:ss.xxx" (its values decide the form).
    struct Longer {
        std::string_view word;
        TimeUnit unit;
    };
    static constexpr Longer longer[] = {{"hour", {3'600'000, "h"}}, {"minute", {60000, "min"}}, {"second", {1000, "s"}}};
    for (const Longer& form : longer)
        if (u.starts_with(form.word)) return form.unit;
    return std::nullopt;
}

NameParts split_name(std::string_view name) {
    NameParts parts;
    std::string_view base = name;
    while (!base.empty() && (base.back() == ' ' || base.back() == '\t')) base.remove_suffix(1);
    const auto cut = [&](std::size_t at, std::size_t unit_begin, std::size_t unit_end) {
        // The unit is taken before base is shortened, since the positions refer to the uncut text.
        parts.unit = folded(base.substr(unit_begin, unit_end - unit_begin));
        parts.has_unit = true;
        base = base.substr(0, at);
    };
    // At most one cut is made: a closing bracket is tried first, then the last slash, then a
    // suffix. "Current (mA)" is cut at 8, giving unit "ma" and base "current". A name that is all
    // bracket, such as "(V)", stays whole and has no unit.
    if (!base.empty() && (base.back() == ')' || base.back() == ']')) {
        const char open = base.back() == ')' ? '(' : '[';
        if (const std::size_t at = base.rfind(open); at != std::string_view::npos && at > 0)
            cut(at, at + 1, base.size() - 1);
    } else if (const std::size_t slash = base.rfind('/'); slash != std::string_view::npos && slash > 0) {
        // "I/mA" gives "i" and "ma". A trailing slash leaves an empty unit with has_unit set,
        // which the unit checks refuse.
        cut(slash, slash + 1, base.size());
    } else {
        // Compared before folding, so case matters: "Voltage_V" is split, "voltage_v" is not.
        for (const std::string_view suffix : {"_mA", "_s", "_A", "_V", "_C"}) {
            if (base.size() > suffix.size() && base.ends_with(suffix)) {
                cut(base.size() - suffix.size(), base.size() - suffix.size() + 1, base.size());
                break;
            }
        }
    }
    parts.base = without_blanks(base);
    return parts;
}

NameKind name_kind(std::string_view name) {
    // The design's names are matched exactly, as the reader matches them.
    if (name == "current_A") return NameKind::current;
    if (name == "temperature_C") return NameKind::temperature;
    if (name == "timestamp_ms") return NameKind::millis;
    if (name == "elapsed_hms") return NameKind::other;
    const NameParts parts = split_name(name);
    const std::string& b = parts.base;
    if (one_of(b, {"current", "i", "amps", "amp"}) && unit_of_current(parts)) return NameKind::current;
    if (one_of(b, {"voltage", "volts", "ecell", "ewe", "potential", "u"}) && unit_of_voltage(parts))
        return NameKind::voltage;
    if (one_of(b, {"test_time", "testtime", "totaltime", "cumulativetime", "runtime", "total_time"}) &&
        (!parts.has_unit || unit_of_time(parts)))
        return NameKind::test_time;
    // These words need a time unit: "Time (s)" is a test time, while plain "Time" goes on to
    // bare_time below.
    if (one_of(b, {"test", "time"}) && unit_of_time(parts)) return NameKind::test_time;
    if (b == "millis" && !parts.has_unit) return NameKind::millis;
    if (one_of(b, {"datetime", "date_time", "dateandtime", "realtime", "real_time"}) && !parts.has_unit)
        return NameKind::date_time;
    if (b == "time" && !parts.has_unit) return NameKind::bare_time;
    if (one_of(b, {"step_time", "steptime"}) && (!parts.has_unit || unit_of_time(parts))) return NameKind::step_time;
    if (b == "step" && unit_of_time(parts)) return NameKind::step_time;
    // The unit separates short names: "T (C)" is a temperature, "t/s" is not. Longer names need
    // only contain the word, as "Cell Temperature" does.
    if ((one_of(b, {"temperature", "temp", "t"}) || b.find("temperature") != std::string::npos) &&
        unit_of_temperature(parts))
        return NameKind::temperature;
    if (one_of(b, {"state", "md", "mode", "steptype", "step_type", "status"}) && !parts.has_unit)
        return NameKind::state;
    return NameKind::other;
}

// Does not check that the name is a temperature at all: "Voltage" ranks 2, so the kind has to be
// settled separately.
std::optional<int> temperature_rank(std::string_view name) {
    const std::string n = folded(name);
    for (const std::string_view word :
         {"ambient", "environment", "chamber", "circuit", "channel", "cpu", "station", "control"})
        if (n.find(word) != std::string::npos) return std::nullopt;
    // Comes after the excluded words, so a name with both "chamber" and "cell" gets no rank. "Cell
    // Temp" gives 0, "Temp (C)" 1 and "Aux Temperature" 2.
    if (n.find("cell") != std::string::npos) return 0;
    // Binding a reference to a member of the temporary keeps the whole NameParts alive until the
    // function returns.
    const std::string& base = split_name(name).base;
    if (one_of(base, {"temperature", "temp", "t"})) return 1;
    return 2;
}

}  // namespace logview
