#include "decimal_number.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

namespace logview {
namespace {

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

constexpr bool is_digit(char c) noexcept { return static_cast<unsigned char>(c - '0') < 10; }
constexpr bool is_blank(char c) noexcept { return c == ' ' || c == '\t'; }

}  // namespace

// Blanks, a plus sign, exponents, long mantissas: checked here, converted by
// std::from_chars unless Clinger's rule applies after all.
double parse_decimal_general(std::string_view text) noexcept {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && is_blank(*p)) ++p;
    while (end > p && is_blank(end[-1])) --end;

    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    const char* const number = p;

    // Check the grammar and gather the digits in one go.
    std::uint64_t mantissa = 0;
    int digits = 0;  // significant digits gathered into mantissa (leading zeros skipped)
    int scale = 0;   // decimal exponent to apply to mantissa
    bool any_digit = false;
    for (; p < end && is_digit(*p); ++p) {
        any_digit = true;
        if (mantissa == 0 && *p == '0') continue;
        if (digits < 19) {
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
            ++digits;
        } else {
            ++scale;
            digits = 20;  // too many digits for the fast path
        }
    }
    if (p < end && *p == '.') {
        for (++p; p < end && is_digit(*p); ++p) {
            any_digit = true;
            if (mantissa == 0 && *p == '0') {
                --scale;
                continue;
            }
            if (digits < 19) {
                mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
                ++digits;
                --scale;
            } else {
                digits = 20;
            }
        }
    }
    if (!any_digit) return not_a_number;
    bool exponent_in_range = true;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool exponent_negative = false;
        if (p < end && (*p == '+' || *p == '-')) {
            exponent_negative = *p == '-';
            ++p;
        }
        if (p == end || !is_digit(*p)) return not_a_number;
        int exponent = 0;
        for (; p < end && is_digit(*p); ++p) {
            if (exponent < 100000)
                exponent = exponent * 10 + (*p - '0');
            else
                exponent_in_range = false;
        }
        scale += exponent_negative ? -exponent : exponent;
    }
    if (p != end) return not_a_number;

    double value = 0.0;
    if (mantissa == 0) {
        value = 0.0;
    } else if (digits <= 19 && exponent_in_range && mantissa <= (std::uint64_t{1} << 53) && scale >= -22 &&
               scale <= 22) {
        // Clinger's fast path: both operands are exact, so one IEEE operation rounds correctly.
        value = static_cast<double>(mantissa);
        value = scale < 0 ? value / decimal_detail::exact_powers[-scale] : value * decimal_detail::exact_powers[scale];
    } else {
        const auto [rest, error] = std::from_chars(number, end, value, std::chars_format::general);
        if (error != std::errc() || rest != end) return not_a_number;
    }
    if (value > std::numeric_limits<double>::max()) return not_a_number;
    return negative ? -value : value;
}

}  // namespace logview
