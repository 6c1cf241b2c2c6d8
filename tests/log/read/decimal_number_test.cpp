/*
 * Pins down what parse_decimal accepts and which double it returns, both with the point alone and
 * with a comma passed as the second argument. Two tables of named texts cover the grammar and its
 * edges, and expect_reading judges both. Two randomized tests then compare generated numbers, one
 * with std::from_chars and one between the comma and point forms of the same number. NaN stands
 * for "not a number" throughout, in the rows as in the results.
 */
#include "read/decimal_number.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace logview {
namespace {

// One row of a grammar table. The name becomes the test's suffix, so GoogleTest needs it unique
// within its table and made of letters, digits and underscores.
struct NumberCase {
    const char* name;
    // A std::string rather than a C string, so that a row can be put together from repeated digits
    // or hold a NUL byte, as "nul_inside" does with its explicit length of 2.
    std::string text;
    double expected;  // NaN: not a number; the sign of a zero counts
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NumberCase.
void PrintTo(const NumberCase& row, std::ostream* out) { *out << row.name; }

// Missing where the row expects it, else the row's value with its sign.
void expect_reading(double value, const NumberCase& row) {
    // NaN is unequal even to itself, so a missing reading needs its own branch: EXPECT_EQ would
    // fail on a correct one.
    if (std::isnan(row.expected)) {
        EXPECT_TRUE(std::isnan(value)) << "'" << row.text << "' gave " << value;
    } else {
        // Compared without a tolerance: the reading has to be the very double the row's literal
        // gives.
        EXPECT_EQ(value, row.expected) << "'" << row.text << "'";
        // -0.0 == 0.0 holds, so the line above would let a lost sign pass. "-1e-400" must give
        // -0.0, not 0.0.
        EXPECT_EQ(std::signbit(value), std::signbit(row.expected)) << "'" << row.text << "'";
    }
}

// Each dialect has a fixture of its own, so both tables can use the prefix "Cases" and row names
// such as "integer" without clashing.
class DecimalGrammar : public testing::TestWithParam<NumberCase> {};

TEST_P(DecimalGrammar, AcceptsFiniteDecimalsOnly) {
    const double value = parse_decimal(GetParam().text);
    expect_reading(value, GetParam());
}

// Within this namespace the name hides the C library's function nan.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Some rows sit on a rounding edge. 9007199254740993 is 2^53 + 1, halfway between two doubles, and
// goes to the even one, 9007199254740992. 2e-324 is less than half the smallest subnormal, about
// 4.9e-324, and so becomes zero. 0.0001e313 is 1e309, above the largest double of about 1.8e308,
// although its mantissa is small.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecimalGrammar,
    testing::Values(
        NumberCase{.name = "integer", .text = "12", .expected = 12.0},
        NumberCase{.name = "negative", .text = "-3.25", .expected = -3.25},
        NumberCase{.name = "plus_and_no_integer_part", .text = "+.5", .expected = 0.5},
        NumberCase{.name = "no_fraction_digits", .text = "5.", .expected = 5.0},
        NumberCase{.name = "exponent", .text = "1e-3", .expected = 0.001},
        NumberCase{.name = "exponent_upper_plus", .text = "2.5E+3", .expected = 2500.0},
        NumberCase{.name = "blanks_around", .text = " \t4.0 ", .expected = 4.0},
        NumberCase{.name = "leading_zeros", .text = "007.50", .expected = 7.5},
        NumberCase{.name = "zero_with_huge_exponent", .text = "0e999999999", .expected = 0.0},
        NumberCase{.name = "beyond_2_53", .text = "9007199254740993", .expected = 9007199254740992.0},
        NumberCase{.name = "many_digits", .text = "0.1000000000000000000000000001", .expected = 0.1},
        NumberCase{.name = "time_stamp", .text = "1765003600018", .expected = 1765003600018.0},
        NumberCase{.name = "smallest_subnormal", .text = "4.9e-324", .expected = 4.9e-324},
        // Too small for a double: a number all the same, read as zero with its sign.
        NumberCase{.name = "underflow", .text = "1e-400", .expected = 0.0},
        NumberCase{.name = "negative_underflow", .text = "-1e-400", .expected = -0.0},
        NumberCase{.name = "underflow_by_zeros", .text = "0." + std::string(400, '0') + "1", .expected = 0.0},
        NumberCase{.name = "underflow_huge_exponent", .text = "-5e-99999999999999", .expected = -0.0},
        NumberCase{.name = "below_half_the_smallest", .text = "2e-324", .expected = 0.0},
        // Too large stays missing, however it is written.
        NumberCase{.name = "overflow", .text = "1e400", .expected = nan},
        NumberCase{.name = "overflow_small_mantissa", .text = "0.0001e313", .expected = nan},
        NumberCase{.name = "overflow_by_digits", .text = "1" + std::string(400, '0'), .expected = nan},
        NumberCase{.name = "empty", .text = "", .expected = nan},
        NumberCase{.name = "blanks_only", .text = "  ", .expected = nan},
        NumberCase{.name = "sign_only", .text = "-", .expected = nan},
        NumberCase{.name = "dot_only", .text = ".", .expected = nan},
        NumberCase{.name = "sign_and_dot", .text = "-.", .expected = nan},
        NumberCase{.name = "exponent_only", .text = "e5", .expected = nan},
        NumberCase{.name = "exponent_without_digits", .text = "1e+", .expected = nan},
        NumberCase{.name = "decimal_comma", .text = "1,5", .expected = nan},
        NumberCase{.name = "two_points", .text = "1.2.3", .expected = nan},
        NumberCase{.name = "double_sign", .text = "--1", .expected = nan},
        NumberCase{.name = "plus_minus", .text = "+-1", .expected = nan},
        NumberCase{.name = "inner_blank", .text = "1 0", .expected = nan},
        NumberCase{.name = "hexadecimal", .text = "0x1A", .expected = nan},
        NumberCase{.name = "hex_float_digits", .text = "1p3", .expected = nan},
        NumberCase{.name = "infinity", .text = "inf", .expected = nan},
        NumberCase{.name = "negative_infinity", .text = "-Infinity", .expected = nan},
        NumberCase{.name = "nan_word", .text = "nan", .expected = nan},
        NumberCase{.name = "trailing_unit", .text = "5A", .expected = nan},
        NumberCase{.name = "inner_minus", .text = "5-3", .expected = nan},
        NumberCase{.name = "nul_inside", .text = std::string("1\0", 2), .expected = nan}),
    [](const testing::TestParamInfo<NumberCase>& row) { return std::string(row.param.name); });

// The semicolon dialect: a comma may stand for the point, once; nothing else changes.
class DecimalCommaGrammar : public testing::TestWithParam<NumberCase> {};

TEST_P(DecimalCommaGrammar, ReadsACommaAsThePoint) {
    const double value = parse_decimal(GetParam().text, ',');
    expect_reading(value, GetParam());
}

// A text with both a comma and a point is refused, not guessed at: "1.234,5" is missing rather
// than 1234.5. Length is no reason to refuse: "0,1" with 300 zeros after it is still exactly 0.1.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecimalCommaGrammar,
    testing::Values(
        NumberCase{.name = "comma", .text = "3,5", .expected = 3.5},
        NumberCase{.name = "point_still_read", .text = "3.5", .expected = 3.5},
        NumberCase{.name = "integer", .text = "12", .expected = 12.0},
        NumberCase{.name = "negative_zero", .text = "-0,0", .expected = -0.0},
        NumberCase{.name = "no_integer_part", .text = ",25", .expected = 0.25},
        NumberCase{.name = "no_fraction_digits", .text = "5,", .expected = 5.0},
        NumberCase{.name = "exponent_after_comma", .text = "1,5e3", .expected = 1500.0},
        NumberCase{.name = "sign_and_blanks", .text = " +2,75\t", .expected = 2.75},
        NumberCase{.name = "underflow", .text = "-1,0e-400", .expected = -0.0},
        NumberCase{.name = "underflow_by_zeros", .text = "0," + std::string(400, '0') + "1", .expected = 0.0},
        NumberCase{.name = "many_digits_past_the_local_copy", .text = "0,1" + std::string(300, '0'), .expected = 0.1},
        NumberCase{.name = "overflow", .text = "1,0e400", .expected = nan},
        NumberCase{.name = "comma_only", .text = ",", .expected = nan},
        NumberCase{.name = "two_commas", .text = "1,2,3", .expected = nan},
        NumberCase{.name = "comma_and_point", .text = "1,2.3", .expected = nan},
        NumberCase{.name = "thousands_with_points", .text = "1.234,5", .expected = nan},
        NumberCase{.name = "thousands_with_blanks", .text = "1 234,5", .expected = nan},
        NumberCase{.name = "comma_in_exponent", .text = "1e3,5", .expected = nan},
        NumberCase{.name = "blank_after_comma", .text = "1, 5", .expected = nan},
        NumberCase{.name = "word", .text = "nan", .expected = nan}),
    [](const testing::TestParamInfo<NumberCase>& row) { return std::string(row.param.name); });

