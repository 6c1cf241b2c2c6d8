#pragma once

#include <string_view>

namespace logview {

// The value of a decimal number as a log writes it: blanks (space, tab) around
// it, an optional sign, digits with an optional point (".5" and "5." too), an
// optional exponent ("e" or "E", optional sign, digits). NaN for anything else:
// words, "inf", "nan", hexadecimal, a decimal comma, and a magnitude too large
// for a double; a magnitude too small for one reads as 0 with its sign.
// Exactly rounded, the value std::from_chars gives, whatever the process locale.
double parse_decimal(std::string_view text) noexcept;

}  // namespace logview
