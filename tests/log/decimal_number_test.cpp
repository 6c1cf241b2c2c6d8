/*
 * Tests parse_decimal and parse_decimal_padded in three ways: against a table of accepted and
 * refused texts, against std::from_chars on random well-formed numbers, and against each other on
 * random short texts that are often not numbers. Refusal is reported as NaN throughout, so
 * comparisons must treat NaN apart. The random generators have fixed seeds, which makes a failure
 * repeat on the next run.
 */
#include "decimal_number.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

namespace logview {
namespace {

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct NumberCase {
    const char* name;
    std::string text;
    double expected;  // NaN: not a number
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NumberCase.
void PrintTo(const NumberCase& row, std::ostream* out) { *out << row.name; }

class DecimalGrammar : public testing::TestWithParam<NumberCase> {};

// The text in a buffer with readable bytes after it, as the reader's buffers have.
double parse_padded(const std::string& text, char filler = '7') {
    // The filler lies outside the view but directly behind it. If the parser let it into the
    // result, "12" would read as 127 or more.
    std::string buffer = text + std::string(16, filler);
    return parse_decimal_padded(std::string_view(buffer.data(), text.size()));
}

TEST_P(DecimalGrammar, AcceptsFiniteDecimalsOnly) {
    const std::string& text = GetParam().text;
    // Digits behind the text could lengthen the number and points could add a second point;
    // neither may change the outcome.
    for (const double value : {parse_decimal(text), parse_padded(text), parse_padded(text, '.')}) {
        // NaN is unequal to itself, so EXPECT_EQ could never pass for a refused text.
        if (std::isnan(GetParam().expected))
            EXPECT_TRUE(std::isnan(value)) << "'" << text << "' gave " << value;
        else
            EXPECT_EQ(value, GetParam().expected) << "'" << text << "'";
    }
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// 9007199254740993 is 2^53 + 1, halfway between two doubles, and rounds to the even one, ...992.
// 1e400 and 1e-400 are refused instead of becoming infinity or zero, yet a zero with a huge
// exponent is still zero. The text with a NUL needs its explicit length, or it would end at "1".
INSTANTIATE_TEST_SUITE_P(
    Cases, DecimalGrammar,
    testing::Values(NumberCase{"integer", "12", 12.0}, NumberCase{"negative", "-3.25", -3.25},
                    NumberCase{"plus_and_no_integer_part", "+.5", 0.5}, NumberCase{"no_fraction_digits", "5.", 5.0},
                    NumberCase{"exponent", "1e-3", 0.001}, NumberCase{"exponent_upper_plus", "2.5E+3", 2500.0},
                    NumberCase{"blanks_around", " \t4.0 ", 4.0}, NumberCase{"leading_zeros", "007.50", 7.5},
                    NumberCase{"zero_with_huge_exponent", "0e999999999", 0.0},
                    NumberCase{"beyond_2_53", "9007199254740993", 9007199254740992.0},
                    NumberCase{"many_digits", "0.1000000000000000000000000001", 0.1},
                    NumberCase{"time_stamp", "1765003600018", 1765003600018.0},
                    NumberCase{"sixteen_digits", "9007199254740993", 9007199254740992.0},
                    NumberCase{"eight_with_point_last", "1234567.", 1234567.0},
                    NumberCase{"negative_zero_point", "-0.5", -0.5},
                    NumberCase{"empty", "", nan}, NumberCase{"sign_only", "-", nan}, NumberCase{"dot_only", ".", nan},
                    NumberCase{"exponent_only", "e5", nan}, NumberCase{"exponent_without_digits", "1e+", nan},
                    NumberCase{"decimal_comma", "1,5", nan}, NumberCase{"two_points", "1.2.3", nan},
                    NumberCase{"double_sign", "--1", nan}, NumberCase{"inner_blank", "1 0", nan},
                    NumberCase{"hexadecimal", "0x1A", nan}, NumberCase{"infinity", "inf", nan},
                    NumberCase{"negative_infinity", "-Infinity", nan}, NumberCase{"nan_word", "nan", nan},
                    NumberCase{"overflow", "1e400", nan}, NumberCase{"underflow", "1e-400", nan},
                    NumberCase{"trailing_unit", "5A", nan}, NumberCase{"two_points_short", "1..2", nan},
                    NumberCase{"inner_minus", "5-3", nan}, NumberCase{"long_with_point", "1234567890.12", 1234567890.12}, NumberCase{"nul_inside", std::string("1\0", 2), nan}),
    [](const testing::TestParamInfo<NumberCase>& row) { return std::string(row.param.name); });

// The hand-written fast path must give the very bits std::from_chars gives.
TEST(DecimalNumber, MatchesFromCharsBitForBit) {
    std::mt19937_64 random(42);
    for (int i = 0; i < 200000; ++i) {
        // Odd rounds give up to 11 digits and even ones up to 16, which can exceed 2^53 and so
        // need correct rounding.
        std::string text = std::to_string(random() % (i % 2 ? 100000000000ULL : 10000000000000000ULL));
        // The point may fall anywhere, both ends included: 123 can become ".123" or "123.".
        const std::size_t point = random() % (text.size() + 1);
        text.insert(point, ".");
        // A quarter of the texts get an exponent from -30 to 29, too small to take a double out of
        // range, so from_chars always yields a finite value to compare with.
        if (random() % 4 == 0) text += "e" + std::to_string(static_cast<int>(random() % 60) - 30);
        double expected = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        ASSERT_EQ(parse_decimal(text), expected) << text;
        ASSERT_EQ(parse_decimal("-" + text), -expected) << text;
        ASSERT_EQ(parse_padded(text), expected) << text;
        ASSERT_EQ(parse_padded("-" + text), -expected) << text;
    }
}

// Any short text: the eight-bytes-at-a-time path agrees with the plain one, NaN included.
TEST(DecimalNumber, PaddedPathAgreesOnAnyShortText) {
    std::mt19937_64 random(3);
    constexpr std::string_view alphabet = "0123456789..--+eE x";
    for (int i = 0; i < 300000; ++i) {
        std::string text(random() % 17, ' ');
        // When i % 3 is 1 or 2, only the first 11 or 12 characters are drawn from, digits and
        // points, so many texts are valid numbers. Every third text uses the whole alphabet, where
        // signs, exponents, blanks and the x mostly make it invalid.
        for (char& c : text) c = alphabet[random() % (i % 3 ? static_cast<std::size_t>(10 + i % 3) : alphabet.size())];
        const double plain = parse_decimal(text);
        // The filler digit changes each round, so a result that depended on the bytes behind the
        // text would show up as a mismatch.
        const double padded = parse_padded(text, static_cast<char>('0' + i % 10));
        ASSERT_TRUE(plain == padded || (std::isnan(plain) && std::isnan(padded))) << "'" << text << "'";
    }
}

}  // namespace
}  // namespace logview
