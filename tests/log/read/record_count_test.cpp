// The counting pass over a text in two halves on two cores against one pass:
// the same lines, rows, chunks and failure.
#include "read/record_count.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "read/log_source.h"

namespace logview {

bool operator==(const ReadPosition& a, const ReadPosition& b) {
    return a.offset == b.offset && a.line == b.line && a.row == b.row;
}

namespace {

std::string rows_of(std::size_t rows, const std::string& line_end, std::mt19937_64& random, bool header = true) {
    std::string text = header ? "elapsed_hms,current_A" + line_end : "";
    for (std::size_t i = 0; i < rows; ++i) {
        text += std::to_string(i) + "," + std::to_string(random() % 1000) + line_end;
        if (random() % 50 == 0) text += line_end;  // a blank line
    }
    return text;
}

std::string repeat_text(const std::string& part, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += part;
    return text;
}

struct TextCase {
    const char* name;
    std::string text;
};

std::vector<TextCase> text_cases() {
    std::mt19937_64 random(3);
    const std::string plain = rows_of(20'000, "\n", random);
    // A quoted field whose line break is the first after the middle: the second half begins inside it.
    std::string across = rows_of(5'000, "\n", random);
    across += "x,\"" + std::string(across.size(), 'q') + "\nq\nq\"\n" + rows_of(5'000, "\n", random, false);
    return {
        {"plain rows", plain},
        {"CRLF rows", rows_of(20'000, "\r\n", random)},
        {"a byte-order mark", "\xEF\xBB\xBF" + plain},
        {"a quoted field across the middle", across},
        {"no line end at the end", plain + "7,8"},
        {"text that is not UTF-8 in the second half", plain + "9,\xff\n"},
        {"lone CR line ends", rows_of(20'000, "\r", random)},
        {"a header only", "elapsed_hms,current_A\n"},
        // The first half holds no record: blank lines up to past the middle.
        {"blank lines, then the header and rows", std::string(300'000, '\n') + rows_of(20'000, "\n", random)},
        {"CRLF blank lines, then the header and rows", repeat_text("\r\n", 150'000) + rows_of(3'000, "\r\n", random)},
        {"the header, then blank lines past the middle", "elapsed_hms,current_A\n" + std::string(300'000, '\n') +
                                                             rows_of(3'000, "\n", random, false)},
        {"a last row without a line end completing a chunk", rows_of(14'999, "\n", random) + "1,2"},
    };
}

TEST(CountRecords, InTwoHalvesAsInOnePass) {
    for (const std::size_t rows_per_chunk : {std::size_t{5000}, std::size_t{3}, std::size_t{64}, std::size_t{100}}) {
        for (const TextCase& c : text_cases()) {
            SCOPED_TRACE(std::string(c.name) + ", chunks of " + std::to_string(rows_per_chunk));
            const LogSource source(c.text, "log.csv");
            const RecordCount one_pass = count_records(source, rows_per_chunk, UINT64_MAX);
            const RecordCount halves = count_records(source, rows_per_chunk, 0);
            EXPECT_EQ(halves.lines, one_pass.lines);
            EXPECT_EQ(halves.rows, one_pass.rows);
            EXPECT_EQ(halves.data_begin, one_pass.data_begin);
            EXPECT_TRUE(halves.chunks == one_pass.chunks);
            ASSERT_EQ(halves.failure.has_value(), one_pass.failure.has_value());
            if (one_pass.failure) {
                EXPECT_EQ(halves.failure->message(), one_pass.failure->message());
                EXPECT_EQ(halves.stop, one_pass.stop);
            }
        }
    }
}

void expect_halves_count_as_one_pass(const std::string& text, std::size_t rows_per_chunk) {
    const LogSource source(text, "log.csv");
    const RecordCount one_pass = count_records(source, rows_per_chunk, UINT64_MAX);
    const RecordCount halves = count_records(source, rows_per_chunk, 0);
    EXPECT_EQ(halves.lines, one_pass.lines);
    EXPECT_EQ(halves.rows, one_pass.rows);
    EXPECT_TRUE(halves.chunks == one_pass.chunks);
    ASSERT_EQ(halves.failure.has_value(), one_pass.failure.has_value());
    if (one_pass.failure) {
        EXPECT_EQ(halves.failure->message(), one_pass.failure->message());
    }
}

// Texts whose middle falls where the second half cannot simply be taken: a
// first half without the header or without a row, blank runs, CR and CRLF,
// quotes and a byte-order mark at or across the middle, a second half without
// a record. Every prefix of each is counted too, so that the middle (and the
// end) falls on every byte of it.
struct SplitCase {
    const char* name;
    std::string text;
};

std::vector<SplitCase> split_cases() {
    const std::string rows = "h,c\n1,2\n3,4\n5,6\n7,8\n9,10\n11,12\n";
    return {
        {"CRLF blank line then one byte", "\r\nz"},
        {"blank lines, then the header after the middle", std::string(40, '\n') + rows},
        {"CRLF blank lines, then the header after the middle", repeat_text("\r\n", 30) + "h,c\r\n1,2\r\n3,4\r\n"},
        {"lone CR blank lines, then the header", std::string(30, '\r') + "h,c\r1,2\r3,4\r"},
        {"the header only, then blank lines", "h,c\n" + std::string(40, '\n')},
        {"rows, then blank lines past the middle", rows + std::string(60, '\n')},
        {"CRLF rows, then CRLF blank lines", "h,c\r\n1,2\r\n3,4\r\n" + repeat_text("\r\n", 30)},
        {"a byte-order mark and blank lines", "\xEF\xBB\xBF" + std::string(20, '\n') + rows},
        {"a quoted field across the middle", "h,c\n1,\"a\n\nb\n\r\nc\"\n2,3\n\"x\"\"\n\",4\n5,6\n"},
        {"a quote opened in the first row", "h,\"c\n" + rows},
        {"a last row without a line end", rows + "13,14"},
        {"a last row ended by a lone CR", rows + "13,14\r"},
        {"text that is not UTF-8 after blank lines", std::string(20, '\n') + "h,c\n1,\xC3\n2,3\n"},
        {"UTF-8 across the middle", "h,c\n1,\xD0\xB6\xD0\xB6\n" + std::string(10, '\n') + "\xD0\xB6,2\n3,4\n"},
    };
}

TEST(CountRecords, InTwoHalvesAsInOnePassWhereverTheMiddleFalls) {
    for (const SplitCase& c : split_cases()) {
        for (const std::size_t rows_per_chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
            for (std::size_t size = 0; size <= c.text.size(); ++size) {
                SCOPED_TRACE(std::string(c.name) + ", first " + std::to_string(size) + " bytes, chunks of " +
                             std::to_string(rows_per_chunk));
                expect_halves_count_as_one_pass(c.text.substr(0, size), rows_per_chunk);
            }
        }
    }
}

// A chunk start is where a fresh parser may resume: never at the end of a
// last line without its line end, which a growing log may still continue.
TEST(CountRecords, NoChunkStartsAfterALastRowWithoutItsLineEnd) {
    for (const std::uint64_t parallel_bytes : {std::uint64_t{0}, UINT64_MAX}) {
        const LogSource open_end("h,c\n1,2\n3,4\n5,6", "log.csv");
        const RecordCount count = count_records(open_end, 3, parallel_bytes);
        EXPECT_EQ(count.rows, 3u);
        EXPECT_EQ(count.lines, 4u);
        ASSERT_EQ(count.chunks.size(), 1u);
        EXPECT_EQ(count.chunks[0].offset, 4u);

        const LogSource closed("h,c\n1,2\n3,4\n5,6\n", "log.csv");
        const RecordCount ended = count_records(closed, 3, parallel_bytes);
        ASSERT_EQ(ended.chunks.size(), 2u);
        EXPECT_TRUE(ended.chunks[1] == (ReadPosition{16, 5, 3}));

        EXPECT_TRUE(count_records(LogSource("h,c", "log.csv"), 3, parallel_bytes).chunks.empty());
    }
}

}  // namespace
}  // namespace logview
