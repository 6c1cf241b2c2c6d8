// Rows copied back out of a log file byte for byte, found from the places the
// reader noted, and the refusal when the file changed since it was read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

TEST(RowLinesTest, AFileChangedSinceItWasReadIsRefusedAndNothingWritten) {
    const Log log = make_log(100);
    const struct {
        const char* name;
        void (*change)(const std::filesystem::path&);
    } cases[] = {
        {.name = "grown", .change = [](const std::filesystem::path& path) {
             std::ofstream(path, std::ios::binary | std::ios::app) << "\n0:09:99,1,";
         }},
        {.name = "replaced by another file", .change = [](const std::filesystem::path& path) {
             const std::filesystem::path other = path.string() + ".new";
             std::ofstream(other, std::ios::binary) << test_support::read_file(path);
             std::filesystem::rename(other, path);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempLog file(log.text());
        RowPlaces places;
        read_log(file.path(), {}, places);
        c.change(file.path());
        const std::filesystem::path out = file.path().string() + ".out.csv";
        std::string message;
        EXPECT_EQ(copy_row_lines(places, 3, 9, out, message), RowLinesResult::file_changed);
        EXPECT_FALSE(std::filesystem::exists(out));
        EXPECT_FALSE(std::filesystem::exists(out.string() + ".part"));
    }
}

}  // namespace
}  // namespace logview
