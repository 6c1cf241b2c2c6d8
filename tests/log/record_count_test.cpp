// The counting pass over a text in two halves on two cores against one pass:
// the same lines, rows, chunks and failure.
#include "record_count.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "log_source.h"

namespace logview {

// Sits outside the unnamed namespace so that library code, such as a container's comparison, can
// find it by argument-dependent lookup.
bool operator==(const ReadPosition& a, const ReadPosition& b) {
    return a.offset == b.offset && a.line == b.line && a.row == b.row;
}

namespace {

// The generator is taken by reference, so successive calls go on drawing from one fixed sequence.
// Without the header the result can be appended to a text already begun.
std::string rows_of(std::size_t rows, const std::string& line_end, std::mt19937_64& random, bool header = true) {
    std::string text = header ? "elapsed_hms,current_A" + line_end : "";
    for (std::size_t i = 0; i < rows; ++i) {
        text += std::to_string(i) + "," + std::to_string(random() % 1000) + line_end;
        // Blank lines make the line count run ahead of the row count, so neither can stand in for
        // the other.
        if (random() % 50 == 0) text += line_end;  // a blank line
    }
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
    // The run of q is as long as all the text before it, and about as much again follows. With
    // that length L the middle lies near 1.5 L, inside the run, and the next line break is still
    // within the quotes.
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
    };
}

TEST(CountRecords, InTwoHalvesAsInOnePass) {
    // 5000 and 100 divide the 20,000 rows evenly; 3 and 64 leave a short last chunk.
    for (const std::size_t rows_per_chunk : {std::size_t{5000}, std::size_t{3}, std::size_t{64}, std::size_t{100}}) {
        for (const TextCase& c : text_cases()) {
            SCOPED_TRACE(std::string(c.name) + ", chunks of " + std::to_string(rows_per_chunk));
            const LogSource source(c.text, "log.csv");
            // The two calls differ only in the last argument, so a mismatch comes from the way of
            // counting.
            const RecordCount one_pass = count_records(source, rows_per_chunk, UINT64_MAX);
            const RecordCount halves = count_records(source, rows_per_chunk, 0);
            EXPECT_EQ(halves.lines, one_pass.lines);
            EXPECT_EQ(halves.rows, one_pass.rows);
            EXPECT_EQ(halves.data_begin, one_pass.data_begin);
            EXPECT_TRUE(halves.chunks == one_pass.chunks);
            // Has to stop the test here: the failures are dereferenced below.
            ASSERT_EQ(halves.failure.has_value(), one_pass.failure.has_value());
            if (one_pass.failure) {
                EXPECT_EQ(halves.failure->message(), one_pass.failure->message());
                EXPECT_EQ(halves.stop, one_pass.stop);
            }
        }
    }
}

}  // namespace
}  // namespace logview
