// A read that skips the rows whose fault is theirs alone (more fields than the
// header, text after a closing quote) gives the table of the same log without
// them, whole or streamed, at any chunk length; at most 1 % of the data lines
// (at least one) are skipped, and no other failure is.
#include "read/read_hooks.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "log/util/load_failure.h"
#include "streamed_rows.h"
#include "support/temp_folder.h"

namespace logview {
namespace {

using test_support::TempLog;

// Every cell of the table (numbers only when `numbers_only`).
std::string cells_of(const LogTable& table, bool numbers_only) {
    std::string text;
    for (std::size_t c = 0; c < table.column_names().size(); ++c) {
        const std::string& name = table.column_names()[c];
        if (LogTable::is_numeric_name(name)) {
            text += name + ":";
            for (const double value : table.numeric(name)) {
                char buffer[64];
                text += std::isnan(value) ? std::string("~")
                                          : std::string(buffer, std::to_chars(buffer, buffer + 64, value).ptr);
                text += ",";
            }
        } else if (!numbers_only) {
            text += name + ":";
            for (std::size_t row = 0; row < table.row_count(); ++row) text += table.text_cell(c, row).value_or("~") + ",";
        }
        text += "\n";
    }
    return text;
}

// Row i of the good rows, a text column beside the numbers.
std::string good_row(int i) {
    return "0:" + std::to_string(10 + i / 60) + ":" + std::to_string(10 + i % 50) + "," + std::to_string(i % 7 - 3) +
           ".25,n" + std::to_string(i) + "," + std::to_string(20 + i % 5) + "\n";
}

const std::string header = "elapsed_hms,current_A,note,temperature_C\n";

struct SkipCase {
    const char* name;
    std::vector<std::pair<int, std::string>> bad;  // inserted before good row i, in order
    std::string tail = {};                           // after the rows, without a line end maybe
    std::vector<std::uint64_t> skipped_lines = {};   // expected; empty with `failure`
    std::string failure = {};                        // the ParseError's reason, when the read fails
    std::uint64_t failure_line = 0;
    bool one_row = false;
};

// 400 good rows with the bad ones among them (and the tail), or without.
std::string with_bad(const SkipCase& c, bool keep_bad) {
    std::string text = header;
    std::size_t next = 0;
    for (int i = 0; i <= 400; ++i) {
        for (; next < c.bad.size() && c.bad[next].first == i; ++next)
            if (keep_bad) text += c.bad[next].second;
        if (i < 400) text += good_row(i);
    }
    return keep_bad ? text + c.tail : text;
}

const std::string too_many = "0:59:59,1,x,20,extra\n";
const std::string broken = "0:59:59,\"1\"5,x,20\n";

class SkipBadRowsTest : public testing::TestWithParam<SkipCase> {};

TEST_P(SkipBadRowsTest, ReadsAsTheLogWithoutThemOrFailsAtTheFirst) {
    const SkipCase& c = GetParam();
    const TempLog file(with_bad(c, true));
    const TempLog clean(with_bad(c, false));
    const auto expected_failure = [&] {
        return "ParseError: '" + file.path().string() + "', строка " + std::to_string(c.failure_line) + ": " + c.failure;
    };
    for (const std::size_t rows_per_chunk : {std::size_t{4}, chunk_size}) {
        for (const bool streamed : {false, true}) {
            SCOPED_TRACE(std::to_string(rows_per_chunk) + (streamed ? " streamed" : " whole"));
            SkipBadRows bad;
            ReadHooks hooks;
            hooks.rows_per_chunk = rows_per_chunk;
            hooks.skip_bad_rows = &bad;
            const auto read = [&](const std::filesystem::path& path, const ReadHooks& with) {
                if (!streamed) return read_log(path, {}, with);
                return test_support::gathered([&](const RowsSink& sink) { return stream_log_numbers(path, sink, with); });
            };
            try {
                const LogTable table = read(file.path(), hooks);
                ReadHooks plain;
                plain.rows_per_chunk = rows_per_chunk;
                EXPECT_TRUE(c.failure.empty()) << "read, though it should fail";
                EXPECT_EQ(cells_of(table, streamed), cells_of(read(clean.path(), plain), streamed));
                std::vector<std::uint64_t> lines;
                for (const SkippedRow& row : bad.skipped) lines.push_back(row.line);
                EXPECT_EQ(lines, c.skipped_lines);
            } catch (const LoadFailure& failure) {
                EXPECT_EQ(failure.what(), expected_failure());
                EXPECT_EQ(failure.one_row(), c.one_row);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Logs, SkipBadRowsTest,
    testing::Values(
        SkipCase{.name = "more_fields_in_the_middle", .bad = {{150, too_many}}, .skipped_lines = {152}},
        SkipCase{.name = "text_after_a_closing_quote", .bad = {{150, broken}}, .skipped_lines = {152}},
        // A broken field over two lines: the row runs to the end of the line the break is on.
        SkipCase{.name = "broken_quoted_field_over_two_lines",
                 .bad = {{7, "0:00:00,\"1\n2\"x,y\n"}},
                 .skipped_lines = {10}},
        SkipCase{.name = "first_and_last_rows", .bad = {{0, too_many}, {400, broken}}, .skipped_lines = {2, 403}},
        // Four in a row: a whole chunk of four, and the row before the next chunk skipped.
        SkipCase{.name = "four_together",
                 .bad = {{8, too_many}, {8, broken}, {8, too_many}, {8, broken}},
                 .skipped_lines = {10, 11, 12, 13}},
        SkipCase{.name = "last_row_without_a_line_end", .bad = {}, .tail = "9:00:00,\"1\"x", .skipped_lines = {402}},
        // 1 % of 405 data lines is 4: a fifth is the first one's failure.
        SkipCase{.name = "more_than_one_in_a_hundred",
                 .bad = {{10, too_many}, {20, too_many}, {30, broken}, {40, too_many}, {50, too_many}},
                 .failure = "полей в строке: 5, а столбцов в строке заголовка: 4",
                 .failure_line = 12},
        // A quote never closed would swallow the rest of the file: never skipped.
        SkipCase{.name = "unclosed_quote", .bad = {{10, too_many}}, .tail = "9:00:00,\"1\n",
                 .failure = "поле в кавычках, открытое в этой строке, не закрыто",
                 .failure_line = 403}),
    [](const testing::TestParamInfo<SkipCase>& c) { return std::string(c.param.name); });

// Without skipping, a bad row is the read's failure, told as a row's own; at least one may be skipped in a short log.
TEST(SkipBadRows, ARowsOwnFaultIsToldAndOneIsSkippedInAShortLog) {
    const TempLog file(header + "0:00:01,1,a,20\n" + broken + "0:00:02,2,b,21\n");
    try {
        read_log(file.path(), {});
        ADD_FAILURE() << "read";
    } catch (const LoadFailure& failure) {
        EXPECT_TRUE(failure.one_row());
        EXPECT_EQ(failure.line(), 3u);
    }
    SkipBadRows bad;
    RowPlaces places;
    const LogTable table = read_log(file.path(), {}, places, bad);
    EXPECT_EQ(table.row_count(), 2u);
    ASSERT_EQ(bad.skipped.size(), 1u);
    EXPECT_EQ(bad.skipped[0].line, 3u);
    EXPECT_NE(bad.skipped[0].reason.find("закрывающей кавычки"), std::string::npos);
    EXPECT_TRUE(places.starts.empty()) << "rows numbered otherwise than in the file are not copied back";
    const TempLog two(header + too_many + broken + "0:00:02,2,b,21\n");
    EXPECT_THROW(read_log(two.path(), {}, places, bad), LoadFailure);
}

}  // namespace
}  // namespace logview
