/*
 * Checks what run writes to stdout and stderr and which exit code it returns, chiefly for one log
 * at a time. The tests write a small log to a temporary file or take an example, hand the
 * arguments to run_with, and compare the result with the library's own figures, with another run,
 * or with fixed text. Where a message goes on with a path or the parser's wording, only its start
 * or a part of it is compared. Two parameterised suites tabulate outcomes and exit codes. The test
 * for lost output calls run itself, because it needs a stream that fails.
 */
#include "report.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <streambuf>
#include <tuple>
#include <vector>

#include "log/read/log_reader.h"
#include "log/stats/log_statistics.h"
#include "log/text/summary_text.h"
#include "dialect_logs.h"
#include "support/temp_folder.h"

namespace logview::report {
namespace {

using test_support::TempLog;

// Kept in the unnamed namespace, so that it does not clash with the struct of the same name in
// batch_test.cpp if both are linked into one program.
struct ToolRun {
    int code;
    std::string out;
    std::string err;
};

// Only views are passed, so the strings behind them must live until run returns. A temporary made
// in the call, such as path().string(), lasts to the end of that full expression, which is long
// enough.
ToolRun run_with(std::vector<std::string_view> arguments) {
    std::ostringstream out;
    std::ostringstream err;
    const int code = run(arguments, out, err);
    return {code, out.str(), err.str()};
}

TEST(TavrelReport, SummaryIsThePanelsFifteenLines) {
    const std::string sample = std::string(TAVREL_EXAMPLES) + "/charge_discharge_cycle.csv";
    const ToolRun result = run_with({"--summary", sample});
    EXPECT_EQ(result.code, exit_ok);
    // The expected text is built from the same library calls on the same log; the tool adds just
    // the last line end.
    EXPECT_EQ(result.out, join_lines(format_statistics(compute_statistics(read_log(sample, {})))) + "\n");
    EXPECT_EQ(result.err, "");
}

// --skip-bad-rows: stdout is what the log without its bad rows gives (the
// summary streamed across chunks, the rows before and after them), stderr
// names each, the JSON lists them; without the option the first one fails.
TEST(TavrelReport, SkipBadRowsReportsTheLogWithoutThem) {
    const std::string clean = log_in_dialect(',', '.', 12000);
    std::string bad = clean;
    const std::size_t line_4000 = [&] {
        std::size_t at = 0;
        for (int line = 1; line < 4000; ++line) at = bad.find("\r\n", at) + 2;
        return at;
    }();
    // Five fields as the header wants, but with a 5 after the closing quote of the second. The row
    // gives one message, about the quote.
    bad.insert(line_4000, "9:99:99,\"1\"5,x,20,1\r\n");
    // Six fields under five columns: a second kind of bad row, placed at the very end so that no
    // good row follows it.
    bad += "9:99:99,1,x,20,1,extra\r\n";
    // Quoted notes hold line breaks: the last line's number is the count of line ends.
    std::size_t last_line = 0;
    // Each step moves past the line end just found. As the text ends in one and the last row holds
    // no other, the count is the number of that row's line: "a\r\nb\r\n" gives 2.
    for (std::size_t at = 0; (at = bad.find("\r\n", at)) != std::string::npos; at += 2) ++last_line;
    const std::string last = std::to_string(last_line);
    const TempLog with_bad(bad), without(clean);
    for (const char* mode : {"--summary", "--json"}) {
        SCOPED_TRACE(mode);
        const ToolRun want = run_with({mode, without.path().native()});
        const ToolRun got = run_with({mode, "--skip-bad-rows", with_bad.path().native()});
        ASSERT_EQ(got.code, exit_ok) << got.err;
        EXPECT_EQ(got.err,
                  "пропущена строка 4000: текст после закрывающей кавычки поля (кавычку внутри поля в кавычках "
                  "нужно удвоить)\n"
                  "пропущена строка " + last + ": полей в строке: 6, а столбцов в строке заголовка: 5\n");
        if (std::string_view(mode) == "--summary") {
            EXPECT_EQ(got.out, want.out);
        } else {
            const std::string skipped =
                ",\"skipped_rows\":[{\"line\":4000,\"reason\":\"текст после закрывающей кавычки поля (кавычку "
                "внутри поля в кавычках нужно удвоить)\"},{\"line\":" + last + ",\"reason\":\"полей в строке: 6, а "
                "столбцов в строке заголовка: 5\"}]}\n";
            // The clean log's JSON ends in "}" and a line end. Those two characters are cut, the
            // list of skipped rows is added as the last member, and the object is closed again.
            EXPECT_EQ(got.out, want.out.substr(0, want.out.size() - 2) + skipped);
        }
        EXPECT_EQ(run_with({mode, with_bad.path().native()}).code, exit_load_failure);
    }
}

// A log written with semicolons and decimal commas reports exactly what the same log with commas does.
TEST(TavrelReport, SemicolonLogReportsAsTheSameLogWithCommas) {
    const TempLog commas(log_in_dialect(',', '.', 6000));
    const TempLog semicolons(log_in_dialect(';', ',', 6000));
    for (const std::vector<std::string_view>& mode :
         {std::vector<std::string_view>{"--summary"}, std::vector<std::string_view>{}, std::vector<std::string_view>{"--json"}}) {
        std::vector<std::string_view> with_commas = mode, with_semicolons = mode;
        // These views are used after the statement ends, so they need path() to refer to the path
        // kept in the TempLog, not to a copy. Both logs outlive the loop.
        with_commas.push_back(commas.path().native());
        with_semicolons.push_back(semicolons.path().native());
        const ToolRun want = run_with(with_commas);
        const ToolRun got = run_with(with_semicolons);
        ASSERT_EQ(want.code, exit_ok) << want.err;
        EXPECT_EQ(got.code, want.code);
        EXPECT_EQ(got.out, want.out);
        EXPECT_EQ(got.err, want.err);
    }
    // Equal outputs alone could also be equally hollow; this makes sure the semicolon log really
    // gives figures.
    EXPECT_NE(run_with({"--summary", semicolons.path().native()}).out.find("Получено: "), std::string::npos);
}

// Half an hour at +5 A, the logger paused for two hours, half an hour at -5 A:
// the report's phases count no pause as current, and say what was set aside.
TEST(TavrelReport, APauseOfTheLoggerIsSetAsideInTheTextAndTheJson) {
    std::string log = "timestamp_ms,elapsed_hms,current_A\n";
    for (int i = 0; i < 3600; ++i) {
        // Rows from 1800 on are moved by 7200 s. Row 1799 is at 0:29:59 and row 1800 at 9000 s, or
        // 2:30:00, so the gap between them is 7201 s, shown as 2:00:01.
        const int second = i < 1800 ? i : i + 7200;
        // Hours, then the tens and units of minutes and seconds: 10799 s gives 2, 5 and 9, 5 and
        // 9, which is 2:59:59.
        const std::string label = std::to_string(second / 3600) + ":" + std::to_string(second / 60 % 60 / 10) +
                                  std::to_string(second / 60 % 10) + ":" + std::to_string(second % 60 / 10) +
                                  std::to_string(second % 10);
        log += std::to_string(1'700'000'000'000LL + 1000LL * second) + "," + label + "," + (i < 1800 ? "5" : "-5") + "\n";
    }
    const TempLog paused(log);
    const ToolRun text = run_with({paused.path().native()});
    ASSERT_EQ(text.code, exit_ok) << text.err;
    // The gap counts at the current of the row that ends it: 5 A × 7201 s / 3600 = 10.001 A·h
    // given out. Phase 2 keeps 5 × 1799 / 3600 = 2.499, and the two make the total of 12.500. With
    // the gap's charge in the phase, the efficiency would come out near 500 % instead of 100.
    for (const std::string_view line :
         {"  • Отдано: 12.500 А·ч\n",
          "  2. разряд, строки 1800–3599 (2:30:00 – 2:59:59), 0:29:59, в разрывах 2:00:01: получено 0.000 А·ч, "
          "отдано 2.499 А·ч, средний ток -5.00 А, пик -5.00 А, темп. —\n",
          "  1. заряд: фаза 1; разряд: фаза 2; КПД: 100.0 %\n",
          "  • Разрывов (интервал > 10 × медианы): 1, всего 2:00:01\n",
          "  • Заряд в разрывах (вне фаз): получено 0.000 А·ч, отдано 10.001 А·ч\n"})
        EXPECT_NE(text.out.find(line), std::string::npos) << line << "\nin:\n" << text.out;
    // The JSON gives the same figures unrounded and the durations in plain seconds: 1799 for
    // 0:29:59.
    const ToolRun json = run_with({"--json", paused.path().native()});
    ASSERT_EQ(json.code, exit_ok) << json.err;
    for (const std::string_view member :
         {R"("total_out":12.5,)", R"("state":"discharge","first_row":1800,"last_row":3599,"start":"2:30:00",)"
                                  R"("end":"2:59:59","duration_s":1799,"gap_s":7201,)",
          R"("efficiency_pct":100,)", R"("gap_seconds":7201,"gap_ah_in":0,"gap_ah_out":10.001388888888888,)"})
        EXPECT_NE(json.out.find(member), std::string::npos) << member << "\nin:\n" << json.out;
}

// One outcome of loading a log. The text for stdout is compared whole, that for stderr by its
// start.
struct OutcomeCase {
    const char* name;
    std::string log;
    int code;
    std::string out;
    std::string err_start;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OutcomeCase. A failing case is then shown by its name instead of a dump of its bytes.
void PrintTo(const OutcomeCase& row, std::ostream* out) { *out << row.name; }

class Outcome : public testing::TestWithParam<OutcomeCase> {};

// The texts of the window's boxes, each with its exit code.
TEST_P(Outcome, BoxTextAndExitCode) {
    const TempLog file(GetParam().log);
    const ToolRun result = run_with({"--summary", file.path().string()});
    EXPECT_EQ(result.code, GetParam().code);
    EXPECT_EQ(result.out, GetParam().out);
    EXPECT_EQ(result.err.rfind(GetParam().err_start, 0), 0u) << result.err;
}

// A log that loads but cannot be analysed has its reason on stdout; one that fails to load leaves
// stdout empty and explains itself on stderr. The names become parts of the test names, so they
// must differ from each other and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Outcome,
    testing::Values(
        OutcomeCase{.name = "missing_columns", .log = "x,current_A\n1,2\n", .code = exit_not_analysable,
                    .out = "Не хватает столбцов: ['elapsed_hms']\n", .err_start = ""},
        OutcomeCase{.name = "empty_log", .log = "elapsed_hms,current_A\n", .code = exit_not_analysable,
                    .out = "Файл пуст.\n", .err_start = ""},
        OutcomeCase{.name = "load_failure", .log = "elapsed_hms,current_A\n0:00:01,1,2\n", .code = exit_load_failure,
                    .out = "", .err_start = "Не удалось загрузить файл:\nParseError: '"}),
    [](const testing::TestParamInfo<OutcomeCase>& row) { return std::string(row.param.name); });

TEST(TavrelReport, WithoutAModeTheWholeReportInRussian) {
    const std::string sample = std::string(TAVREL_EXAMPLES) + "/charge_discharge_cycle.csv";
    const ToolRun result = run_with({sample});
    EXPECT_EQ(result.code, exit_ok);
    // The whole report opens with the very lines of the summary; the sections checked below are
    // found in the same output.
    EXPECT_EQ(result.out.rfind(join_lines(format_statistics(compute_statistics(read_log(sample, {})))), 0), 0u);
    for (const char* section : {"🔀 Фазы", "🔁 Циклы: 1", "🔍 Качество записи:"})
        EXPECT_NE(result.out.find(section), std::string::npos) << section;
}

TEST(TavrelReport, JsonWithTheFiguresOfARowSpan) {
    const TempLog file("elapsed_hms,current_A\n0:00:00,1\n0:00:01,2\n0:00:02,-3\n0:00:03,4\n");
    const ToolRun whole = run_with({"--json", file.path().string()});
    EXPECT_EQ(whole.code, exit_ok);
    // Without --rows the member is left out, not written as null.
    EXPECT_EQ(whole.out.find("\"range\""), std::string::npos);
    const ToolRun span = run_with({"--json", "--rows", "1:2", file.path().string()});
    EXPECT_EQ(span.code, exit_ok);
    // Rows count from 0, so 1:2 takes the currents 2 and -3, both ends included. Each counts for
    // the second before it: 2 / 3600 = 0.000556 A·h in and 3 / 3600 = 0.000833 out, over 2 s.
    EXPECT_NE(span.out.find("\"range\":{\"total_in\":0.0005555555555555556,\"total_out\":0.0008333333333333334,"),
              std::string::npos)
        << span.out;
    // The two braces close the span and the whole object, so the span is the last member.
    EXPECT_NE(span.out.find("\"duration_s\":2}}"), std::string::npos) << span.out;
    EXPECT_EQ(span.out.back(), '\n');
}

// A nominal capacity rates the cycles in the text and the JSON; without one their rates are null.
TEST(TavrelReport, CapacityRatesTheCycles) {
    const std::string sample = std::string(TAVREL_EXAMPLES) + "/charge_discharge_cycle.csv";
    const ToolRun plain = run_with({"--json", sample});
    const ToolRun rated = run_with({"--json", "--capacity", "2.5", sample});
    ASSERT_EQ(rated.code, exit_ok) << rated.err;
    EXPECT_NE(plain.out.find(R"("complete":)"), std::string::npos) << plain.out;
    EXPECT_NE(plain.out.find(R"("efc":null,"c_rate_charge":null,"c_rate_discharge":null})"), std::string::npos);
    // With a capacity no cycle may be left unrated, so the null must not occur anywhere in the
    // output.
    EXPECT_EQ(rated.out.find(R"("efc":null)"), std::string::npos) << rated.out;
    const ToolRun text = run_with({"--capacity", "2.5", sample});
    EXPECT_NE(text.out.find("     эквивалентных полных циклов "), std::string::npos) << text.out;
    EXPECT_EQ(run_with({sample}).out.find("эквивалентных полных циклов"), std::string::npos);
}

// The log has rows 0 and 1. The span 0:2 runs past the end, and 2:1 starts beyond it and runs
// backwards. Both are well formed, so they are refused with the code of a load failure, not with
// the usage.
TEST(TavrelReport, RowSpanOutsideTheLogIsRefusedInRussian) {
    const TempLog file("elapsed_hms,current_A\n0:00:00,1\n0:00:01,2\n");
    for (const char* rows : {"0:2", "2:1"}) {
        const ToolRun result = run_with({"--json", "--rows", rows, file.path().string()});
        EXPECT_EQ(result.code, exit_load_failure);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.rfind(std::string("Строки ") + rows, 0), 0u) << result.err;
    }
}

// No file, an unknown option, a mode or value given twice, --rows without --json or without a
// colon, --capacity with --summary, and options whose value is absent. A capacity must be above
// zero and written with a decimal point: "2,5" is refused, while "2.5" is accepted in the test
// above.
TEST(TavrelReport, ArgumentsThatMakeNoSenseGiveTheUsage) {
    for (const std::vector<std::string_view>& arguments :
         {std::vector<std::string_view>{}, {"--summary"}, {"--unknown", "file.csv"},
          {"--summary", "--summary", "a.csv"}, {"--rows", "1:2", "a.csv"},
          {"--summary", "--rows", "1:2", "a.csv"}, {"--json", "--rows", "1-2", "a.csv"}, {"--json", "--rows"},
          {"--capacity", "0", "a.csv"}, {"--capacity", "2,5", "a.csv"}, {"--json", "--capacity"},
          {"--summary", "--capacity", "2", "a.csv"}, {"--capacity", "2", "--capacity", "2", "a.csv"}}) {
        const ToolRun result = run_with(arguments);
        EXPECT_EQ(result.code, exit_usage);
        EXPECT_EQ(result.err.rfind("Использование: tavrel-report", 0), 0u) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

// One command line with its exit code and the start of each stream. An empty start means that the
// stream must stay empty.
struct ExitCase {
    const char* name;
    std::vector<std::string> arguments;  // "LOG" stands for a small good log, "ABSENT" for a missing file
    int code;
    std::string out_start;
    std::string err_start;
};

void PrintTo(const ExitCase& row, std::ostream* out) { *out << row.name; }

class ExitCode : public testing::TestWithParam<ExitCase> {};

// Every exit code the usage lists, each with where its text goes.
TEST_P(ExitCode, CodeAndStreams) {
    const TempLog log("elapsed_hms,current_A\n0:00:00,1\n0:00:01,2\n");
    // The name of a file that exists with more added to it, so the folder is there and only the
    // file is missing.
    const std::string absent = log.path().string() + ".absent";
    std::vector<std::string> texts;
    for (const std::string& argument : GetParam().arguments)
        texts.push_back(argument == "LOG" ? log.path().string() : argument == "ABSENT" ? absent : argument);
    // Made only once texts is complete: a later push_back could move the strings and leave the
    // views dangling.
    const std::vector<std::string_view> arguments(texts.begin(), texts.end());
    const ToolRun result = run_with(arguments);
    EXPECT_EQ(result.code, GetParam().code);
    EXPECT_EQ(result.out.rfind(GetParam().out_start, 0), 0u) << result.out;
    EXPECT_EQ(result.err.rfind(GetParam().err_start, 0), 0u) << result.err;
    // Every text starts with the empty string, so the checks above would pass on any output; here
    // an empty start is held to mean no output.
    if (GetParam().out_start.empty()) {
        EXPECT_EQ(result.out, "");
    }
    if (GetParam().err_start.empty()) {
        EXPECT_EQ(result.err, "");
    }
}

// --help wins even among other arguments and goes to stdout, while the usage for a mistake goes to
// stderr. After "--" an option's name is a file name, so the tool tries to open '--summary'; the
// case needs no such file in the working directory. Two files switch to output under headings.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExitCode,
    testing::Values(
        ExitCase{"summary", {"--summary", "LOG"}, exit_ok, "📊 ", ""},
        ExitCase{"help_to_stdout", {"--help"}, exit_ok, "Использование: tavrel-report", ""},
        ExitCase{"help_among_other_arguments", {"--summary", "--help", "a.csv"}, exit_ok, "Использование: ", ""},
        ExitCase{"file_after_double_dash", {"--summary", "--", "LOG"}, exit_ok, "📊 ", ""},
        ExitCase{"option_name_after_double_dash_is_a_file", {"--", "--summary"}, exit_load_failure, "",
                 "Не удалось загрузить файл:\nOpenError: не удаётся открыть '--summary': нет такого файла или папки"},
        ExitCase{"two_files_after_double_dash", {"--", "LOG", "LOG"}, exit_ok, "📄 ", ""},
        ExitCase{"missing_file_in_russian", {"--json", "ABSENT"}, exit_load_failure, "",
                 "Не удалось загрузить файл:\nOpenError: не удаётся открыть '"},
        ExitCase{"rows_outside_the_log", {"--json", "--rows", "0:2", "LOG"}, exit_load_failure, "",
                 "Строки 0:2 вне журнала '"},
        ExitCase{"unknown_option", {"--csv", "LOG"}, exit_usage, "", "Использование: "}),
    [](const testing::TestParamInfo<ExitCase>& row) { return std::string(row.param.name); });

// Russian has three forms for a counted noun, and 1, 2 and 5 rows call for one each. The last row
// number is one less than the count, as rows start at 0. std::tuple turns the literals into const
// char*, so that logs of different lengths share one type in the list.
TEST(TavrelReport, RowsOutsideTheLogCountThemInRussian) {
    for (const auto& [log, rows, count] :
         {std::tuple{"elapsed_hms,current_A\n0:00:00,1\n", "0:1", "в нём 1 строка с номерами от 0 до 0"},
          std::tuple{"elapsed_hms,current_A\n0:00:00,1\n0:00:01,2\n", "0:2", "в нём 2 строки с номерами от 0 до 1"},
          std::tuple{"elapsed_hms,current_A\n0:00:00,1\n0:00:01,2\n0:00:02,2\n0:00:03,2\n0:00:04,2\n", "0:9",
                     "в нём 5 строк с номерами от 0 до 4"}}) {
        const TempLog file(log);
        const ToolRun result = run_with({"--json", "--rows", rows, file.path().string()});
        EXPECT_EQ(result.code, exit_load_failure);
        EXPECT_NE(result.err.find(count), std::string::npos) << result.err;
    }
}

// A stream whose writes fail after `room` bytes, as stdout on a full disk.
class FullDisk : public std::streambuf {
public:
    // Sets no buffer, so each character written goes through overflow and is counted there.
    explicit FullDisk(std::size_t room) : room_(room) {}

protected:
    // Returning eof makes the stream over this buffer go bad, and that is how run can learn of the
    // loss. While there is room, the character is counted and dropped, and returning it reports
    // success.
    int_type overflow(int_type c) override {
        if (room_ == 0 || traits_type::eq_int_type(c, traits_type::eof())) return traits_type::eof();
        --room_;
        return c;
    }

private:
    std::size_t room_;
};

// Output that did not reach its file is a failure, never success, in every mode and for the help.
TEST(TavrelReport, LostOutputIsAFailure) {
    const TempLog log("elapsed_hms,current_A\n0:00:00,1\n0:00:01,2\n");
    const std::string path = log.path().string();
    for (const std::vector<std::string_view>& arguments :
         {std::vector<std::string_view>{"--summary", path}, {path}, {"--json", path}, {"--help"}}) {
        // With no room the first byte fails; with 40 the output breaks off midway, after some
        // writes have succeeded.
        for (const std::size_t room : {std::size_t{0}, std::size_t{40}}) {
            FullDisk full(room);
            std::ostream out(&full);
            std::ostringstream err;
            // The message still arrives, because stderr here is a stream of its own that does not
            // fail.
            EXPECT_EQ(run(arguments, out, err), exit_output_failure) << arguments[0] << ", room " << room;
            EXPECT_EQ(err.str().rfind("tavrel-report: не удалось записать результат", 0), 0u) << err.str();
        }
    }
}

}  // namespace
}  // namespace logview::report
