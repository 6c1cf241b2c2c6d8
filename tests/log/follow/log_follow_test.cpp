// Following a log while a logger appends to it: the grown table must equal a
// fresh read of the file, whatever the pieces the writer wrote it in.
#include "log/follow/log_follow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "log/read/log_reader.h"
#include "log/index/time_positions.h"
#include "support/temp_folder.h"

namespace logview {
namespace {

using test_support::TempLog;

// Writes by length, since a piece is a view into a longer string and has no terminating zero of
// its own. The stream closes on return, so the next step sees the whole piece.
void append(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::app).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Compares cell by cell, by number where the wanted column is numeric and by text where it is not.
// The ASSERT lines leave this function only; the calling test goes on to its next piece.
void expect_same_table(const LogTable& got, const LogTable& want) {
    ASSERT_EQ(got.column_names(), want.column_names());
    ASSERT_EQ(got.row_count(), want.row_count());
    for (std::size_t c = 0; c < want.column_names().size(); ++c) {
        const std::string& name = want.column_names()[c];
        // An empty numeric span marks a text column. One that is numeric in one table and text in
        // the other fails at the size check below, before any row is read past the end of a span.
        const auto got_values = got.numeric(name), want_values = want.numeric(name);
        ASSERT_EQ(got_values.size(), want_values.size()) << name;
        for (std::size_t row = 0; row < want.row_count(); ++row) {
            if (!want_values.empty()) {
                const double a = got_values[row], b = want_values[row];
                // A missing number is NaN, which does not equal itself, so two missing cells need
                // the second half of the condition.
                EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << name << " row " << row;
            } else {
                EXPECT_EQ(got.text_cell(c, row), want.text_cell(c, row)) << name << " row " << row;
            }
        }
    }
}

// Rows with every hold-back the writer can cut: CRLF pairs, lone CRs, two- and
// three-byte UTF-8 sequences, quoted fields with commas, line ends and doubled quotes.
const std::string header = "\xEF\xBB\xBF" "elapsed_hms,current_A,note,temperature_C\r\n";
const std::string first_rows = "0:00:01,1.5,\"а,б\",20\r\n0:00:02,-2,ok,N/A\r\n";
const std::string appended =
    "0:00:03,3,\"line\r\nbreak \"\"quoted\"\"\",21.5\r\n"
    "0:00:03,Error,€uro,22\r"
    "0:00:04,-1.25,\"\",\r\n"
    "\r\n"
    "0:00:05,2,\"ж\",23\n";

// The same in a log written with semicolons and decimal commas: quoted fields
// after a ';' hold semicolons and line breaks, which a comma grammar would split wrongly.
const std::string semicolon_header = "\xEF\xBB\xBF" "elapsed_hms;current_A;note;temperature_C\r\n";
const std::string semicolon_first_rows = "0:00:01;1,5;\"а;б\";20\r\n0:00:02;-2;ok,1;N/A\r\n";
// Here a comma inside a field is text in the notes and a decimal mark in the numbers: \"€uro,x\"
// stays one field and 3,25 is one number. The last row has 2.5 with a point, which must be read in
// this dialect too.
const std::string semicolon_appended =
    "0:00:03;3,25;\"line\r\nbreak; \"\"quoted\"\"\";21,5\r\n"
    "0:00:03;Error;€uro,x;22\r"
    "0:00:04;-1,25;\"\";\r\n"
    "\r\n"
    "0:00:05;2.5;\"ж\";23\n";

struct SplitCase {
    const char* name;
    std::string before;  // the file when it was loaded
    std::string after;   // what the writer appends, in two pieces cut at every offset
};

void PrintTo(const SplitCase& row, std::ostream* out) { *out << row.name; }

class FollowSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(FollowSplitTest, GrownTableEqualsAFreshReadAtEveryCut) {
    const SplitCase& c = GetParam();
    // The cut runs up to and including the size, so the first and the last round append an empty
    // piece. A step that finds nothing new must leave the table right as well.
    for (std::size_t cut = 0; cut <= c.after.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        TempLog file(c.before);
        // A new file and table for this cut: LogFollow is built on the table as loaded, before
        // anything is appended, and takes over from there.
        LogTable table = read_log(file.path(), {});
        LogFollow follow(file.path(), table);
        // The views are cut from a view of c.after, which outlives the loop. Calling substr on the
        // string itself would make temporary strings and leave the views dangling.
        for (const std::string_view piece : {std::string_view(c.after).substr(0, cut), std::string_view(c.after).substr(cut)}) {
            append(file.path(), piece);
            // The first step after a piece uses the default argument and the later ones a small
            // one, so the work can also be split over several steps. The loop ends when a step
            // says there is no more.
            for (FollowStep step = follow.step(); ; step = follow.step(7)) {
                ASSERT_FALSE(step.stop) << step.stop->message;
                // Rows from first_row on are replaced, not added. A last row that was loaded half
                // written is thus overwritten by its full form instead of standing in the table
                // twice.
                if (step.rows) table.replace_tail(step.first_row, *step.rows);
                if (!step.more) break;
            }
        }
        // Checked after the first piece too, when the file may end inside a row, a quoted field or
        // a character. The table must then show that unfinished end just as a fresh read of the
        // file does.
        expect_same_table(table, read_log(file.path(), {}));
    }
}

// The later cases load a last row that looks complete but is not. The note x becomes xy; a lone CR
// turns out to be half of a CRLF, so the LF must not add a row; and a temperature read as 19
// becomes 19.5 once \",5\" arrives.
INSTANTIATE_TEST_SUITE_P(
    Cuts, FollowSplitTest,
    ::testing::Values(SplitCase{.name = "rows_end_with_line_ends", .before = header + first_rows, .after = appended},
                      SplitCase{.name = "last_row_loaded_without_its_line_end",
                                .before = header + first_rows + "0:00:02,-2.5,x",
                                .after = "y,19\r\n" + appended},
                      SplitCase{.name = "last_row_loaded_before_the_lf_of_its_crlf",
                                .before = header + first_rows + "0:00:02,-2.5,x\r",
                                .after = "\n" + appended},
                      SplitCase{.name = "semicolons_and_decimal_commas",
                                .before = semicolon_header + semicolon_first_rows,
                                .after = semicolon_appended},
                      SplitCase{.name = "semicolons_last_row_loaded_before_its_decimal_comma",
                                .before = semicolon_header + semicolon_first_rows + "0:00:02;-2,5;\"x;y\";19",
                                .after = ",5\r\n" + semicolon_appended}),
    [](const auto& row) { return std::string(row.param.name); });

// The rows appended to a semicolon log read by its dialect, decimal commas and all.
TEST(LogFollowTest, SemicolonLogGrowsByItsOwnDialect) {
    TempLog file(semicolon_header + semicolon_first_rows);
    LogTable table = read_log(file.path(), {});
    LogFollow follow(file.path(), table);
    append(file.path(), semicolon_appended);
    // One step with the default argument is enough for these few bytes, so there is no loop here
    // as in the split test.
    const FollowStep step = follow.step();
    ASSERT_FALSE(step.stop) << step.stop->message;
    ASSERT_TRUE(step.rows);
    table.replace_tail(step.first_row, *step.rows);
    const std::vector<double> current(table.current_A().begin(), table.current_A().end());
    // Two rows were loaded and four came: the blank line between the appended rows makes no row.
    ASSERT_EQ(current.size(), 6u);
    EXPECT_EQ(current[2], 3.25);
    // \"Error\" in a numeric column becomes a missing value; the row itself is kept, as its note
    // is checked below.
    EXPECT_TRUE(std::isnan(current[3]));
    EXPECT_EQ(current[4], -1.25);
    EXPECT_EQ(current[5], 2.5);
    EXPECT_EQ(table.temperature_C()[2], 21.5);
    // Column 2 is the note. The outer quotes go, the doubled ones become single, and the semicolon
    // and the CRLF inside stay as written.
    EXPECT_EQ(table.text_cell(2, 2), "line\r\nbreak; \"quoted\"");
    EXPECT_EQ(table.text_cell(2, 3), "€uro,x");
}

// A log whose appended bytes cannot be read as rows. The change expected in these cases is
// unchanged: the file itself is still the one followed, and it is the content that ends following.
struct StopCase {
    const char* name;
    std::string appended;
    std::size_t rows_kept;         // rows of the table when following stops
    FileChange change;
    std::uint64_t line;  // of the record that stopped it
    const char* message_part;
};

void PrintTo(const StopCase& row, std::ostream* out) { *out << row.name; }

class FollowStopTest : public ::testing::TestWithParam<StopCase> {};

const std::string small_log = "elapsed_hms,current_A\n0:00:01,1\n0:00:02,2\n";

TEST_P(FollowStopTest, KeepsTheGoodRowsAndSaysWhy) {
    const StopCase& c = GetParam();
    TempLog file(small_log);
    LogTable table = read_log(file.path(), {});
    LogFollow follow(file.path(), table);
    append(file.path(), c.appended);
    FollowStep step = follow.step();
    // One step can bring both rows and a stop: the good rows before the bad record come along with
    // the reason. They are put into the table first, so that the row count below includes them.
    if (step.rows) table.replace_tail(step.first_row, *step.rows);
    ASSERT_TRUE(step.stop);
    EXPECT_EQ(step.stop->change, c.change);
    EXPECT_EQ(step.stop->line, c.line);
    EXPECT_NE(step.stop->message.find(c.message_part), std::string::npos) << step.stop->message;
    EXPECT_EQ(table.row_count(), c.rows_kept);
    // The file may still hold readable rows after the bad one, as 0:00:06 in the first case, but a
    // stopped follow hands out none of them.
    EXPECT_FALSE(follow.step().rows);  // stopped for good
}

// The last case opens a quote and puts one byte more than follow_open_record_limit behind it.
// Without such a limit an open quote would look like a row still being written, and following
// would wait for its end.
INSTANTIATE_TEST_SUITE_P(
    Stops, FollowStopTest,
    ::testing::Values(
        StopCase{.name = "row_with_more_fields_than_the_header",
                 .appended = "0:00:03,3\n0:00:04,4\n0:00:05,5,extra\n0:00:06,6\n",
                 .rows_kept = 4, .change = FileChange::unchanged, .line = 6,
                 .message_part = "строка 6 не читается"},
        StopCase{.name = "text_after_a_closing_quote",
                 .appended = "0:00:03,3\n\"0:00:04\"x,4\n",
                 .rows_kept = 3, .change = FileChange::unchanged, .line = 5,
                 .message_part = "строка 5 не читается"},
        StopCase{.name = "bytes_that_are_not_utf8",
                 .appended = "0:00:03,3\n0:00:04,\xff\n",
                 .rows_kept = 3, .change = FileChange::unchanged, .line = 5,
                 .message_part = "строка 5 не читается"},
        StopCase{.name = "quote_left_open_for_more_than_a_mebibyte",
                 .appended = "0:00:03,\"" + std::string(follow_open_record_limit + 1, 'x'),
                 .rows_kept = 2, .change = FileChange::unchanged, .line = 4,
                 .message_part = "не закрыто"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(LogFollowTest, TruncationReplacementAndRemovalEndFollowing) {
    struct {
        const char* name;
        // A plain function pointer is enough, as the lambdas below capture nothing; small_log is a
        // global and needs no capture.
        void (*change)(const std::filesystem::path&);
        FileChange expected;
    } const cases[] = {
        {"truncated", [](const std::filesystem::path& p) { std::filesystem::resize_file(p, 10); }, FileChange::shrunk},
        {"replaced_by_rename",
         [](const std::filesystem::path& p) {
             // As the replacement starts with all of small_log and is longer, its size and first
             // bytes look like plain growth. Only its being another file gives it away.
             const auto other = p.string() + ".new";
             std::ofstream(other, std::ios::binary) << small_log << "0:00:03,3\n";
             std::filesystem::rename(other, p);
         },
         FileChange::replaced},
        {"removed", [](const std::filesystem::path& p) { std::filesystem::remove(p); }, FileChange::vanished},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempLog file(small_log);
        const LogTable table = read_log(file.path(), {});
        LogFollow follow(file.path(), table);
        // Done after LogFollow is built and before its first step, so the step must compare the
        // file with what was known earlier, not with what it finds now.
        c.change(file.path());
        const FollowStep step = follow.step();
        ASSERT_TRUE(step.stop);
        EXPECT_EQ(step.stop->change, c.expected);
        // Bytes of a file that is no longer the one followed must not reach the table, so the stop
        // comes without rows.
        EXPECT_FALSE(step.rows);
    }
}

// Bytes a step reads that change in place before it has checked them end
// following, by the file's times or, where a coarse clock leaves them equal,
// by the bytes read once more; rows appended meanwhile are no change.
TEST(LogFollowTest, AStepsBytesRewrittenWhileReadEndFollowing) {
    const auto rewrite = [](const std::filesystem::path& p) {
        // Opening for both reading and writing keeps the content; writing alone would empty the
        // file. The row written over the appended one has the same length, 3 becoming 7, so the
        // file's size tells nothing.
        std::fstream file(p, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(static_cast<std::streamoff>(small_log.size()));
        file << "0:00:03,7\n";
    };
    const auto append_more = [](const std::filesystem::path& p) { append(p, "0:00:04,4\n"); };
    // Gives the same two times whatever it is passed, so they show no change although the file has
    // grown.
    const auto standing = [](std::int64_t, std::int64_t) { return std::pair<std::int64_t, std::int64_t>{1, 1}; };
    const auto soon = [](std::int64_t, std::int64_t) {
        // 4 << 60 is 2 to the 62nd, which still fits a signed 64-bit number; one more shift would
        // overflow. Times this late cannot prove that the bytes were left alone after the read
        // began.
        constexpr std::int64_t far_ahead = std::int64_t{4} << 60;  // a clock ahead of the read's start
        return std::pair<std::int64_t, std::int64_t>{far_ahead, far_ahead};
    };
    struct Case {
        const char* name;
        void (*change)(const std::filesystem::path&);
        std::function<std::pair<std::int64_t, std::int64_t>(std::int64_t, std::int64_t)> times_seen;
        bool stops;
    };
    // In the second case the times stand still, so the rewriting can be found only by reading the
    // bytes again. The third shows the opposite: the times may move because of an append, and that
    // alone must not stop following.
    const std::vector<Case> cases = {
        {"rewritten", rewrite, {}, true},
        {"rewritten_clock_standing_near_the_start", rewrite, soon, true},
        {"appended", append_more, {}, false},
        {"appended_clock_standing_long_ago", append_more, standing, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempLog file(small_log);
        const LogTable table = read_log(file.path(), {});
        LogFollow follow(file.path(), table);
        // Appended before the hook is set, so the step has a row to read. The hook then changes
        // the file after that read and before the step returns.
        append(file.path(), "0:00:03,3\n");
        // The hook holds references to c and file; both live until the end of this round, past the
        // step that calls it.
        follow.set_part_hooks({.after_read = [&] { c.change(file.path()); }, .times_seen = c.times_seen});
        const FollowStep step = follow.step();
        EXPECT_EQ(step.stop.has_value(), c.stops);
        if (c.stops) {
            EXPECT_EQ(step.stop->change, FileChange::replaced);
            EXPECT_FALSE(step.rows);
        } else {
            ASSERT_TRUE(step.rows);
            // Row 0 of step.rows is the first appended row, not row 0 of the table. A row added by
            // the hook may come in this step or a later one, so the test does not count rows.
            EXPECT_EQ(step.rows->current_A()[0], 3.0);
        }
    }
}

TEST(LogFollowTest, AppendedPositionsEqualTheWholeLogsPositions) {
    TempLog file("elapsed_hms,current_A\n0:00:01,1\n0:00:01,1\n0:00:02,1\n");
    LogTable table = read_log(file.path(), {});
    TimePositions positions = compute_time_positions(*table.text("elapsed_hms"));
    // A separate variable that is passed to both extensions below. It is this one, not
    // positions.labels, that the test compares with the labels of a fresh index.
    TimeLabels labels = *positions.labels;
    std::int64_t largest = labels.largest_hms_seconds();
    LogFollow follow(file.path(), table);

    // The first row repeats the last label loaded, so equal labels run on across the join. The
    // second has no time at all, and the third leaves a gap from 2 to 9 seconds.
    append(file.path(), "0:00:02,1\n,2\n0:00:09,1\n0:00:10,1\n");
    FollowStep step = follow.step();
    table.replace_tail(step.first_row, *step.rows);
    // The table has to be grown before this call: it gets the whole column, with first_row telling
    // where the new or replaced rows begin.
    ASSERT_TRUE(extend_time_positions(positions, labels, *table.text("elapsed_hms"), step.first_row, largest));
    const TimePositions whole = compute_time_positions(*table.text("elapsed_hms"));
    EXPECT_EQ(positions.x, whole.x);
    ASSERT_EQ(labels.size(), whole.labels->size());
    for (std::size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(labels[i], (*whole.labels)[i]);

    // A step back of the clock to labels seen before takes their positions;
    // a label the forward rule cannot place asks for the whole index.
    append(file.path(), "0:00:09,1\n0:00:01,1\n0:00:02,1\n0:00:11,1\n");
    // The last label was 0:00:10. The steps back to 9, 1 and 2 hit labels already known, and 11
    // lies beyond the largest, so all four rows can be placed without a rebuild.
    step = follow.step();
    table.replace_tail(step.first_row, *step.rows);
    ASSERT_TRUE(extend_time_positions(positions, labels, *table.text("elapsed_hms"), step.first_row, largest));
    const TimePositions stepped = compute_time_positions(*table.text("elapsed_hms"));
    EXPECT_EQ(positions.x, stepped.x);
    EXPECT_EQ(positions.run_starts, stepped.run_starts);
    EXPECT_FALSE(positions.non_decreasing);
    ASSERT_EQ(labels.size(), stepped.labels->size());
    for (std::size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(labels[i], (*stepped.labels)[i]);

    append(file.path(), "0:00:05,1\n");
    step = follow.step();
    table.replace_tail(step.first_row, *step.rows);
    // 0:00:05 was not seen before and is less than the largest label, 0:00:11; it belongs between
    // 2 and 9, where no position was set aside. False tells the caller to compute the positions of
    // the whole log.
    EXPECT_FALSE(extend_time_positions(positions, labels, *table.text("elapsed_hms"), step.first_row, largest));
}

}  // namespace
}  // namespace logview
