#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <string>
#include <vector>

#include "log/read/column_numbers.h"
#include "log/read/log_reader.h"

namespace logview {
namespace {

std::vector<double> values_of(const ColumnNumbers& numbers) { return {numbers.values.begin(), numbers.values.end()}; }

bool same(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
    return true;
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Any column reads as current_A does, in the log's dialect; a cell that is
// present but no number is a gap in the values, and its row is noted.
TEST(ColumnNumbers, ReadAsTheCurrentIsInEitherDialect) {
    const struct {
        const char* name;
        std::string text;
        double last_current;  // the short last row's
    } cases[] = {
        {"commas", "elapsed_hms,current_A,pressure,note\n0:00:00,1,\" 2.5 \",a\n0:00:01,1,N/A,b\n0:00:02,1,-1e3,c\n"
                   "0:00:03,1,3 bar,d\n0:00:04,1,,e\n0:00:05,1\n",
         1},
        {"semicolons and decimal commas",
         "elapsed_hms;pressure;current_A;note\n0:00:00;2,5;1;a\n0:00:01;Error;1;b\n0:00:02;-1e3;1;c\n"
         "0:00:03;3 bar;1;d\n0:00:04;;1;e\n0:00:05\n",
         nan},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LogTable table = read_log(LogText{c.text}, {});
        const auto& names = table.column_names();
        const auto place = [&](const char* name) {
            return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
        };
        ColumnNumbers pressure;
        read_column_numbers(table, place("pressure"), 0, pressure);
        EXPECT_TRUE(same(values_of(pressure), {2.5, nan, -1000, nan, nan, nan}));
        EXPECT_EQ(pressure.not_number_rows, std::vector<std::size_t>{3});
        EXPECT_TRUE(starts_with_numbers(table, place("pressure"), 2));
        EXPECT_FALSE(starts_with_numbers(table, place("pressure")));
        EXPECT_FALSE(starts_with_numbers(table, place("note")));
        EXPECT_TRUE(starts_with_numbers(table, place("current_A")));

        // Rows read again from the fourth replace those before, their notes too.
        ColumnNumbers again = pressure;
        again.values.resize(4);
        read_column_numbers(table, place("pressure"), 3, again);
        EXPECT_TRUE(same(values_of(again), values_of(pressure)));
        EXPECT_EQ(again.not_number_rows, pressure.not_number_rows);

        ColumnNumbers current;
        read_column_numbers(table, place("current_A"), 0, current);
        EXPECT_TRUE(same(values_of(current), {1, 1, 1, 1, 1, c.last_current}));
    }
}

// A long column is read in shares on every core: the same values as row by row.
TEST(ColumnNumbers, ALongColumnReadsAsItsCells) {
    std::string text = "elapsed_hms,current_A,level\n";
    for (int i = 0; i < 23'456; ++i)
        text += "0:00:00,1," + (i % 1000 == 7 ? std::string("x") : std::to_string(i % 311) + "." + std::to_string(i % 7)) + "\n";
    const LogTable table = read_log(LogText{text}, {});
    ColumnNumbers level;
    read_column_numbers(table, 2, 0, level);
    ASSERT_EQ(level.values.size(), table.row_count());
    std::vector<std::size_t> bad;
    for (std::size_t row = 0; row < table.row_count(); ++row) {
        if (row % 1000 == 7) {
            bad.push_back(row);
            EXPECT_TRUE(std::isnan(level.values[row]));
        } else {
            ASSERT_EQ(level.values[row], std::stod(*table.text_cell(2, row))) << row;
        }
    }
    EXPECT_EQ(level.not_number_rows, bad);

    // Read in steps to tell the progress: the same numbers, the share read rising to 100 %.
    std::vector<double> told;
    ColumnNumbers stepped;
    read_column_numbers(table, 2, 0, stepped, [&](double percent) { told.push_back(percent); });
    EXPECT_TRUE(std::equal(stepped.values.begin(), stepped.values.end(), level.values.begin(), level.values.end(),
                           [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }));
    EXPECT_EQ(stepped.not_number_rows, bad);
    ASSERT_FALSE(told.empty());
    EXPECT_LE(told.size(), column_progress_steps);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_EQ(told.back(), 100.0);
}

}  // namespace
}  // namespace logview
