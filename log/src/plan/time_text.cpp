/*
 * Reads a cell's text from front to back: take_digits removes a number from the view, its caller
 * checks and drops the separator after it, and the first mismatch ends the reading with nullopt.
 * Durations share clock_ms, which adds hours, minutes and seconds into one total. Dates read their
 * own time of day, with an optional AM or PM, and add it to the day count from days_from_civil.
 * Nothing is kept between calls.
 */
#include "plan/time_text.h"

#include <cmath>
#include <cstdint>

#include "read/decimal_number.h"

namespace logview {
namespace {

std::string_view trimmed(std::string_view text) noexcept {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// Digits at the front of `text`, taken off it; nullopt when there are none.
std::optional<std::uint64_t> take_digits(std::string_view& text) noexcept {
    std::size_t n = 0;
    std::uint64_t value = 0;
    while (n < text.size() && is_digit(text[n])) {
        // Eighteen digits stay below 10^18, so `value` cannot wrap; a 19th digit refuses the text,
        // leading zeros included. On failure `text` is left as it was, since the digits come off
        // only at the end.
        if (n == 18) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(text[n] - '0');
        ++n;
    }
    if (n == 0) return std::nullopt;
    text.remove_prefix(n);
    return value;
}

// Seconds with optional decimals ("07", "07.250", "7.") as milliseconds: the whole end of `text`.
std::optional<double> seconds_ms(std::string_view text) noexcept {
    // parse_decimal alone would also take leading blanks, a sign or ".5", so the first character
    // must be a digit.
    if (text.empty() || !is_digit(text.front())) return std::nullopt;
    const double seconds = parse_decimal(text);
    // parse_decimal accepts exponents: without this search "1e1" would read as ten seconds. NaN
    // covers leftovers such as "7x".
    if (std::isnan(seconds) || text.find_first_of("eE+-") != std::string_view::npos) return std::nullopt;
    return seconds * 1000.0;
}

// "H:M:S[.f]" with each of H, M one or more digits.
std::optional<double> clock_ms(std::string_view text, bool bounded_hours) noexcept {
    const auto hours = take_digits(text);
    if (!hours || text.empty() || text.front() != ':') return std::nullopt;
    text.remove_prefix(1);
    const auto minutes = take_digits(text);
    if (!minutes || text.empty() || text.front() != ':') return std::nullopt;
    text.remove_prefix(1);
    const auto seconds = seconds_ms(text);
    // Seconds may run up to, but not reach, 61, which admits a leap second such as "23:59:60.5".
    if (!seconds || *minutes >= 60 || *seconds >= 61000.0 || (bounded_hours && *hours >= 24)) return std::nullopt;
    // "27:46:40.125" gives 99960 * 1000 + 40125 = 100000125.
    return static_cast<double>(*hours * 3600 + *minutes * 60) * 1000.0 + *seconds;
}

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) noexcept {
    // Years are counted from March, so that a leap day comes last in its year; January and
    // February belong to the year before.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // With months numbered from March = 0, (153 * month + 2) / 5 is the number of days before that
    // month: 31 for April, 61 for May.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 2022-03-14 has era 5, year 22 of it and day 13, so doe is 8048 and the result 730485 + 8048
    // - 719468 = 19065.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool valid_date(std::uint64_t y, std::uint64_t m, std::uint64_t d) noexcept {
    return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= 31;
}

}  // namespace

std::optional<double> hms_milliseconds(std::string_view text) noexcept {
    return clock_ms(trimmed(text), false);
}

std::optional<double> dhms_milliseconds(std::string_view text) noexcept {
    text = trimmed(text);
    const auto days = take_digits(text);
    // The `d` must touch the count: "1d 02:03:04" gives 86400000 + 7384000 = 93784000, while "1 d
    // 02:03:04" is refused.
    if (!days || text.empty() || text.front() != 'd') return std::nullopt;
    text.remove_prefix(1);
    text = trimmed(text);
    const auto clock = clock_ms(text, false);
    if (!clock) return std::nullopt;
    return static_cast<double>(*days) * 86'400'000.0 + *clock;
}

std::optional<DateText> read_date_text(std::string_view text) noexcept {
    text = trimmed(text);
    DateText out;
    std::uint64_t year = 0, month = 0, day = 0;
    const auto a = take_digits(text);
    if (!a || text.empty()) return std::nullopt;
    const char mark = text.front();
    if (mark != '-' && mark != '/' && mark != '.') return std::nullopt;
    text.remove_prefix(1);
    const auto b = take_digits(text);
    if (!b || text.empty() || text.front() != mark) return std::nullopt;
    text.remove_prefix(1);
    const auto c = take_digits(text);
    if (!c) return std::nullopt;
    // "14-03-2022" is therefore read with its year last, and "2022/03/14" is refused below because
    // its last field is under 100.
    bool year_first = mark == '-' && *a >= 1000;
    if (year_first) {
        year = *a, month = *b, day = *c;
    } else {
        if (*c < 100) return std::nullopt;  // two-digit years are not read
        year = *c;
        // The cap keeps the cast within int, and 99 is still beyond a day or month. The dates
        // below use the uncapped fields.
        out.first = static_cast<int>(std::min<std::uint64_t>(*a, 99));
        out.second = static_cast<int>(std::min<std::uint64_t>(*b, 99));
    }
    // The time of day: after a blank or a 'T', optional (a date alone is midnight).
    double clock = 0;
    if (!text.empty()) {
        if (text.front() != ' ' && text.front() != 'T') return std::nullopt;
        text.remove_prefix(1);
        text = trimmed(text);
        int meridiem = 0;  // 1 AM, 2 PM
        if (text.size() >= 2) {
            const std::string_view tail = text.substr(text.size() - 2);
            if (tail == "AM" || tail == "am") meridiem = 1;
            if (tail == "PM" || tail == "pm") meridiem = 2;
            // The suffix and the blanks before it go first, because the clock's fields must reach
            // the end of the text.
            if (meridiem != 0) text = trimmed(text.substr(0, text.size() - 2));
        }
        // H:MM or H:MM:SS[.f]
        std::string_view rest = text;
        const auto hours = take_digits(rest);
        if (!hours || rest.empty() || rest.front() != ':') return std::nullopt;
        rest.remove_prefix(1);
        const auto minutes = take_digits(rest);
        if (!minutes || *minutes >= 60) return std::nullopt;
        double seconds = 0;
        if (!rest.empty()) {
            if (rest.front() != ':') return std::nullopt;
            rest.remove_prefix(1);
            const auto s = seconds_ms(rest);
            if (!s) return std::nullopt;
            seconds = *s;
        }
        std::uint64_t h = *hours;
        if (meridiem != 0) {
            if (h < 1 || h > 12) return std::nullopt;
            // Twelve wraps to 0 before the afternoon's 12 is added: 12 AM is 0, 12 PM is 12, 9 PM
            // is 21.
            h = h % 12 + (meridiem == 2 ? 12 : 0);
        }
        // Must come before the multiplication below: take_digits lets through hours of up to 18
        // digits.
        if (h >= 24) return std::nullopt;
        clock = static_cast<double>(h * 3600 + *minutes * 60) * 1000.0 + seconds;
    }
    // NaN stands for an order of fields that makes no date, so that one failed order does not
    // discard the other.
    const auto at = [&](std::uint64_t y, std::uint64_t m, std::uint64_t d) {
        if (!valid_date(y, m, d)) return std::nan("");
        return static_cast<double>(days_from_civil(static_cast<std::int64_t>(y), static_cast<unsigned>(m),
                                                   static_cast<unsigned>(d))) *
                   86'400'000.0 +
               clock;
    };
    if (year_first) {
        out.milliseconds_as_month_first = out.milliseconds_as_day_first = at(year, month, day);
        if (std::isnan(out.milliseconds_as_month_first)) return std::nullopt;
        return out;
    }
    // "03/04/2022" gives both 4 March and 3 April. "14.03.2022" has NaN as month first, there
    // being no month 14, and is still returned: callers must expect NaN in one of the two.
    out.milliseconds_as_month_first = at(year, *a, *b);
    out.milliseconds_as_day_first = at(year, *b, *a);
    if (std::isnan(out.milliseconds_as_month_first) && std::isnan(out.milliseconds_as_day_first)) return std::nullopt;
    return out;
}

}  // namespace logview
