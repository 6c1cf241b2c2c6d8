#include "decimal_number.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <cstdint>
#include <limits>
#include <system_error>

namespace logview {
namespace {

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

// Powers of ten that a double holds exactly.
constexpr double exact_powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

constexpr bool is_digit(char c) noexcept { return static_cast<unsigned char>(c - '0') < 10; }
constexpr bool is_blank(char c) noexcept { return c == ' ' || c == '\t'; }

// The general case: blanks, exponents, long mantissas.
double parse_general(std::string_view text) noexcept;

// Eight ASCII digits (the first in the lowest byte) as their value, or -1 when
// any of them is not a digit: a few multiplies instead of eight dependent steps.
std::int64_t eight_digits(const char* p) noexcept {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    const std::uint64_t digits = word - 0x3030303030303030ULL;
    if (((word + 0x4646464646464646ULL) | digits) & 0x8080808080808080ULL) return -1;
    std::uint64_t value = digits * 10 + (digits >> 8);
    value = (((value & 0x000000FF000000FFULL) * 0x000F424000000064ULL) +
             (((value >> 16) & 0x000000FF000000FFULL) * 0x0000271000000001ULL)) >> 32;
    return static_cast<std::int64_t>(value);
}

// Appends the digits at p to `mantissa`; returns where they end. Inline, so
// the mantissa stays in a register instead of going through memory per digit.
[[gnu::always_inline]] inline const char* gather_digits(const char* p, const char* end,
                                                        std::uint64_t& mantissa) noexcept {
    std::uint64_t value = mantissa;
    while (end - p >= 8) {
        const std::int64_t eight = eight_digits(p);
        if (eight < 0) break;
        value = value * 100000000 + static_cast<std::uint64_t>(eight);
        p += 8;
    }
    for (; p < end; ++p) {
        const auto digit = static_cast<unsigned char>(*p - '0');
        if (digit > 9) break;
        value = value * 10 + digit;
    }
    mantissa = value;
    return p;
}

}  // namespace

double parse_decimal(std::string_view text) noexcept {
    // Fast path for what loggers write: [-]digits[.digits], at most 19 digits
    // (so the mantissa cannot wrap; longer input goes the general way).
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p < end && *p == '-';
    p += negative;
    std::uint64_t mantissa = 0;
    const char* const first = p;
    if (text.size() <= 20) p = gather_digits(p, end, mantissa);
    const char* const point = p;
    int fraction = 0;
    if (p < end && *p == '.') {
        ++p;
        const char* const fraction_first = p;
        p = gather_digits(p, end, mantissa);
        fraction = static_cast<int>(p - fraction_first);
    }
    const auto digits = (point - first) + fraction;
    if (p == end && digits > 0 && digits <= 19 && fraction <= 22 && mantissa <= (std::uint64_t{1} << 53)) {
        // Clinger's fast path: both operands are exact, so one IEEE division rounds correctly.
        const double value = static_cast<double>(mantissa) / exact_powers[fraction];
        return negative ? -value : value;
    }
    return parse_general(text);
}

namespace {

double parse_general(std::string_view text) noexcept {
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

    // Check the grammar and gather the digits in one go; most log values are
    // short plain decimals that the fast path below converts exactly.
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
        value = scale < 0 ? value / exact_powers[-scale] : value * exact_powers[scale];
    } else {
        const auto [rest, error] = std::from_chars(number, end, value, std::chars_format::general);
        if (error != std::errc() || rest != end) return not_a_number;
    }
    if (value > std::numeric_limits<double>::max()) return not_a_number;
    return negative ? -value : value;
}

}  // namespace

}  // namespace logview
