#include "log/read/log_reader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <span>
#include <charconv>
#include <thread>
#include <cmath>
#include <string>
#include <vector>

#include "log/util/load_failure.h"
#include "dialect_logs.h"
#include "support/temp_folder.h"
#include "streamed_rows.h"
#include "log/stats/log_statistics.h"

namespace logview {
namespace {

using test_support::TempLog;

// "name|name;cell|cell;..." with "~" for a missing cell and numbers in shortest form.
std::string render(const LogTable& table) {
    std::string text;
    for (const std::string& name : table.column_names()) text += (text.empty() ? "" : "|") + name;
    for (std::size_t row = 0; row < table.row_count(); ++row) {
        text += ';';
        for (std::size_t c = 0; c < table.column_names().size(); ++c) {
            const std::string& name = table.column_names()[c];
            if (c > 0) text += '|';
            if (!LogTable::is_numeric_name(name)) {
                text += table.text_cell(c, row).value_or("~");
            } else {
                const double value = table.numeric(name)[row];
                char buffer[64];
                const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
                text += std::isnan(value) ? std::string("~") : std::string(buffer, end);
            }
        }
    }
    return text;
}

std::string repeat(std::string_view text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) result += text;
    return result;
}

std::string wide_header(int columns) {
    std::string header = "c0";
    for (int i = 1; i < columns; ++i) header += ",c" + std::to_string(i);
    return header + "\n";
}

LogTable read_bytes(std::string_view bytes) { return read_log(LogText{bytes}, {}); }

struct DialectCase {
    const char* name;
    std::string bytes;
    std::string expected;
};

void PrintTo(const DialectCase& row, std::ostream* out) { *out << row.name; }

class Dialect : public testing::TestWithParam<DialectCase> {};

TEST_P(Dialect, ReadsAsExpected) { EXPECT_EQ(render(read_bytes(GetParam().bytes)), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Cases, Dialect,
    testing::Values(
        DialectCase{"lf", "elapsed_hms,current_A\n0:00:01,1.5\n0:00:02,-2\n",
                    "elapsed_hms|current_A;0:00:01|1.5;0:00:02|-2"},
        DialectCase{"crlf_and_lone_cr", "a,current_A\r\nx,1\ry,2\r\nz,3", "a|current_A;x|1;y|2;z|3"},
        DialectCase{"last_line_without_end", "a,b\nx,y", "a|b;x|y"},
        DialectCase{"bom_ignored", "\xEF\xBB\xBF" "elapsed_hms,x\n1:00:00,y\n", "elapsed_hms|x;1:00:00|y"},
        DialectCase{"blank_lines_skipped", "\na,b\n\nx,y\r\n\r\n\nz,w\n\n", "a|b;x|y;z|w"},
        DialectCase{"quoted_comma_quote_and_line_break",
                    "a,b\n\"x,1\",\"say \"\"hi\"\"\"\n\"two\r\nlines\",\"\"\"\"\n",
                    "a|b;x,1|say \"hi\";two\r\nlines|\""},
        DialectCase{"quote_inside_unquoted_field_is_literal", "a,b\nx\"y,z\"\n", "a|b;x\"y|z\""},
        DialectCase{"short_row_padded_with_missing", "a,b,current_A\nx\ny,z\n", "a|b|current_A;x|~|~;y|z|~"},
        DialectCase{"trailing_comma_is_an_empty_field", "a,b\nx,\n", "a|b;x|~"},
        DialectCase{"header_only", "elapsed_hms,current_A\n", "elapsed_hms|current_A"},
        DialectCase{"missing_markers_in_text_columns",
                    "t\n\"\"\nN/A\nError\nNA\nn/a\nNaN\nnan\n-nan\nnull\nNULL\nNone\n#N/A\n#NA\n<NA>\nna\nerror\n"
                    " N/A\n",
                    "t;~;~;~;~;~;~;~;~;~;~;~;~;~;~;na;error; N/A"},
        DialectCase{"current_and_temperature_words_are_missing",
                    "current_A,temperature_C\nError,N/A\nabc,20.5\n\"1,5\",inf\n1e400,-0x1A\n+.5, 25 \n",
                    "current_A|temperature_C;~|~;~|20.5;~|~;~|~;0.5|25"},
        DialectCase{"timestamp_ms_is_numeric", "timestamp_ms,x\n1700000000123,a\nlater,b\n",
                    "timestamp_ms|x;1700000000123|a;~|b"},
        DialectCase{"extra_columns_anywhere", "note,current_A,x,elapsed_hms,y\nn,1,2,0:00:01,3\n",
                    "note|current_A|x|elapsed_hms|y;n|1|2|0:00:01|3"},
        DialectCase{"names_matched_exactly", "Current_A, current_A\n1,2\n", "Current_A| current_A;1|2"},
        // Spreadsheets export trailing empty names; only the four known names must be unique.
        DialectCase{"empty_and_repeated_names_kept", "elapsed_hms,current_A,,,x,x\n0:01,1,a,,b,c\n0:02\n",
                    "elapsed_hms|current_A|||x|x;0:01|1|a|~|b|c;0:02|~|~|~|~|~"},
        DialectCase{"extra_fields_split_on_request",
                    "note,current_A,other,elapsed_hms,last\n\"a,\"\"b\"\"\",1,\"c\r\nd\",0:01,\"\"\nx,2\n",
                    "note|current_A|other|elapsed_hms|last;a,\"b\"|1|c\r\nd|0:01|~;x|2|~|~|~"},
        DialectCase{"numbers_too_small_are_signed_zeros", "current_A,temperature_C\n1e-400,-1e-400\n",
                    "current_A|temperature_C;0|-0"},
        // A header without a comma and with a semicolon between names: ';' separates, a comma may be the point.
        DialectCase{"semicolons_and_decimal_commas", "elapsed_hms;current_A;temperature_C\n0:01;3,5;-0,25\n0:02;3.5;1,5e1\n",
                    "elapsed_hms|current_A|temperature_C;0:01|3.5|-0.25;0:02|3.5|15"},
        DialectCase{"semicolons_quoted_fields", "note;current_A;x\n\"a;\"\"b\"\"\";\"1,5\";\"c\r\nd;\"\n",
                    "note|current_A|x;a;\"b\"|1.5|c\r\nd;"},
        DialectCase{"semicolons_extra_fields_with_commas", "note;current_A;other\n1,2;3;a,b\n;4\n",
                    "note|current_A|other;1,2|3|a,b;~|4|~"},
        DialectCase{"semicolons_thousands_separators_missing", "current_A;temperature_C\n1.234,5;1 234\n",
                    "current_A|temperature_C;~|~"},
        DialectCase{"semicolons_after_bom_and_blank_lines", "\xEF\xBB\xBF\r\n\ncurrent_A;x\r\n2,5;y\r\n",
                    "current_A|x;2.5|y"},
        DialectCase{"semicolon_header_ending_in_an_empty_name", "x;current_A;\n;1,5;\n", "x|current_A|;~|1.5|~"},
        // Any comma in the header line keeps the comma dialect, quoted or not.
        DialectCase{"header_with_comma_and_semicolon", "a;b,current_A\nx;y,1\n", "a;b|current_A;x;y|1"},
        DialectCase{"header_with_quoted_comma", "a;\"b,c\"\nx;y\n", "a;\"b|c\";x;y|~"},
        // The header is read in pieces: what decides may lie past the first.
        DialectCase{"semicolon_header_past_the_first_read_piece",
                    "\"" + std::string(5000, 'n') + "\r\n\";current_A\n1;2,5\n",
                    std::string(5000, 'n') + "\r\n|current_A;1|2.5"},
        DialectCase{"comma_past_the_first_read_piece", std::string(5000, 'n') + ";x,current_A\n1;2,3\n",
                    std::string(5000, 'n') + ";x|current_A;1;2|3"},
        // A semicolon inside the quotes of a one-field header separates nothing.
        DialectCase{"quoted_semicolon_only", "\"a;b\"\n1;2\n", "a;b;1;2"}),
    [](const testing::TestParamInfo<DialectCase>& row) { return std::string(row.param.name); });

TEST(ReadLog, KeepsNulBytesAndNonAsciiText) {
    const LogTable table = read_bytes(std::string("elapsed_hms,current_A,note\nx\0y,1,Т\0\nТемп,2\n", 48));
    ASSERT_EQ(table.row_count(), 2u);
    EXPECT_EQ((*table.text("elapsed_hms"))[0], std::string_view("x\0y", 3));
    EXPECT_EQ((*table.text("elapsed_hms"))[1], "Темп");
    EXPECT_EQ(table.text_cell(2, 0), std::string("Т\0", 3));
}

TEST(ReadLog, WithoutTemperatureReadsAsAllMissing) {
    const LogTable table = read_bytes("elapsed_hms,current_A\n0:00:01,1\n0:00:02,2\n");
    ASSERT_EQ(table.temperature_C().size(), 2u);
    EXPECT_TRUE(std::isnan(table.temperature_C()[0]) && std::isnan(table.temperature_C()[1]));
    EXPECT_EQ(table.current_A()[1], 2.0);
}

// Rows long and short, CRLF ends and quoted fields with doubled quotes and line
// breaks, so that chunk and read-piece ends fall next to every kind of token.
TEST(ReadLog, ChunkEndsNextToAnyTokenChangeNothing) {
    std::string bytes = "elapsed_hms,current_A,note\r\n";
    std::vector<std::string> notes;
    for (int i = 0; i < 60000; ++i) {
        std::string note(static_cast<std::size_t>(i % 97), 'n');
        if (i % 3 == 0) note += "\"q\"\r\nx";
        notes.push_back(note);
        std::string quoted;
        for (char c : note) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        bytes += std::to_string(i) + ":00:00," + std::to_string(i % 50) + ".25,\"" + quoted + "\"\r\n";
    }
    TempLog file(bytes);
    for (const LogTable& table : {read_bytes(bytes), read_log(file.path(), {})}) {
        ASSERT_EQ(table.row_count(), notes.size());
        for (std::size_t i = 0; i < notes.size(); ++i) {
            ASSERT_EQ(table.text_cell(2, i).value_or("~"), notes[i].empty() ? "~" : notes[i]) << "row " << i;
            ASSERT_EQ((*table.text("elapsed_hms"))[i], std::to_string(i) + ":00:00") << "row " << i;
            ASSERT_EQ(table.current_A()[i], static_cast<double>(i % 50) + 0.25) << "row " << i;
        }
    }
}

// The rows after the last chunk start are read in pieces of a mebibyte: blank
// lines of lone CRs across a piece end were counted twice, shifting the line
// numbers of every later message.
TEST(ReadLog, BlankLinesAcrossAReadPieceKeepLineNumbers) {
    const std::string header = "elapsed_hms,current_A,note\n";
    std::string bytes = header;
    std::size_t line = 1;
    const std::size_t piece_end = header.size() + (std::size_t{1} << 20);
    while (bytes.size() < piece_end - 10) {
        const std::size_t note = std::min<std::size_t>(1000, piece_end - 10 - bytes.size() - 11);
        bytes += "0:00:01,1," + std::string(note, 'n') + "\n";
        ++line;
    }
    ASSERT_EQ(bytes.size(), piece_end - 10);
    bytes += std::string(20, '\r') + "x,1,2,3\n";  // the CRs straddle the piece end
    line += 20 + 1;
    try {
        read_bytes(bytes);
        ADD_FAILURE() << "a row with a field too many was read";
    } catch (const LoadFailure& failure) {
        EXPECT_EQ(failure.line(), line) << failure.what();
    }
}

// A quote inside an unquoted field is a character: it opens nothing, so the
// counting pass must not take the rows after it as quoted text. Here such
// rows come before and across chunk ends, with quoted line breaks as well.
TEST(ReadLog, QuotesInsideUnquotedFieldsDoNotShiftChunks) {
    std::string bytes = "elapsed_hms,current_A,note\n";
    std::string expected = "elapsed_hms|current_A|note";
    for (int i = 0; i < 23000; ++i) {
        const std::string label = std::to_string(i);
        if (i % 997 == 0) {
            bytes += label + ",1,5\" inch\n";
            expected += ";" + label + "|1|5\" inch";
        } else if (i % 1999 == 0) {
            bytes += label + ",2,\"one\ntwo\"\n";
            expected += ";" + label + "|2|one\ntwo";
        } else {
            bytes += label + ",3,x\n";
            expected += ";" + label + "|3|x";
        }
    }
    EXPECT_EQ(render(read_bytes(bytes)), expected);
}

// Plain rows split a block of 64 bytes at a time are interrupted by every kind
// of record the block index leaves to the field-by-field path (lone CR, quote,
// blank line, short row) and by CRLF ends, at every offset within a block.
TEST(ReadLog, MixedRecordsAtEveryBlockOffset) {
    std::string bytes = "elapsed_hms,current_A,note\n";
    std::string expected = "elapsed_hms|current_A|note";
    const char* const ends[] = {"\n", "\r\n", "\r", "\n", "\n"};
    for (int i = 0; i < 12000; ++i) {
        const std::string label = std::to_string(i) + std::string(static_cast<std::size_t>(i % 7), ':');
        const std::string current = std::to_string(i % 13) + "." + std::to_string(i % 4);
        std::string note(static_cast<std::size_t>(i % 11), 'n');
        std::string written = note;
        if (i % 17 == 0) {
            note = "a,\"b";
            written = "\"a,\"\"b\"";
        }
        if (i % 29 == 0) {  // a short row
            bytes += label + ends[i % 5];
            expected += ";" + label + "|~|~";
            continue;
        }
        bytes += label + "," + current + "," + written + ends[i % 5];
        if (i % 31 == 0) bytes += ends[(i / 31) % 5];  // a blank line
        expected += ";" + label + "|" + current.substr(0, current.size() - (i % 4 == 0 ? 2 : 0)) + "|" +
                    (note.empty() ? "~" : note);
    }
    EXPECT_EQ(render(read_bytes(bytes)), expected);
    std::size_t line = 1;
    for (std::size_t i = 0; i < bytes.size(); ++i) line += bytes[i] == '\r' || (bytes[i] == '\n' && bytes[i - 1] != '\r');
    try {
        read_bytes(bytes + "x,1,2,3\n");
        ADD_FAILURE() << "a row with a field too many was read";
    } catch (const LoadFailure& failure) {
        EXPECT_EQ(failure.line(), line) << failure.what();
    }
}

// Chunks are parsed on all cores; the reports come from the calling thread, in file order.
TEST(ReadLog, ReportsProgressAfterEveryChunk) {
    std::string bytes = "elapsed_hms,current_A\n";
    for (int i = 0; i < 10001; ++i) bytes += "0:00:00,1\n";
    std::vector<double> reports;
    const std::thread::id caller = std::this_thread::get_id();
    const LogTable table = read_log(LogText{bytes}, [&](double percent) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        reports.push_back(percent);
    });
    EXPECT_EQ(table.row_count(), 10001u);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_DOUBLE_EQ(reports[0], 5000.0 / 10001.0 * 100.0);
    EXPECT_DOUBLE_EQ(reports[1], 10000.0 / 10001.0 * 100.0);
    EXPECT_EQ(reports[2], 100.0);
}

TEST(ReadLog, ProgressCountsLinesNotRows) {
    const auto reports_for = [](std::string_view bytes) {
        std::vector<double> reports;
        read_log(LogText{bytes}, [&](double percent) { reports.push_back(percent); });
        return reports;
    };
    EXPECT_TRUE(reports_for("a,b\n").empty()) << "header only: no chunk to report";
    EXPECT_EQ(reports_for("a,b\n1,2\n\n\n"), std::vector<double>{1.0 / 3.0 * 100.0});
    EXPECT_EQ(reports_for("a,b\n\n"), std::vector<double>{0.0}) << "one chunk of 0 rows";
}

struct CountCase {
    const char* name;
    std::string bytes;
    std::size_t data_lines;
};

void PrintTo(const CountCase& row, std::ostream* out) { *out << row.name; }

class CountDataLines : public testing::TestWithParam<CountCase> {};

TEST_P(CountDataLines, CountsEveryKindOfLineEnd) {
    TempLog file(GetParam().bytes);
    EXPECT_EQ(count_data_lines(file.path()), GetParam().data_lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CountDataLines,
    testing::Values(CountCase{"empty", "", 0}, CountCase{"header_without_end", "a", 0},
                    CountCase{"header_only", "a\n", 0}, CountCase{"last_line_without_end", "a\nb", 1},
                    CountCase{"crlf", "a\r\nb\r\n", 1}, CountCase{"lone_cr", "a\rb\rc", 2},
                    CountCase{"blank_lines_count", "a\n\n\n", 2}, CountCase{"mixed", "a\r\n\rb\nc\r", 3},
                    CountCase{"crlf_across_buffer_end", std::string((1 << 20) - 1, 'x') + "\r\ny\r\nz", 2},
                    CountCase{"non_ascii", "Ток\nА\r\n", 1}),
    [](const testing::TestParamInfo<CountCase>& row) { return std::string(row.param.name); });

struct FailureCase {
    const char* name;
    std::string bytes;
    FailureKind kind;
    std::uint64_t line;  // 0: about no line
    std::vector<std::string> reason_parts;
};

void PrintTo(const FailureCase& row, std::ostream* out) { *out << row.name; }

class Failure : public testing::TestWithParam<FailureCase> {};

TEST_P(Failure, NamesKindLineAndCause) {
    try {
        read_log(LogText{GetParam().bytes, "журнал.csv"}, {});
        FAIL() << "no LoadFailure";
    } catch (const LoadFailure& failure) {
        EXPECT_EQ(failure.kind(), GetParam().kind) << failure.what();
        EXPECT_EQ(failure.path(), "журнал.csv");
        EXPECT_EQ(failure.line(), GetParam().line) << failure.what();
        EXPECT_EQ(failure.message().find("'журнал.csv'"), 0u) << failure.message();
        for (const std::string& part : GetParam().reason_parts)
            EXPECT_NE(failure.reason().find(part), std::string::npos) << failure.message();
    }
}

// Rows of a good log, to put a fault far from the start (in a later chunk).
std::string rows(int count) { return repeat("0:00:01,1.5\n", count); }

const std::vector<FailureCase> failure_cases{
        FailureCase{"empty_file", "", FailureKind::parse, 0, {"нет строки заголовка", "файл пуст"}},
        FailureCase{"only_bom_and_blank_lines", "\xEF\xBB\xBF\r\n\n", FailureKind::parse, 0, {"нет строки заголовка"}},
        FailureCase{"more_fields_than_header", "a,b\nx,y\nx,y,z\n", FailureKind::parse, 3,
                    {"полей в строке: 3", "в строке заголовка: 2"}},
        FailureCase{"line_number_after_quoted_line_break", "a,b\n\"1\r\n2\",x\nx,y,z\n", FailureKind::parse, 4, {}},
        FailureCase{"unterminated_quote", "a,b\nx,y\n\"open,\nmore\n", FailureKind::parse, 3, {"не закрыто"}},
        FailureCase{"text_after_closing_quote", "a\n\"x\"y\n", FailureKind::parse, 2, {"закрывающей кавычки"}},
        FailureCase{"known_column_twice", "current_A,b,current_A\n", FailureKind::parse, 1, {"'current_A'", "дважды"}},
        FailureCase{"invalid_byte", "a,b\nx,y\nx,\xFF\n", FailureKind::encoding, 3, {"0xFF", "UTF-8"}},
        FailureCase{"invalid_byte_in_header", "a,\xFF\nx,y\n", FailureKind::encoding, 1, {"0xFF"}},
        FailureCase{"overlong_form", "a\n\xC0\xAF\n", FailureKind::encoding, 2, {}},
        FailureCase{"surrogate", "a\n\xED\xA0\x80\n", FailureKind::encoding, 2, {}},
        FailureCase{"cut_character_at_end", "a\nx\r\xD0", FailureKind::encoding, 3,
                    {"посреди символа", "(байт 0xD0 по смещению 4)"}},
        FailureCase{"cut_three_byte_character_at_end", "a\nx,\xE2\x82", FailureKind::encoding, 2,
                    {"посреди символа", "(байт 0xE2 по смещению 4)"}},
        FailureCase{"cut_four_byte_character_after_bom", "\xEF\xBB\xBF" "a\n\xF0\x9F\x98", FailureKind::encoding, 2,
                    {"посреди символа", "(байт 0xF0 по смещению 5)"}},
        FailureCase{"latin1_after_many_lines", std::string("a\n") + std::string(3 << 20, '\n') + "caf\xE9\n",
                    FailureKind::encoding, (3 << 20) + 2, {}},
        // Chunks are parsed at once on all cores; the failure reported is the first in the file.
        FailureCase{"first_of_two_failures_in_later_chunks",
                    "elapsed_hms,current_A\n" + rows(12000) + "x,1,2\n" + rows(20000) + "\"a\"b\n", FailureKind::parse,
                    12002, {"полей в строке: 3"}},
        FailureCase{"parse_failure_before_encoding_failure",
                    "elapsed_hms,current_A\n" + rows(7000) + "x,1,2\n" + rows(9000) + "\xFF\n", FailureKind::parse, 7002,
                    {}},
        FailureCase{"encoding_failure_before_parse_failure",
                    "elapsed_hms,current_A\n" + rows(7000) + "\xFF\n" + rows(9000) + "x,1,2\n", FailureKind::encoding,
                    7002, {}},
        FailureCase{"unterminated_quote_in_a_later_chunk", "elapsed_hms,current_A\n" + rows(16000) + "\"x\n" + rows(10),
                    FailureKind::parse, 16002, {"не закрыто"}},
        FailureCase{"more_columns_than_a_log_has", wide_header((1 << 14) + 1) + "x\n", FailureKind::parse, 1,
                    {"больше 16384 столбцов"}},
        // Another separator: the header is one field, and decimal commas split the rows.
        FailureCase{"tab_separated_with_decimal_commas", "elapsed_hms\tcurrent_A\n0:00:01\t1,5\n", FailureKind::parse, 2,
                    {"полей в строке: 2, а столбцов в строке заголовка: 1; "
                     "разделитель значений — запятая (или точка с запятой)"}},
        FailureCase{"semicolon_row_longer_than_its_header", "a;b\nx;y;z\n", FailureKind::parse, 2,
                    {"полей в строке: 3, а столбцов в строке заголовка: 2"}},
        FailureCase{"semicolon_text_after_closing_quote", "a;b\n\"x\",y\n", FailureKind::parse, 2,
                    {"закрывающей кавычки"}},
        // A semicolon header stays one when a quote in it is broken: the error is the quote's.
        FailureCase{"semicolon_header_with_text_after_closing_quote", "elapsed_hms;\"current_A\"x\n0:00:01;1\n",
                    FailureKind::parse, 1, {"закрывающей кавычки"}},
        FailureCase{"semicolon_header_broken_before_its_semicolon", "\"elapsed_hms\"x;current_A", FailureKind::parse,
                    1, {"закрывающей кавычки"}}};

INSTANTIATE_TEST_SUITE_P(Cases, Failure, testing::ValuesIn(failure_cases),
                         [](const testing::TestParamInfo<FailureCase>& row) { return std::string(row.param.name); });

// A read that hands its rows over refuses a log exactly as a whole read does.
TEST_P(Failure, AStreamedReadFailsAlike) {
    TempLog file(GetParam().bytes);
    const auto failure_of = [&](const std::function<void()>& read) -> LoadFailure {
        try {
            read();
        } catch (const LoadFailure& failure) {
            return failure;
        }
        ADD_FAILURE() << "no LoadFailure";
        return LoadFailure(FailureKind::internal, "");
    };
    const LoadFailure whole = failure_of([&] { read_log(file.path(), {}); });
    const LoadFailure streamed = failure_of([&] { stream_log_numbers(file.path(), [](const LogTable&, auto, auto) {}); });
    EXPECT_EQ(streamed.kind(), whole.kind());
    EXPECT_EQ(streamed.line(), whole.line());
    EXPECT_EQ(streamed.message(), whole.message());
}

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// Streamed, a log's numeric columns come in whole and in order, the others by
// name; the summary summed as they come is the whole table's, bit for bit.
// Logs of one chunk and of many, read on from the last chunk, in any dialect.
TEST(ReadLog, AStreamedReadHandsOverTheNumbersAndTheSummaryOfAWholeRead) {
    const std::string logs[] = {
        "elapsed_hms,current_A,temperature_C\n0:00:01,1.5,20\n0:00:02,,N/A\n0:00:03,-2\n",
        "timestamp_ms,note,elapsed_hms,current_A,\"x,y\"\r\n1000,\"a,\"\"b\"\"\",0:00:01,3,z\r\n2000,c,0:00:02,4\r\n",
        "elapsed_hms,current_A\n",
        log_in_dialect(';', ',', 17000),
        log_in_dialect(',', '.', 23456),
        // Chunks many times as many as a stream lets the workers parse ahead of the rows handed over.
        log_in_dialect(',', '.', 700'001),
    };
    for (const std::string& bytes : logs) {
        TempLog file(bytes);
        const LogTable whole = read_log(file.path(), {});
        StatisticsAccumulator sums;
        const LogTable streamed = test_support::gathered([&](const RowsSink& sink) {
            return stream_log_numbers(file.path(), [&](const LogTable& rows, std::size_t first, std::size_t log_row) {
                if (log_row == 0) sums = StatisticsAccumulator();
                sums.add_rows(rows, first, rows.row_count());
                sink(rows, first, log_row);
            });
        });
        ASSERT_EQ(streamed.column_names(), whole.column_names());
        ASSERT_EQ(streamed.row_count(), whole.row_count());
        for (std::size_t c = 0; c < whole.column_names().size(); ++c) {
            const std::string& name = whole.column_names()[c];
            EXPECT_TRUE(streamed.has_column(name)) << name;
            if (!LogTable::is_numeric_name(name)) {
                EXPECT_EQ(streamed.text(name), nullptr) << name;
                continue;
            }
            const std::span<const double> got = streamed.numeric(name), want = whole.numeric(name);
            for (std::size_t row = 0; row < want.size(); ++row)
                ASSERT_TRUE(same_bits(got[row], want[row])) << name << " row " << row;
        }
        if (whole.row_count() == 0) continue;
        EXPECT_EQ(sums.result().statistics, compute_statistics(whole));
    }
}

// The separator hint belongs to a one-field header only: a wider one names just the counts.
TEST(ReadLog, TooManyFieldsNamesTheSeparatorsOnlyUnderAOneFieldHeader) {
    try {
        read_bytes("a,b\nx,y,z\n");
        FAIL() << "no LoadFailure";
    } catch (const LoadFailure& failure) {
        EXPECT_TRUE(failure.message().ends_with("полей в строке: 3, а столбцов в строке заголовка: 2")) << failure.message();
    }
}

// One log written with commas and with semicolons and decimal commas reads the same, in every chunk.
TEST(ReadLog, SemicolonLogReadsAsTheSameLogWithCommas) {
    const std::string commas = log_in_dialect(',', '.', 17000);
    const std::string semicolons = log_in_dialect(';', ',', 17000);
    ASSERT_NE(commas, semicolons);
    TempLog comma_file(commas);
    TempLog semicolon_file(semicolons);
    const LogTable from_commas = read_log(comma_file.path(), {});
    const LogTable from_semicolons = read_log(semicolon_file.path(), {});
    ASSERT_EQ(from_commas.row_count(), 17000u);
    EXPECT_EQ(render(from_semicolons), render(from_commas));
    EXPECT_EQ(render(read_bytes(semicolons)), render(from_commas));
    EXPECT_EQ(count_data_lines(semicolon_file.path()), count_data_lines(comma_file.path()));
}

// Short rows under a wide header cost nothing per missing cell: such a log loads.
TEST(ReadLog, ShortRowsUnderAWideHeaderLoad) {
    const LogTable table = read_bytes("elapsed_hms,current_A" + wide_header((1 << 14) - 1).substr(2) + repeat("x\n", 20000));
    ASSERT_EQ(table.row_count(), 20000u);
    EXPECT_EQ(table.column_names().size(), std::size_t{1} << 14);
    EXPECT_EQ((*table.text("elapsed_hms"))[19999], "x");
    EXPECT_TRUE(std::isnan(table.current_A()[19999]));
    EXPECT_FALSE(table.text_cell(5000, 7));
}

// The file is counted, then parsed: one that changes between the two is read
// as it is by then, never beyond its end, and progress stays within 0..100.
TEST(ReadLog, FileChangingDuringTheReadIsReadAsItIsThen) {
    const std::string rows = repeat("0:00:00,1.5\n", 200000);  // 2.4 MB: more than one read buffer
    for (const bool shrink : {true, false}) {
        TempLog file("elapsed_hms,current_A\n" + rows);
        std::vector<double> reports;
        const LogTable table = read_log(file.path(), [&](double percent) {
            if (reports.empty()) {
                if (shrink) {
                    std::filesystem::resize_file(file.path(), 1'500'005);  // mid-row
                } else {
                    std::ofstream(file.path(), std::ios::app) << rows;
                }
            }
            reports.push_back(percent);
        });
        if (shrink) {
            EXPECT_LT(table.row_count(), 200000u);
            EXPECT_GT(table.row_count(), 80000u);  // the first buffer was read before the change
        } else {
            EXPECT_GE(table.row_count(), 200000u);
        }
        for (const double percent : reports) EXPECT_TRUE(percent >= 0.0 && percent <= 100.0) << percent;
        for (const double current : table.current_A()) ASSERT_TRUE(current == 1.5 || std::isnan(current));
    }
}

// Logs of 8 MiB and more are counted in two halves. Whose first half is
// blank lines (no header, no row before the middle) read as the same rows
// without those blank lines do: they once aborted, or loaded cells never
// written, or failed on a row numbered from the middle.
TEST(ReadLog, ALargeLogWhoseFirstHalfIsBlankLinesReadsAsOnePass) {
    struct Case {
        const char* name;
        std::string blank;
        std::string rows;
    };
    std::string numbered;
    std::string labelled;
    for (int i = 0; i < 200'000; ++i) {
        numbered += "0:00:" + std::to_string(i % 60) + "," + std::to_string(i % 7) + ".5,2" + std::to_string(i % 10) + "\n";
        labelled += "N/A,1.5,20\n";
    }
    std::string crlf_rows;
    for (int i = 0; i < 3'000; ++i) crlf_rows += "0:00:01," + std::to_string(i) + ",20\r\n";
    const Case cases[] = {
        {"blank lines, then rows", std::string(6'000'000, '\n'), numbered},
        {"blank lines, then rows labelled N/A", std::string(6'000'000, '\n'), labelled},
        {"CRLF blank lines, then CRLF rows", repeat("\r\n", 4'300'000), crlf_rows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string header = c.rows.find('\r') == std::string::npos ? "elapsed_hms,current_A,temperature_C\n"
                                                                            : "elapsed_hms,current_A,temperature_C\r\n";
        const std::string expected = render(read_bytes(header + c.rows));
        EXPECT_EQ(render(read_bytes(c.blank + header + c.rows)), expected);
    }
}

// A device or a FIFO never ends (or never starts): the reader refuses anything
// but a regular file, and opening a FIFO without a writer does not block.
TEST(ReadLog, UnopenablePathsNameThePath) {
    const test_support::TempFolder temp;
    const std::filesystem::path absent = temp / "no_such_file.csv";
    const std::filesystem::path& folder = temp.path();
    const std::filesystem::path fifo = temp / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::filesystem::path& path : {absent, folder, fifo, std::filesystem::path("/dev/zero"),
                                              std::filesystem::path("/dev/null")}) {
        try {
            read_log(path, {});
            FAIL() << "no LoadFailure for " << path;
        } catch (const LoadFailure& failure) {
            EXPECT_EQ(failure.kind(), FailureKind::open) << failure.what();
            EXPECT_EQ(failure.path(), path.string());
            EXPECT_NE(failure.message().find(quoted_path(path.string())), std::string::npos) << failure.message();
        }
    }
    EXPECT_THROW(count_data_lines(absent), LoadFailure);
    EXPECT_THROW(count_data_lines("/dev/zero"), LoadFailure);
}

}  // namespace
}  // namespace logview
