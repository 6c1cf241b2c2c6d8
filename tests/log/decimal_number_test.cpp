#include "decimal_number.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

namespace logview {
namespace {

struct NumberCase {
    const char* name;
    std::string text;
    double expected;  // NaN: not a number
};

void PrintTo(const NumberCase& row, std::ostream* out) { *out << row.name; }

class DecimalGrammar : public testing::TestWithParam<NumberCase> {};

TEST_P(DecimalGrammar, AcceptsFiniteDecimalsOnly) {
    const double value = parse_decimal(GetParam().text);
    if (std::isnan(GetParam().expected))
        EXPECT_TRUE(std::isnan(value)) << "'" << GetParam().text << "' gave " << value;
    else
        EXPECT_EQ(value, GetParam().expected) << "'" << GetParam().text << "'";
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, DecimalGrammar,
    testing::Values(NumberCase{"integer", "12", 12.0}, NumberCase{"negative", "-3.25", -3.25},
                    NumberCase{"plus_and_no_integer_part", "+.5", 0.5}, NumberCase{"no_fraction_digits", "5.", 5.0},
                    NumberCase{"exponent", "1e-3", 0.001}, NumberCase{"exponent_upper_plus", "2.5E+3", 2500.0},
                    NumberCase{"blanks_around", " \t4.0 ", 4.0}, NumberCase{"leading_zeros", "007.50", 7.5},
                    NumberCase{"zero_with_huge_exponent", "0e999999999", 0.0},
                    NumberCase{"beyond_2_53", "9007199254740993", 9007199254740992.0},
                    NumberCase{"many_digits", "0.1000000000000000000000000001", 0.1},
                    NumberCase{"empty", "", nan}, NumberCase{"sign_only", "-", nan}, NumberCase{"dot_only", ".", nan},
                    NumberCase{"exponent_only", "e5", nan}, NumberCase{"exponent_without_digits", "1e+", nan},
                    NumberCase{"decimal_comma", "1,5", nan}, NumberCase{"two_points", "1.2.3", nan},
                    NumberCase{"double_sign", "--1", nan}, NumberCase{"inner_blank", "1 0", nan},
                    NumberCase{"hexadecimal", "0x1A", nan}, NumberCase{"infinity", "inf", nan},
                    NumberCase{"negative_infinity", "-Infinity", nan}, NumberCase{"nan_word", "nan", nan},
                    NumberCase{"overflow", "1e400", nan}, NumberCase{"underflow", "1e-400", nan},
                    NumberCase{"trailing_unit", "5A", nan}, NumberCase{"nul_inside", std::string("1\0", 2), nan}),
    [](const testing::TestParamInfo<NumberCase>& row) { return std::string(row.param.name); });

// The hand-written fast path must give the very bits std::from_chars gives.
TEST(DecimalNumber, MatchesFromCharsBitForBit) {
    std::mt19937_64 random(42);
    for (int i = 0; i < 200000; ++i) {
        std::string text = std::to_string(random() % 100000000000ULL);
        const std::size_t point = random() % (text.size() + 1);
        text.insert(point, ".");
        if (random() % 4 == 0) text += "e" + std::to_string(static_cast<int>(random() % 60) - 30);
        double expected = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        const double value = parse_decimal(text);
        ASSERT_EQ(value, expected) << text;
        ASSERT_EQ(parse_decimal("-" + text), -expected) << text;
    }
}

}  // namespace
}  // namespace logview
