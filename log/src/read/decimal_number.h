#pragma once

#include <string_view>

namespace logview {

// The value of a decimal number as a log writes it: blanks (space, tab) around
// it, an optional sign, digits with an optional point (".5" and "5." too), an
// optional exponent ("e" or "E", optional sign, digits). NaN for anything else:
// words, "inf", "nan", hexadecimal, a decimal comma, thousands separators, and
// a magnitude too large for a double; a magnitude too small for one reads as 0
// with its sign. Exactly rounded, the value std::from_chars gives, whatever
// the process locale. `decimal_point`, '.' or ',', may stand for the point
// (',' in the semicolon dialect: "3,5" and "1,5e3" read exactly as "3.5" and
// "1.5e3"); a number holds one decimal separator at most.
double parse_decimal(std::string_view text, char decimal_point = '.') noexcept;

// parse_decimal for one decimal point, to call for every cell of a log: the
// comma dialect's reading then costs what it did before there was another.
using DecimalReader = double (*)(std::string_view text) noexcept;
DecimalReader decimal_reader(char decimal_point) noexcept;

}  // namespace logview
