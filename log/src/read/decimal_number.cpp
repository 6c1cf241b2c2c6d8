#include "read/decimal_number.h"

#include <array>
#include <cfloat>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <system_error>

namespace logview {
namespace {

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

constexpr bool is_digit(char c) noexcept { return static_cast<unsigned char>(c - '0') < 10; }
constexpr bool is_blank(char c) noexcept { return c == ' ' || c == '\t'; }

// Most cells of a log are short plain decimals ("5.033", "-0.25",
// "1765003600048"), read here in one scan: their digits as an integer up to
// 2^53 and a power of ten up to 10^22 are both exact doubles, so one division
// gives the exactly rounded value, the one std::from_chars gives. False for
// anything else (blanks, a plus, an exponent, more digits, not a number),
// which the general reading takes. `DecimalPoint` reads as the point does; a
// constant, so that the point's reading costs nothing more for it.
template <char DecimalPoint>
bool read_short_decimal(const char* p, const char* end, double& value) noexcept {
    static constexpr std::array<double, 20> powers_of_ten{1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,
                                                          1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13,
                                                          1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
    // One division rounds once only where doubles are computed as doubles
    // (not in wider registers first, as on the x87).
    if constexpr (FLT_EVAL_METHOD != 0) return false;
    const bool negative = p < end && *p == '-';
    const char* c = p + (negative ? 1 : 0);
    const char* const first = c;
    std::uint64_t digits = 0;  // wraps past 19 digits, which are refused below
    // Each character's digit value is worked out once, as an unsigned byte.
    const auto read_digits = [&c, end, &digits] {
        for (; c < end; ++c) {
            const unsigned digit = static_cast<unsigned char>(*c) - unsigned{'0'};
            if (digit > 9) break;
            digits = digits * 10 + digit;
        }
    };
    read_digits();
    std::size_t digit_count = static_cast<std::size_t>(c - first);
    std::size_t places = 0;
    if (c < end && (*c == '.' || (DecimalPoint != '.' && *c == DecimalPoint))) {
        const char* const fraction = ++c;
        read_digits();
        places = static_cast<std::size_t>(c - fraction);
        digit_count += places;
    }
    if (c != end || digit_count == 0 || digit_count > 19 || digits > std::uint64_t{1} << 53) return false;
    value = static_cast<double>(digits) / powers_of_ten[places];
    if (negative) value = -value;
    return true;
}

// The power of ten of the first significant digit of a number in the README's
// form (0 for "1.5", -3 for "0.002e0"), saturated far beyond a double's
// range; 0 when it has none.
long leading_power(const char* p, const char* end) noexcept {
    long exponent = 0;
    for (const char* e = p; e < end; ++e) {
        if (*e != 'e' && *e != 'E') continue;
        const bool negative = e + 1 < end && e[1] == '-';
        for (const char* d = e + 1; d < end; ++d)
            if (is_digit(*d)) exponent = exponent < 100'000'000 ? exponent * 10 + (*d - '0') : exponent;
        exponent = negative ? -exponent : exponent;
        end = e;
        break;
    }
    const char* point = p;
    while (point < end && *point != '.') ++point;
    for (const char* d = p; d < end; ++d) {
        if (d == point || *d == '0') continue;
        return (d < point ? static_cast<long>(point - d) - 1 : -static_cast<long>(d - point)) + exponent;
    }
    return 0;
}

// Any other text: blanks trimmed, the sign taken, the rest read by
// std::from_chars. Not inlined, so that the short reading runs without the
// stack frame this one needs.
[[gnu::noinline]] double read_general_decimal(const char* p, const char* end) noexcept {
    while (p < end && is_blank(*p)) ++p;
    while (end > p && is_blank(end[-1])) --end;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // After the sign, std::from_chars (general format) takes exactly the
    // README's form, digits with an optional point and exponent, but also the
    // words "inf" and "nan" and another sign: a number must start with a digit or a point.
    if (p == end || !(is_digit(*p) || *p == '.')) return not_a_number;
    double value = 0.0;
    const auto [rest, error] = std::from_chars(p, end, value, std::chars_format::general);
    if (rest != end) return not_a_number;
    if (error == std::errc::result_out_of_range) {
        // Reported alike for too large and too small: the first digit's place tells them apart.
        if (leading_power(p, end) >= 0) return not_a_number;
        value = 0.0;
    } else if (error != std::errc()) {
        return not_a_number;
    }
    return negative ? -value : value;
}

// The general reading of a text whose `decimal_point` (not a point) is made
// one first, so that "1,5e3" reads exactly as "1.5e3" does; two separators
// become two points, which the reading refuses.
[[gnu::noinline]] double read_general_with_decimal_point(const char* p, const char* end, char decimal_point) noexcept {
    const auto size = static_cast<std::size_t>(end - p);
    if (size == 0 || std::memchr(p, decimal_point, size) == nullptr) return read_general_decimal(p, end);
    char local[128];
    std::unique_ptr<char[]> large;
    char* copy = local;
    if (size > sizeof local) {
        large.reset(new (std::nothrow) char[size]);
        if (!large) return not_a_number;
        copy = large.get();
    }
    for (std::size_t i = 0; i < size; ++i) copy[i] = p[i] == decimal_point ? '.' : p[i];
    return read_general_decimal(copy, copy + size);
}

template <char DecimalPoint>
double parse_decimal_with(std::string_view text) noexcept {
    const char* const p = text.data();
    const char* const end = p + text.size();
    if (double value; read_short_decimal<DecimalPoint>(p, end, value)) return value;
    if constexpr (DecimalPoint != '.') return read_general_with_decimal_point(p, end, DecimalPoint);
    return read_general_decimal(p, end);
}

}  // namespace

DecimalReader decimal_reader(char decimal_point) noexcept {
    return decimal_point == ',' ? &parse_decimal_with<','> : &parse_decimal_with<'.'>;
}

double parse_decimal(std::string_view text, char decimal_point) noexcept { return decimal_reader(decimal_point)(text); }

}  // namespace logview
