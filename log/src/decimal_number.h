#pragma once

#include <string_view>

namespace logview {

// The value of a finite decimal number such as "12", "-3.25", "+.5", "1e-3" or
// " 4.0 " (blanks and tabs around it allowed), or NaN for anything else: words,
// "inf", "nan", hexadecimal, a decimal comma, or a magnitude a double cannot hold.
// Never depends on the process locale.
double parse_decimal(std::string_view text) noexcept;

}  // namespace logview
