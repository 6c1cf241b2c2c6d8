// The split of unquoted lines hands over exactly the records the CSV parser
// does: the same fields as values and as written, the same field counts and
// lines, blank lines, empty fields and lines across 64-byte blocks included.
#include "csv/unquoted_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace logview {
namespace {

// Holds its own copies of the field texts, so records can be compared after the reader and its
// buffers are gone. The count is kept beside the values because a line may have more fields than
// were kept.
struct Record {
    std::vector<std::string> values, raws;
    std::size_t count = 0;
    std::uint64_t line = 0;
    friend bool operator==(const Record&, const Record&) = default;
};

// Comparing line_after as well makes the two readers agree on where they stopped, even when the
// handler ends the reading early.
struct Gathered {
    std::vector<Record> records;
    std::uint64_t line_after = 0;
    friend bool operator==(const Gathered&, const Gathered&) = default;
};

// Gathers up to `most` records.
struct Gatherer {
    std::vector<Record>& records;
    std::size_t most;
    bool on_record(std::span<const CsvField> fields, std::size_t count, std::uint64_t line) {
        Record record{{}, {}, count, line};
        for (const CsvField& field : fields) record.values.emplace_back(field.value), record.raws.emplace_back(field.raw);
        records.push_back(std::move(record));
        // False asks the reader to stop. The record is stored before the test, so with `most` at 1
        // the first record is kept and ends the reading.
        return records.size() < most;
    }
};

Gathered by_parser(std::string_view text, char separator, std::size_t keep, std::size_t most) {
    Gathered out;
    // by_split passes the same 7, so a difference in line numbers can only come from the reading
    // itself.
    CsvParser parser(7, separator);
    parser.set_keep_fields(keep);
    Gatherer gatherer{out.records, most};
    // The parser's callback carries no line number, so this adapter asks the parser for it while
    // the record is being delivered and passes it on to the shared Gatherer.
    struct {
        Gatherer& gatherer;
        CsvParser& parser;
        bool on_record(std::span<const CsvField> fields, std::size_t count) {
            return gatherer.on_record(fields, count, parser.record_line());
        }
    } handler{gatherer, parser};
    parser.parse(text, CsvEnd::boundary, handler);
    out.line_after = parser.line();
    return out;
}

Gathered by_split(std::string_view text, char separator, std::size_t keep, std::size_t most) {
    Gathered out;
    Gatherer gatherer{out.records, most};
    // Working storage lent to the split; Gatherer copies the texts out of the spans it is handed.
    std::vector<CsvField> fields;
    out.line_after = split_unquoted_lines(text, separator, keep, 7, fields, gatherer);
    return out;
}

// Each row has five fields, the third always empty and the last empty in every fifth row. The run
// of x is 0 to 89 bytes long, which moves separators and line ends to varying places within the
// 64-byte blocks. Rows 0, 9, 18, 27 and 36 are followed by a blank line.
std::string long_lines() {
    std::string text;
    for (int i = 0; i < 40; ++i) {
        text += std::to_string(i) + "," + std::string(static_cast<std::size_t>(i * 7 % 90), 'x') + ",,-" +
                std::to_string(i * 0.25) + "," + (i % 5 == 0 ? "" : "C") + "\n";
        if (i % 9 == 0) text += "\n";
    }
    return text;
}

TEST(UnquotedLines, SplitAsTheParserReadsThem) {
    struct Case {
        const char* name;
        std::string text;
        char separator = ',';
    };
    // The block cases count bytes: 63 letters put the line feed on byte 64, and the 64 letters
    // after it push the next one to the first byte of the third block. With semicolons, "1,5"
    // stays one field.
    const std::vector<Case> cases = {
        {"one line", "1,2.5,a\n"},
        {"empty fields and a last empty one", ",,\n1,,3,\n,\n"},
        {"blank lines before, between and after", "\n\n1,2\n\n\n3,4\n\n"},
        {"blanks are values", "  ,\t\n \n"},
        {"a line longer than a block", std::string(200, 'y') + ",z\n" + std::string(63, 'w') + "\n"},
        {"a line end on a block's last byte", std::string(63, 'a') + "\n" + std::string(64, 'b') + "\n,\n"},
        {"rows of a tester's export", long_lines()},
        {"semicolons", "1,5;2;x\n;;\n", ';'},
        {"tabs", "1\t2\t\n\t\n", '\t'},
        {"text in other encodings", "\xC3\xA9t\xC3\xA9,\xE9\xFF\n"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(is_unquoted_lines(c.text)) << c.name;
        // No line here has more than five fields and no case reaches 1000 records, so the largest
        // limits never bite, while the small ones cut fields off and stop the reading midway.
        for (const std::size_t keep : {std::size_t{1}, std::size_t{3}, std::size_t{100}})
            for (const std::size_t most : {std::size_t{1}, std::size_t{2}, std::size_t{1000}})
                EXPECT_EQ(by_split(c.text, c.separator, keep, most), by_parser(c.text, c.separator, keep, most))
                    << c.name << ", " << keep << " fields kept, " << most << " records at most";
    }
}

TEST(UnquotedLines, AreTextWithoutQuotesOrCrsEndedByALineFeed) {
    EXPECT_TRUE(is_unquoted_lines("a,b\n\n"));
    // Empty text has no closing line feed, so it is refused just as an unfinished last line is.
    EXPECT_FALSE(is_unquoted_lines(""));
    EXPECT_FALSE(is_unquoted_lines("a,b"));
    EXPECT_FALSE(is_unquoted_lines("a,\"b\"\n"));
    EXPECT_FALSE(is_unquoted_lines("a,b\r\n"));
    EXPECT_FALSE(is_unquoted_lines("a\rb\n"));
}

}  // namespace
}  // namespace logview