// "3,5" in the semicolon dialect is the very double "3.5" is, on the short and the general reading alike.
TEST(DecimalNumber, CommaFormReadsAsThePointFormBitForBit) {
    // With a constant seed and plain remainders instead of a library distribution, every run tests
    // the same numbers, so a failure can be repeated.
    std::mt19937_64 random(7);
    for (int i = 0; i < 100000; ++i) {
        // Taken in turn, these bounds give numbers of up to 11, 16 and 19 digits. The second range
        // straddles 2^53, about 9.0e15, and the third still fits in 64 bits.
        constexpr std::uint64_t limits[] = {100000000000ULL, 10000000000000000ULL, 10000000000000000000ULL};
        std::string text = std::to_string(random() % limits[i % 3]);
        // The + 1 admits the place after the last digit: "123" can become ".123", "1.23", "12.3"
        // or "123.".
        const std::size_t point = random() % (text.size() + 1);
        text.insert(point, ".");
        // The cast comes before the subtraction because unsigned arithmetic would wrap below zero.
        // Exponents run from -30 to 29.
        if (random() % 4 == 0) text += "e" + std::to_string(static_cast<int>(random() % 60) - 30);
        if (random() % 4 == 0) text = " -" + text;
        std::string comma_text = text;
        // The text holds exactly one point, inserted above, and neither exponent nor sign adds
        // another, so find always succeeds.
        comma_text[comma_text.find('.')] = ',';
        const double expected = parse_decimal(text);
        const double value = parse_decimal(comma_text, ',');
        // Comparing bytes also tells -0.0 from 0.0, which == does not.
        ASSERT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << comma_text;
        ASSERT_TRUE(std::isnan(parse_decimal(comma_text))) << comma_text << ": a comma is no point in comma files";
    }
}

