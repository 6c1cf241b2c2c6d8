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

// 0x80 in each byte of `word` that is not an ASCII digit. Exact as a whole;
// bytewise, the lowest flagged byte is always a non-digit (borrows and carries
// only run upwards), higher flags may be false.
constexpr std::uint64_t non_digits(std::uint64_t word) noexcept {
    return ((word + 0x4646464646464646ULL) | (word - 0x3030303030303030ULL)) & 0x8080808080808080ULL;
}

// The value of eight ASCII digits, the first in the lowest byte.
constexpr std::uint64_t digits_value(std::uint64_t word) noexcept {
    const std::uint64_t digits = word - 0x3030303030303030ULL;
    const std::uint64_t pairs = digits * 10 + (digits >> 8);
    return (((pairs & 0x000000FF000000FFULL) * 0x000F424000000064ULL) +
            (((pairs >> 16) & 0x000000FF000000FFULL) * 0x0000271000000001ULL)) >>
           32;
}

// The 1 to 8 bytes at p (8 readable) moved to the top of a word, '0' below
// them: the same number with leading zeros.
inline std::uint64_t aligned_digits(const char* p, std::size_t length) noexcept {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    const auto shift = static_cast<unsigned>(8 * (8 - length));
    return (word << shift) | (0x3030303030303030ULL >> 1 >> (63 - shift));
}

}  // namespace decimal_detail

// parse_decimal for text with at least 16 readable bytes from its start (the
// reader's buffers have that slack): [-]digits[.digits] of up to eight
// characters, and whole numbers of up to fifteen digits such as time stamps,
// are converted a word at a time without a loop per digit. The same result in
// every case.
[[gnu::always_inline]] inline double parse_decimal_padded(std::string_view text) noexcept {
    using namespace decimal_detail;
    if constexpr (std::endian::native == std::endian::little) {
        const char* p = text.data();
        const bool negative = !text.empty() && *p == '-';
        p += negative;
        const std::size_t length = text.size() - negative;
        if (length - 1 < 8) {
            std::uint64_t word = aligned_digits(p, length);
            unsigned decimals = 0;
            if (const std::uint64_t odd = non_digits(word); odd != 0) {
                // Only a decimal point may stand among the digits: drop it, shifting the digits before it up.
                const auto dot = static_cast<unsigned>(__builtin_ctzll(odd)) / 8;
                const std::uint64_t below = (std::uint64_t{1} << (8 * dot)) - 1;
                if (((word >> (8 * dot)) & 0xFF) != '.' || length == 1) return parse_decimal_general(text);
                word = (word & (~std::uint64_t{0} << 8 << (8 * dot))) | ((word & below) << 8) | 0x30;
                if (non_digits(word) != 0) return parse_decimal_general(text);
                decimals = 7 - dot;
            }
            const double result = static_cast<double>(digits_value(word)) / exact_powers[decimals];
            return negative ? -result : result;
        }
        if (length - 9 < 7) {  // 9 to 15 digits: below 2^53, exact
            const std::uint64_t high = aligned_digits(p, length - 8);
            std::uint64_t low;
            std::memcpy(&low, p + length - 8, sizeof low);
            if ((non_digits(high) | non_digits(low)) == 0) {
                const double result = static_cast<double>(digits_value(high) * 100000000 + digits_value(low));
                return negative ? -result : result;
            }
        }
    }
    return parse_decimal_general(text);  // out of line: this is inlined into the reader's loop
}

}  // namespace logview
