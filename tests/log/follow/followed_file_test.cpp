// Telling a log that only grew from one truncated, rewritten, replaced or gone.
#include "log/follow/followed_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "log/util/load_failure.h"
#include "support/temp_folder.h"

namespace logview {
namespace {

using test_support::TempLog;

// The stream is a temporary, so it is flushed and closed before this returns and the next check
// finds all the bytes in the file. The mode picks between adding at the end (app) and emptying the
// file first (trunc).
void write(const std::filesystem::path& path, const std::string& bytes, std::ios::openmode mode) {
    std::ofstream(path, std::ios::binary | mode) << bytes;
}

struct ChangeCase {
    const char* name;
    std::string first;                                      // the file when it was identified
    std::function<void(const std::filesystem::path&)> then;  // what happens to it
    FileChange expected;
};

// GoogleTest finds this by the argument's namespace and prints the name in a failure instead of
// the raw bytes of the row.
void PrintTo(const ChangeCase& row, std::ostream* out) { *out << row.name; }

const std::string small_log = "elapsed_hms,current_A\n0:00:01,1\n";
// Built from small_log, so it has to stay below it: globals of one file are initialised in order
// of definition. The same holds for change_cases, which copies both strings.
const std::string big_log = small_log + std::string(100 * 1024, 'x') + "\n";

class FileChangeTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(FileChangeTest, IsToldApart) {
    const ChangeCase& c = GetParam();
    TempLog log(c.first);
    const FileIdentity known = identify_file(log.path());
    // The change has to fall between identify_file and check_file, as the check compares the file
    // now with what was known before.
    c.then(log.path());
    const FileCheck check = check_file(log.path(), known);
    EXPECT_EQ(check.change, c.expected);
    if (check.change == FileChange::grown || check.change == FileChange::unchanged) {
        // What is known now serves the next check: nothing more has changed since.
        EXPECT_EQ(check_file(log.path(), check.now).change, FileChange::unchanged);
        EXPECT_EQ(check.now.size, std::filesystem::file_size(log.path()));
    }
}

const ChangeCase change_cases[] = {
    {.name = "Untouched", .first = small_log, .then = [](auto&) {}, .expected = FileChange::unchanged},
    {.name = "RowAppended",
     .first = small_log,
     .then = [](const auto& path) { write(path, "0:00:02,2\n", std::ios::app); },
     .expected = FileChange::grown},
    {.name = "AppendedPastTheHashedHead",
     .first = big_log,
     .then = [](const auto& path) { write(path, "0:00:02,2\n", std::ios::app); },
     .expected = FileChange::grown},
    {.name = "Truncated",
     .first = small_log,
     .then = [](const auto& path) { std::filesystem::resize_file(path, 5); },
     .expected = FileChange::shrunk},
    {.name = "RewrittenInPlaceAndLonger",
     .first = small_log,
     .then = [](const auto& path) { write(path, "elapsed_hms,current_A\n9:00:01,7\n0:00:02,2\n", std::ios::trunc); },
     .expected = FileChange::replaced},
    {.name = "ReplacedByRename",
     .first = small_log,
     .then =
         [](const auto& path) {
             // The new file begins with the very bytes of small_log, so by content alone it would
             // pass for a log that grew by a row. The case holds only if a different file under
             // the same path is noticed.
             const auto other = path.string() + ".new";
             write(other, small_log + "0:00:02,2\n", std::ios::trunc);
             std::filesystem::rename(other, path);
         },
     .expected = FileChange::replaced},
    {.name = "Deleted",
     .first = small_log,
     .then = [](const auto& path) { std::filesystem::remove(path); },
     .expected = FileChange::vanished},
    {.name = "FifoInItsPlace",
     .first = small_log,
     .then =
         [](const auto& path) {
             std::filesystem::remove(path);
             // mkfifo fails on a path that exists, hence the removal first. An ordinary open of a
             // FIFO for reading waits for a writer, and none comes here, so a check that waited
             // would hang the test.
             ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
         },
     .expected = FileChange::unreadable},
};

INSTANTIATE_TEST_SUITE_P(Changes, FileChangeTest, ::testing::ValuesIn(change_cases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(FollowedFileTest, ReadsAPartWithoutHoldingTheFile) {
    TempLog log(small_log + "0:00:02,2\n");
    // The part starts at a byte offset and is cut to what the file holds: 1000 bytes asked for,
    // the 10 of the last row returned. A limit of 4 cuts inside the row, and an offset past the
    // end gives an empty string, not a failure.
    EXPECT_EQ(read_file_part(log.path(), small_log.size(), 1000), "0:00:02,2\n");
    EXPECT_EQ(read_file_part(log.path(), small_log.size(), 4), "0:00");
    EXPECT_EQ(read_file_part(log.path(), 10'000, 4), "");
    EXPECT_THROW(identify_file(log.path().string() + ".missing"), LoadFailure);
    // This path exists and can be opened, but it is no regular file, so it is refused like a
    // missing one.
    EXPECT_THROW(identify_file("/dev/null"), LoadFailure);
}

}  // namespace
}  // namespace logview
