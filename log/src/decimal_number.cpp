#include "decimal_number.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace logview {
namespace {

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

constexpr bool is_digit(char c) noexcept { return static_cast<unsigned char>(c - '0') < 10; }
constexpr bool is_blank(char c) noexcept { return c == ' ' || c == '\t'; }

const char* skip_digits(const char* p, const char* end) noexcept {
    while (p < end && is_digit(*p)) ++p;
    return p;
}

// The power of ten of the first significant digit (0 for "1.5", -3 for "0.002e0"),
// saturated far beyond a double's range. Only asked for a number that has one.
long leading_power(const char* whole, const char* point, const char* fraction_end, long exponent) noexcept {
    for (const char* p = whole; p < point; ++p)
        if (*p != '0') return static_cast<long>(point - p) - 1 + exponent;
    const char* p = point < fraction_end && *point == '.' ? point + 1 : point;
    for (const char* first = p; p < fraction_end; ++p)
        if (*p != '0') return -static_cast<long>(p - first) - 1 + exponent;
    return 0;
}

}  // namespace

double parse_decimal(std::string_view text) noexcept {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && is_blank(*p)) ++p;
    while (end > p && is_blank(end[-1])) --end;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // The grammar first: std::from_chars alone would also take "inf", "nan" and hexadecimal digits.
    const char* const number = p;
    const char* const point = skip_digits(p, end);
    p = point;
    if (p < end && *p == '.') p = skip_digits(p + 1, end);
    const char* const mantissa_end = p;
    if (mantissa_end - number == (point < mantissa_end ? 1 : 0)) return not_a_number;  // no digit at all
    long exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool exponent_negative = p < end && *p == '-';
        if (p < end && (*p == '+' || *p == '-')) ++p;
        if (p == end || !is_digit(*p)) return not_a_number;
        for (; p < end && is_digit(*p); ++p) exponent = exponent < 100'000'000 ? exponent * 10 + (*p - '0') : exponent;
        if (exponent_negative) exponent = -exponent;
    }
    if (p != end) return not_a_number;

    double value = 0.0;
    const auto [rest, error] = std::from_chars(number, end, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // Reported alike for too large and too small: the first digit's place tells them apart.
        if (leading_power(number, point, mantissa_end, exponent) >= 0) return not_a_number;
        value = 0.0;
    } else if (error != std::errc() || rest != end) {
        return not_a_number;
    }
    return negative ? -value : value;
}

}  // namespace logview
