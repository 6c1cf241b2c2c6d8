#pragma once

#include <optional>
#include <string_view>

namespace logview {

// Readers of a time cell's text, each to milliseconds (a double: fractions
// of a millisecond kept), nullopt when the text is not of that form. Blanks
// around the text are allowed.

// H:MM:SS with unbounded hours and any number of decimals: "27:46:40.125".
std::optional<double> hms_milliseconds(std::string_view text) noexcept;
// "Nd H:M:S": a day count with `d`, blanks around it, each field one or more digits.
std::optional<double> dhms_milliseconds(std::string_view text) noexcept;

// A date and a time of day, wall-clock time without a zone, as milliseconds
// since 1970-01-01 00:00 of the same clock: "2022-03-14 09:05:07",
// "03/14/2022 09:05:07.250 PM", "14.03.2022 09:05". The fields of a date
// written with '/' or '.' that hold the day and the month.
struct DateText {
    int first = 0, second = 0;  // the first two fields of a d/m/y or m/d/y date (0 for a y-m-d one)
    double milliseconds_as_month_first = 0;
    double milliseconds_as_day_first = 0;
};
std::optional<DateText> read_date_text(std::string_view text) noexcept;

}  // namespace logview
