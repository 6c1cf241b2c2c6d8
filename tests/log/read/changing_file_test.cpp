// A log that changes while it is read, changed at a chosen step of the read
// (after the count, after chunk k) so that each case is one deterministic run:
// cut short, it reads as a fresh read of what is left; grown, with the rows
// appended and every row whole; rewritten or emptied, it is refused. A log of
// another tester's layout, read through its column plan, is refused alike.
#include "read/read_hooks.h"

#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string_view>
#include <optional>
#include <string>
#include <vector>

#include "log/plan/column_plan.h"
#include "log/util/load_failure.h"
#include "plan/plan_hooks.h"
#include "support/temp_folder.h"
#include "streamed_rows.h"

namespace logview {
namespace {

using test_support::TempLog;

constexpr std::size_t rows_per_chunk = 4;

// Every cell of the table, or the failure's kind and message.
std::string outcome_of(const std::function<LogTable()>& read) {
    try {
        const LogTable table = read();
        std::string text;
        for (const std::string& name : table.column_names()) text += name + "|";
        for (std::size_t row = 0; row < table.row_count(); ++row) {
            text += "\n";
            for (std::size_t c = 0; c < table.column_names().size(); ++c) {
                const std::string& name = table.column_names()[c];
                if (LogTable::is_numeric_name(name)) {
                    const double value = table.numeric(name)[row];
                    char buffer[64];
                    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
                    text += std::isnan(value) ? std::string("~") : std::string(buffer, end);
                } else {
                    text += table.text_cell(c, row).value_or("~");
                }
                text += "|";
            }
        }
        return text;
    } catch (const LoadFailure& failure) {
        return failure.what();
    }
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A read of the whole log, of its numbers as stream_log_numbers hands them
// over, or of a log of another layout through the plan found for it first.
enum class ReadKind { whole, streamed, planned };

const char* kind_name(ReadKind kind) {
    return kind == ReadKind::whole ? "whole" : kind == ReadKind::streamed ? "streamed" : "planned";
}

LogTable read_as(ReadKind kind, const std::filesystem::path& path, const ReadHooks& hooks) {
    if (kind == ReadKind::whole) return read_log(path, {}, hooks);
    if (kind == ReadKind::planned) return read_log_by_plan(path, find_column_plan(path).plan, hooks).table;
    return test_support::gathered([&](const RowsSink& sink) { return stream_log_numbers(path, sink, hooks); });
}

// What a fresh read of `bytes` at `path` gives.
std::string fresh_read(const std::filesystem::path& path, const std::string& bytes, ReadKind kind = ReadKind::whole) {
    write_file(path, bytes);
    if (kind == ReadKind::whole) return outcome_of([&] { return read_log(path, {}); });
    if (kind == ReadKind::planned)
        return outcome_of([&] { return read_log_by_plan(path, find_column_plan(path).plan, ProgressSink{}).table; });
    return outcome_of(
        [&] { return test_support::gathered([&](const RowsSink& sink) { return stream_log_numbers(path, sink); }); });
}

// Reads `path` in chunks of rows_per_chunk rows, calling `change` once at
// `step`: -1 after the count, k after chunk k.
// `marks_seen`: the file's marks as a file system tells them (empty: as they are).
std::string read_changed_at(const std::filesystem::path& path, int step, const std::function<void()>& change,
                            ReadKind kind = ReadKind::whole,
                            std::function<FileMark(const FileMark&)> marks_seen = {}) {
    bool changed = false;
    ReadHooks hooks;
    hooks.rows_per_chunk = rows_per_chunk;
    hooks.marks_seen = std::move(marks_seen);
    hooks.after_count = [&] {
        if (step == -1 && !changed) {
            changed = true;
            change();
        }
    };
    hooks.after_chunk = [&](std::size_t chunk) {
        if (static_cast<int>(chunk) == step && !changed) {
            changed = true;
            change();
        }
    };
    std::string outcome = outcome_of([&] { return read_as(kind, path, hooks); });
    EXPECT_TRUE(changed) << "the read never reached step " << step;
    return outcome;
}

const std::string header = "elapsed_hms,current_A,temperature_C,note\n";
// The same columns in another tester's names, read through a plan: as long,
// so that the rows lie where they lie under the design's header.
const std::string planned_header = "Time,Current (A),Temperature (C),Comment\n";
static_assert(sizeof "elapsed_hms,current_A,temperature_C,note\n" == sizeof "Time,Current (A),Temperature (C),Comment\n");

// A log's text under the header its read takes.
std::string under_header(ReadKind kind, const std::string& rows_text) {
    return (kind == ReadKind::planned ? planned_header : header) + rows_text;
}

// 20 rows (five chunks); row 5 has a note in Cyrillic.
std::string rows(int count, int first = 0) {
    std::string text;
    for (int i = first; i < first + count; ++i)
        text += "0:00:" + std::to_string(10 + i) + "," + std::to_string(i) + ".5,2" + std::to_string(i % 10) +
                (i == 5 ? ",жёлтый\n" : ",\n");
    return text;
}

const std::string full = header + rows(20);

std::size_t row_start(int row) {
    std::size_t at = header.size();
    for (int i = 0; i < row; ++i) at = full.find('\n', at) + 1;
    return at;
}

// ---- cut short --------------------------------------------------------------------------

struct CutCase {
    const char* name;
    std::size_t size;
};

std::vector<CutCase> cut_cases() {
    return {
        {"after_the_first_byte", 1},
        {"inside_the_header", header.size() / 2},
        {"at_the_end_of_the_header", header.size()},
        {"inside_a_row_of_the_first_chunk", row_start(2) + 3},
        {"at_a_row_end", row_start(6)},
        {"at_a_chunk_start", row_start(8)},
        {"inside_a_two_byte_character", full.find("ж") + 1},
        {"inside_a_row_of_the_last_chunk", row_start(18) + 5},
        {"before_the_last_line_end", full.size() - 1},
    };
}

class CutShort : public testing::TestWithParam<CutCase> {};

// Whether the read has reached the cut or gone past it, it gives exactly what
// a fresh read of the file as it is now gives; a streamed read too, its rows
// handed over again from the first.
TEST_P(CutShort, ReadsAsAFreshReadOfWhatIsLeft) {
    const TempLog file(full);
    for (const ReadKind kind : {ReadKind::whole, ReadKind::streamed}) {
        const std::string expected = fresh_read(file.path(), full.substr(0, GetParam().size), kind);
        for (const int step : {-1, 0, 2, 3}) {
            SCOPED_TRACE((kind == ReadKind::whole ? "whole, cut at step " : "streamed, cut at step ") +
                         std::to_string(step));
            write_file(file.path(), full);
            EXPECT_EQ(read_changed_at(
                          file.path(), step, [&] { std::filesystem::resize_file(file.path(), GetParam().size); }, kind),
                      expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ChangingFile, CutShort, testing::ValuesIn(cut_cases()),
                         [](const testing::TestParamInfo<CutCase>& c) { return std::string(c.param.name); });

// Streamed in chunks of any length, one row included, the rows come as a
// whole read has them, the last chunk's read on from where the count ended.
TEST(ChangingFile, ChunksOfAnyLengthStreamTheRowsOfAWholeRead) {
    const TempLog file(full);
    // Hundreds of chunks, more than the worker may parse ahead of the rows handed over.
    const TempLog longer(header + rows(2000));
    for (const auto& [log, rows] : {std::pair{&file, std::size_t{1}}, {&file, 2}, {&file, 3}, {&file, 7}, {&file, 100},
                                    {&longer, 3}}) {
        SCOPED_TRACE(std::to_string(rows) + " rows a chunk");
        ReadHooks hooks;
        hooks.rows_per_chunk = rows;
        const LogTable streamed =
            test_support::gathered([&](const RowsSink& sink) { return stream_log_numbers(log->path(), sink, hooks); });
        const LogTable whole = read_log(log->path(), {}, hooks);
        ASSERT_EQ(streamed.row_count(), whole.row_count());
        for (const std::string_view name : {columns::current_A, columns::temperature_C}) {
            const std::span<const double> got = streamed.numeric(name), want = whole.numeric(name);
            for (std::size_t row = 0; row < want.size(); ++row)
                EXPECT_EQ(std::isnan(got[row]) ? -1.0 : got[row], std::isnan(want[row]) ? -1.0 : want[row]) << row;
        }
    }
}

// The fresh reads the cases above compare with are what a user expects.
TEST(ChangingFile, ACutRowIsTheLastRowAndACutHeaderHasNoRows) {
    const TempLog file(full);
    const std::size_t cut = row_start(6) + 9;  // "0:00:16,6"
    write_file(file.path(), full);
    ReadHooks hooks;
    hooks.rows_per_chunk = rows_per_chunk;
    hooks.after_chunk = [&](std::size_t chunk) {
        if (chunk == 3) std::filesystem::resize_file(file.path(), cut);
    };
    const LogTable table = read_log(file.path(), {}, hooks);
    ASSERT_EQ(table.row_count(), 7u);
    EXPECT_EQ(table.current_A()[6], 6.0);
    EXPECT_TRUE(std::isnan(table.temperature_C()[6]));

    write_file(file.path(), full);
    hooks.after_chunk = {};
    // Cut once: a cut to the same size again would touch the file read again.
    hooks.after_count = [&] {
        if (std::filesystem::file_size(file.path()) > header.size() - 6)
            std::filesystem::resize_file(file.path(), header.size() - 6);
    };
    EXPECT_EQ(read_log(file.path(), {}, hooks).row_count(), 0u);
}

// ---- rewritten or emptied -------------------------------------------------------------------

struct RewriteCase {
    const char* name;
    std::function<void(const std::filesystem::path&)> change;
};

void overwrite(const std::filesystem::path& path, std::size_t at, const std::string& bytes) {
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(at));
    file << bytes;
}

std::vector<RewriteCase> rewrite_cases() {
    return {
        {"cut_to_nothing", [](const std::filesystem::path& path) { std::filesystem::resize_file(path, 0); }},
        {"header_rewritten_in_place",
         [](const std::filesystem::path& path) { overwrite(path, 0, "elapsed_hms,current_B"); }},
        {"rows_rewritten_in_place_with_other_line_ends",
         [](const std::filesystem::path& path) {
             std::string split = full.substr(row_start(8), row_start(16) - row_start(8));
             for (char& c : split)
                 if (c == ',') c = '\n';
             overwrite(path, row_start(8), split);
         }},
        {"rewritten_shorter_under_another_header",
         [](const std::filesystem::path& path) { write_file(path, "time,current_A\n1,2\n3,4\n"); }},
        {"rewritten_longer_under_another_header",
         [](const std::filesystem::path& path) { write_file(path, "elapsed_hms,current_A,note\n" + rows(40)); }},
        {"emptied_and_written_again_with_another_header",
         [](const std::filesystem::path& path) {
             std::filesystem::resize_file(path, 0);
             write_file(path, "elapsed_hms,current_A\n" + rows(3));
         }},
    };
}

class Rewritten : public testing::TestWithParam<RewriteCase> {};

// Bytes already used that are no longer the file's: refused, never "empty"
// and never a mix of two versions; a log read through its plan too.
TEST_P(Rewritten, IsRefused) {
    const TempLog file(full);
    for (const ReadKind kind : {ReadKind::whole, ReadKind::planned}) {
        const std::string text = under_header(kind, rows(20));
        for (const int step : {-1, 0, 1}) {
            SCOPED_TRACE(std::string(kind_name(kind)) + ", changed at step " + std::to_string(step));
            write_file(file.path(), text);
            EXPECT_EQ(read_changed_at(file.path(), step, [&] { GetParam().change(file.path()); }, kind),
                      "ReadError: '" + file.path().string() + "' изменился во время чтения; откройте его снова");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ChangingFile, Rewritten, testing::ValuesIn(rewrite_cases()),
                         [](const testing::TestParamInfo<RewriteCase>& c) { return std::string(c.param.name); });

// ---- changed in place, the same size ------------------------------------------------------

// A file system whose clock stands still from the read's first look at the
// file, at a time so near the read's start that its times cannot tell.
std::function<FileMark(const FileMark&)> standing_clock() {
    const auto soon = std::chrono::system_clock::now().time_since_epoch() + std::chrono::hours(1);
    const std::int64_t at = std::chrono::duration_cast<std::chrono::nanoseconds>(soon).count();
    return [at](const FileMark& told) {
        FileMark seen = told;
        seen.modified_ns = seen.changed_ns = at;
        return seen;
    };
}

enum class Clock { fine, standing };

struct InPlaceCase {
    const char* name;
    int step;                 // -1 after the count, k after chunk k (80: rows to 323 read; 98: the last chunk)
    bool rewrite;             // other currents from row 300 on, the same size; else a touch of the time alone
    Clock clock;
    bool refused;             // else read as a fresh read of the file after the change
};

// 400 rows in 100 chunks, the rows from 300 on well after the first 4 KiB.
const std::string long_log = header + rows(400);

void rewrite_currents(const std::filesystem::path& path) {
    std::size_t from = header.size();
    for (int row = 0; row < 300; ++row) from = long_log.find('\n', from) + 1;
    ASSERT_GT(from, std::size_t{4096});
    std::string later = long_log.substr(from);
    for (std::size_t at = 0; (at = later.find(".5,", at)) != std::string::npos; ++at) later[at + 1] = '7';
    overwrite(path, from, later);
}

void touch_an_hour_back(const std::filesystem::path& path) {
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
}

class InPlace : public testing::TestWithParam<InPlaceCase> {};

// A rewrite of the same size is refused by the file's times, or where a
// coarse clock leaves them equal, by the bytes read once more; a touch is
// refused, for the reader cannot know that nothing else changed, unless no
// time shows it. Never a mix of two versions.
TEST_P(InPlace, IsRefusedOrReadAsOneVersion) {
    const InPlaceCase& c = GetParam();
    const TempLog file(long_log);
    for (const ReadKind kind : {ReadKind::whole, ReadKind::streamed, ReadKind::planned}) {
        SCOPED_TRACE(kind_name(kind));
        const std::string text = under_header(kind, rows(400));
        write_file(file.path(), text);
        const auto change = [&] { c.rewrite ? rewrite_currents(file.path()) : touch_an_hour_back(file.path()); };
        const std::string outcome = read_changed_at(file.path(), c.step, change, kind,
                                                    c.clock == Clock::standing ? standing_clock() : nullptr);
        if (c.refused) {
            EXPECT_EQ(outcome,
                      "ReadError: '" + file.path().string() + "' изменился во время чтения; откройте его снова");
        } else {
            write_file(file.path(), text);
            change();
            std::ifstream in(file.path(), std::ios::binary);
            const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(outcome, fresh_read(file.path(), after, kind));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    ChangingFile, InPlace,
    testing::Values(InPlaceCase{"rewritten_after_the_count", -1, true, Clock::fine, true},
                    InPlaceCase{"rewritten_after_chunk_80", 80, true, Clock::fine, true},
                    InPlaceCase{"rewritten_at_the_last_chunk", 98, true, Clock::fine, true},
                    InPlaceCase{"touched_after_chunk_1", 1, false, Clock::fine, true},
                    // Times that cannot tell: the bytes read are read once more.
                    InPlaceCase{"rewritten_after_chunk_80_clock_standing", 80, true, Clock::standing, true},
                    InPlaceCase{"rewritten_at_the_last_chunk_clock_standing", 98, true, Clock::standing, true},
                    // No byte changed was read before the change: one version, the new one.
                    InPlaceCase{"rewritten_after_the_count_clock_standing", -1, true, Clock::standing, false},
                    InPlaceCase{"rewritten_after_chunk_1_clock_standing", 1, true, Clock::standing, false},
                    // Nothing tells of a touch: the bytes read again are the same.
                    InPlaceCase{"touched_clock_standing", 1, false, Clock::standing, false}),
    [](const testing::TestParamInfo<InPlaceCase>& c) { return std::string(c.param.name); });

// ---- grown -----------------------------------------------------------------------------------

// A logger finishing its last row and writing more: each row read whole, the
// appended ones too, as a fresh read of the grown file gives them; also when
// the rows up to the unfinished one fill whole chunks.
TEST(ChangingFile, GrownRowsAreReadWholeWithTheAppendedOnes) {
    for (const int complete_rows : {7, 8, 9, 11, 12}) {
        const std::string written = header + rows(complete_rows + 1);
        const std::size_t cut_inside_last = written.size() - 5;  // the last row's temperature unfinished
        const std::string before = written.substr(0, cut_inside_last);
        const std::string after = written + rows(3, 30);
        const TempLog file(before);
        const std::string expected = fresh_read(file.path(), after);
        for (const int step : {-1, 0}) {
            SCOPED_TRACE(std::to_string(complete_rows) + " whole rows, appended at step " + std::to_string(step));
            write_file(file.path(), before);
            EXPECT_EQ(read_changed_at(file.path(), step,
                                      [&] {
                                          std::ofstream(file.path(), std::ios::binary | std::ios::app)
                                              << after.substr(before.size());
                                      }),
                      expected);
        }
    }
}

// The same at the reader's own chunk length: the row after 5000 whole rows
// is finished after the count (it was cut where the file ended, its rest read
// as a row of its own: a temperature as a current).
TEST(ChangingFile, ARowFinishedAfterTheCountAtAChunkEndIsReadWhole) {
    std::string before = "elapsed_hms,current_A,temperature_C\n";
    for (int i = 0; i < 5000; ++i) before += "0:00:01,1.5,20\n";
    before += "0:00:02,29.9,2";
    const TempLog file(before);
    ReadHooks hooks;
    hooks.after_count = [&] { std::ofstream(file.path(), std::ios::binary | std::ios::app) << "1.5\n"; };
    const LogTable table = read_log(file.path(), {}, hooks);
    ASSERT_EQ(table.row_count(), 5001u);
    EXPECT_EQ(table.current_A().back(), 29.9);
    EXPECT_EQ(table.temperature_C().back(), 21.5);
}

}  // namespace
}  // namespace logview