// Whatever the grammar accepts is converted exactly as std::from_chars does.
TEST(DecimalNumber, MatchesFromCharsBitForBit) {
    std::mt19937_64 random(42);
    for (int i = 0; i < 100000; ++i) {
        // Short numbers, and numbers about 2^53 and 19 digits long, where the
        // short-decimal reading hands over to std::from_chars; some with leading zeros.
        constexpr std::uint64_t limits[] = {100000000000ULL, 10000000000000000ULL, 10000000000000000000ULL};
        std::string text = std::to_string(random() % limits[i % 3]);
        // Up to three zeros go in before the point is placed, so the point can fall among them:
        // "007" may become "0.07".
        if (random() % 8 == 0) text.insert(0, random() % 4, '0');
        const std::size_t point = random() % (text.size() + 1);
        text.insert(point, ".");
        if (random() % 4 == 0) text += "e" + std::to_string(static_cast<int>(random() % 60) - 30);
        double expected = 0.0;
        // std::from_chars takes neither a leading plus nor blanks, so it is given the bare text,
        // and the signed forms below are checked against its result. The values stay far inside
        // the range of a double, below 1e48, so no range error can leave expected at 0.
        std::from_chars(text.data(), text.data() + text.size(), expected);
        ASSERT_EQ(parse_decimal(text), expected) << text;
        // Rounding to nearest is symmetric about zero, so negating the expected value is exact.
        ASSERT_EQ(parse_decimal("-" + text), -expected) << text;
        ASSERT_EQ(parse_decimal(" +" + text + "\t"), expected) << text;
    }
}

}  // namespace
}  // namespace logview
