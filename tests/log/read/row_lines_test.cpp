// Rows copied back out of a log file byte for byte, found from the places the
// reader (and a follower) noted, and the refusal when their bytes changed since.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "log/follow/log_follow.h"
#include "log/read/log_reader.h"
#include "log/read/row_lines.h"
#include "support/temp_folder.h"

namespace logview {
namespace {

using test_support::TempLog;

// A log of `rows` rows, each kept as the file holds it: line ends of every
// kind, a quoted cell with a line break and a separator inside, a last line
// without an end.
struct Log {
    std::string header = "\xEF\xBB\xBF" "elapsed_hms,current_A,note\r\n";
    std::vector<std::string> rows;
    std::string text() const {
        std::string out = header;
        for (const std::string& row : rows) out += row;
        return out;
    }
};

Log make_log(std::size_t rows) {
    Log log;
    for (std::size_t i = 0; i < rows; ++i) {
        std::string row = "0:00:" + std::to_string(i) + "," + std::to_string(static_cast<double>(i % 7) - 3.5);
        row += i % 97 == 5 ? ",\"two\nlines, one cell\"" : i % 3 == 0 ? ",x" : ",";
        row += i + 1 == rows ? "" : i % 5 == 0 ? "\r\n" : i % 11 == 0 ? "\r" : "\n";
        log.rows.push_back(row);
    }
    return log;
}

std::string expected(const Log& log, std::size_t first, std::size_t last) {
    std::string out = log.header;
    for (std::size_t row = first; row <= last; ++row) out += log.rows[row];
    return out;
}

TEST(RowLinesTest, RowsComeBackByteForByte) {
    const Log log = make_log(12'345);
    const TempLog file(log.text());
    RowPlaces places;
    const LogTable table = read_log(file.path(), {}, places);
    ASSERT_EQ(table.row_count(), log.rows.size());
    const std::size_t last_row = log.rows.size() - 1;
    const struct {
        const char* name;
        std::size_t first, last;
    } cases[] = {
        {.name = "the first row", .first = 0, .last = 0},
        {.name = "a quoted cell over two lines", .first = 5, .last = 5},
        {.name = "across a chunk's start", .first = chunk_size - 1, .last = chunk_size},
        {.name = "a whole chunk", .first = chunk_size, .last = 2 * chunk_size - 1},
        {.name = "chunks in the middle copied whole", .first = 17, .last = 2 * chunk_size + 3},
        {.name = "the last row, without a line end", .first = last_row, .last = last_row},
        {.name = "every row", .first = 0, .last = last_row},
    };
    const TempLog out("", ".out.csv");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string message;
        ASSERT_EQ(copy_row_lines(places, c.first, c.last, out.path(), message), RowLinesResult::written) << message;
        EXPECT_EQ(test_support::read_file(out.path()), expected(log, c.first, c.last));
    }
}

// Rows are copied while their own bytes and the header's are the ones read,
// whatever else of the file changed; told alike before anything is written.
TEST(RowLinesTest, RowsAreCopiedWhileTheirBytesAreTheOnesRead) {
    const Log log = make_log(chunk_size + 100);
    const std::size_t first = 3, last = 9;
    // Row `row`'s first byte replaced by `by`, in place.
    const auto rewrite = [&log](std::size_t row, char by) {
        return [&log, row, by](const std::filesystem::path& path) {
            std::size_t at = log.header.size();
            for (std::size_t r = 0; r < row; ++r) at += log.rows[r].size();
            std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
            file.seekp(static_cast<std::streamoff>(at));
            file.put(by);
        };
    };
    const struct {
        const char* name;
        std::function<void(const std::filesystem::path&)> change;
        RowLinesResult result;
    } cases[] = {
        {.name = "grown", .change = [](const std::filesystem::path& path) {
             std::ofstream(path, std::ios::binary | std::ios::app) << "\n0:09:99,1,";
         }, .result = RowLinesResult::written},
        {.name = "replaced by a copy", .change = [](const std::filesystem::path& path) {
             const std::filesystem::path other = path.string() + ".new";
             std::ofstream(other, std::ios::binary) << test_support::read_file(path);
             std::filesystem::rename(other, path);
         }, .result = RowLinesResult::written},
        {.name = "a row of another chunk rewritten", .change = rewrite(chunk_size + 7, '1'),
         .result = RowLinesResult::written},
        {.name = "a row among them rewritten", .change = rewrite(first + 2, '1'),
         .result = RowLinesResult::file_changed},
        // The bytes are hashed a chunk at a time: rows read with them count as theirs.
        {.name = "a row of their chunk rewritten", .change = rewrite(50, '1'),
         .result = RowLinesResult::file_changed},
        {.name = "the header rewritten", .change = [](const std::filesystem::path& path) {
             std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
             file.seekp(3);
             file.put('E');
         }, .result = RowLinesResult::file_changed},
        {.name = "cut short before their end", .change = [&log](const std::filesystem::path& path) {
             std::filesystem::resize_file(path, log.header.size() + log.rows[0].size() + log.rows[1].size());
         }, .result = RowLinesResult::file_changed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempLog file(log.text());
        RowPlaces places;
        read_log(file.path(), {}, places);
        c.change(file.path());
        std::string message;
        EXPECT_EQ(check_row_lines(places, first, last, message), c.result) << message;
        const std::filesystem::path out = file.path().string() + ".out.csv";
        EXPECT_EQ(copy_row_lines(places, first, last, out, message), c.result) << message;
        if (c.result == RowLinesResult::written) {
            EXPECT_EQ(test_support::read_file(out), expected(log, first, last));
        } else {
            EXPECT_FALSE(std::filesystem::exists(out));
        }
        EXPECT_FALSE(std::filesystem::exists(out.string() + ".part"));
    }
}

// Rows a follower read after the load, the last loaded row among them read
// again once its line was complete, are copied back as the file holds them.
TEST(RowLinesTest, RowsReadWhileFollowingComeBackToo) {
    Log log = make_log(chunk_size + 30);  // its last row has no line end yet
    const TempLog file(log.text());
    RowPlaces places;
    LogTable table = read_log(file.path(), {}, places);
    LogFollow follow(file.path(), table);
    const auto append = [&](const std::string& bytes) {
        std::ofstream(file.path(), std::ios::binary | std::ios::app) << bytes;
        for (FollowStep step = follow.step(); step.rows; step = follow.step()) {
            ASSERT_TRUE(step.place);
            table.replace_tail(step.first_row, *step.rows);
            places.grow(*step.place);
        }
    };
    log.rows.back() += "\n";
    append("\n");
    for (int piece = 0; piece < 2; ++piece) {
        std::string more;
        for (int i = 0; i < 20; ++i) {
            log.rows.push_back("0:10:" + std::to_string(piece * 20 + i) + ",2.5,x\r\n");
            more += log.rows.back();
        }
        append(more);
    }
    ASSERT_EQ(table.row_count(), log.rows.size());
    const std::size_t loaded_last = chunk_size + 29, last_row = log.rows.size() - 1;
    const TempLog out("", ".out.csv");
    const struct {
        const char* name;
        std::size_t first, last;
    } cases[] = {
        {.name = "the row completed by the follower", .first = loaded_last, .last = loaded_last},
        {.name = "loaded rows and appended ones", .first = chunk_size - 2, .last = loaded_last + 25},
        {.name = "the appended rows", .first = loaded_last + 1, .last = last_row},
        {.name = "every row", .first = 0, .last = last_row},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string message;
        ASSERT_EQ(copy_row_lines(places, c.first, c.last, out.path(), message), RowLinesResult::written) << message;
        EXPECT_EQ(test_support::read_file(out.path()), expected(log, c.first, c.last));
    }
    // An appended row rewritten in place is no longer the one read.
    std::filesystem::resize_file(file.path(), std::filesystem::file_size(file.path()) - 3);
    std::ofstream(file.path(), std::ios::binary | std::ios::app) << "y\r\n";
    std::string message;
    EXPECT_EQ(check_row_lines(places, last_row, last_row, message), RowLinesResult::file_changed);
    EXPECT_EQ(check_row_lines(places, 0, loaded_last, message), RowLinesResult::written);
}

}  // namespace
}  // namespace logview
