#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace logview {

// What parse_decimal does with anything its inline fast path does not take.
double parse_decimal_general(std::string_view text) noexcept;

namespace decimal_detail {

// Powers of ten that a double holds exactly.
inline constexpr double exact_powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Eight ASCII digits (the first in the lowest byte) as their value, or -1 when
// any of them is not a digit: a few multiplies instead of eight dependent steps.
inline std::int64_t eight_digits(const char* p) noexcept {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    const std::uint64_t digits = word - 0x3030303030303030ULL;
    if (((word + 0x4646464646464646ULL) | digits) & 0x8080808080808080ULL) return -1;
    std::uint64_t value = digits * 10 + (digits >> 8);
    value = (((value & 0x000000FF000000FFULL) * 0x000F424000000064ULL) +
             (((value >> 16) & 0x000000FF000000FFULL) * 0x0000271000000001ULL)) >>
            32;
    return static_cast<std::int64_t>(value);
}

// Appends the digits at p to `mantissa`; returns where they end.
inline const char* gather_digits(const char* p, const char* end, std::uint64_t& mantissa) noexcept {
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

}  // namespace decimal_detail

// The value of a finite decimal number such as "12", "-3.25", "+.5", "1e-3" or
// " 4.0 " (blanks and tabs around it allowed), or NaN for anything else: words,
// "inf", "nan", hexadecimal, a decimal comma, or a magnitude a double cannot hold.
// Never depends on the process locale.
//
// Inline for what loggers write, [-]digits[.digits] with at most 19 digits: it
// runs for every numeric field of a log. At most 19 digits cannot wrap the
// mantissa, and Clinger's rule (mantissa <= 2^53, at most 22 decimals) makes
// one IEEE division the correctly rounded result.
inline double parse_decimal(std::string_view text) noexcept {
    using namespace decimal_detail;
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p < end && *p == '-';
    p += negative;
    std::uint64_t mantissa = 0;
    const char* const first = p;
    if (text.size() <= 20) p = gather_digits(p, end, mantissa);
    const char* const point = p;
    long fraction = 0;
    if (p < end && *p == '.') {
        ++p;
        const char* const fraction_first = p;
        p = gather_digits(p, end, mantissa);
        fraction = p - fraction_first;
    }
    const long digits = (point - first) + fraction;
    if (p == end && digits > 0 && digits <= 19 && fraction <= 22 && mantissa <= (std::uint64_t{1} << 53)) {
        const double value = static_cast<double>(mantissa) / exact_powers[fraction];
        return negative ? -value : value;
    }
    return parse_decimal_general(text);
}

namespace decimal_detail {

// 0x80 in every byte of `word` that is zero, 0 elsewhere (exact: no carries between bytes).
constexpr std::uint64_t zero_bytes(std::uint64_t word) noexcept {
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
    return ~(((word & low7) + low7) | word | low7);
}

// The value of 1 to 8 bytes at p, read as [digits][.digits] with 8 bytes
// readable at p; -1 when they are not that. Sets `decimals` and `point`
// (whether there was a decimal point, which may also be the last byte).
inline std::int64_t short_decimal(const char* p, unsigned length, unsigned& decimals, bool& point) noexcept {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    const std::uint64_t keep = length == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * length)) - 1;
    word &= keep;
    const std::uint64_t dots = zero_bytes(word ^ 0x2E2E2E2E2E2E2E2EULL) & keep;
    unsigned digits = length;
    decimals = 0;
    point = dots != 0;
    if (dots != 0) {
        if ((dots & (dots - 1)) != 0) return -1;
        const auto dot = static_cast<unsigned>(__builtin_ctzll(dots)) / 8;
        const std::uint64_t before = dot == 0 ? 0 : word & ((std::uint64_t{1} << (8 * dot)) - 1);
        const std::uint64_t after = dot == 7 ? 0 : word >> (8 * (dot + 1));
        word = before | (after << (8 * dot));
        digits = length - 1;
        decimals = length - 1 - dot;
    }
    if (digits == 0) return -1;
    // The digits to the top bytes, '0' below them: eight digits with leading zeros.
    if (digits < 8) word = (word << (8 * (8 - digits))) | (0x3030303030303030ULL >> (8 * digits));
    return eight_digits(reinterpret_cast<const char*>(&word));
}

}  // namespace decimal_detail

// parse_decimal for text with at least 16 readable bytes from its start (the
// reader's buffers have that slack): short numbers are then converted eight
// bytes at a time, without a loop per digit. The same result in every case.
inline double parse_decimal_padded(std::string_view text) noexcept {
    using namespace decimal_detail;
    if constexpr (std::endian::native == std::endian::little) {
        const char* p = text.data();
        const bool negative = !text.empty() && *p == '-';
        p += negative;
        const std::size_t length = text.size() - negative;
        unsigned decimals = 0;
        bool point = false;
        if (length >= 1 && length <= 8) {
            const std::int64_t value = short_decimal(p, static_cast<unsigned>(length), decimals, point);
            if (value >= 0) {
                const double result = static_cast<double>(value) / exact_powers[decimals];
                return negative ? -result : result;
            }
        } else if (length > 8 && length <= 15) {  // whole numbers such as time stamps; below 2^53
            const std::int64_t high = short_decimal(p, static_cast<unsigned>(length - 8), decimals, point);
            const std::int64_t low = high >= 0 && !point ? eight_digits(p + length - 8) : -1;
            if (low >= 0) {
                const double result = static_cast<double>(high * 100000000 + low);
                return negative ? -result : result;
            }
        }
    }
    return parse_decimal(text);
}

}  // namespace logview
