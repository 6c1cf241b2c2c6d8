/*
 * Runs the report tool in-process and checks its exit code, output and error text. Every test goes
 * through run_with, which calls run with string streams in place of the console. Where the summary
 * is expected, it is built by calling the library's own reading, computing and formatting
 * functions, so the tool is held to them and not to a second copy of the wording. Refusals and
 * JSON figures are spelled out as literal text instead.
 */
#include "report.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "log/log_reader.h"
#include "log/log_statistics.h"
#include "dialect_logs.h"
#include "temp_log.h"

namespace logview::report {
namespace {

// The two streams are kept apart so that a test can demand that one of them stays empty.
struct ToolRun {
    int code;
    std::string out;
    std::string err;
};

// The arguments are views, so their strings must outlive the call. A temporary string written
// inside the call's braces does, since it lives until the full expression ends.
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
    // The tool ends the joined lines with one more line end.
    EXPECT_EQ(result.out, join_lines(format_statistics(compute_statistics(read_log(sample, {})))) + "\n");
    EXPECT_EQ(result.err, "");
}

// A log written with semicolons and decimal commas reports exactly what the same log with commas does.
TEST(TavrelReport, SemicolonLogReportsAsTheSameLogWithCommas) {
    const TempLog commas(log_in_dialect(',', '.', 6000));
    const TempLog semicolons(log_in_dialect(';', ',', 6000));
    // The empty list is the whole report, asked for by giving no mode.
    for (const std::vector<std::string_view>& mode :
         {std::vector<std::string_view>{"--summary"}, std::vector<std::string_view>{}, std::vector<std::string_view>{"--json"}}) {
        std::vector<std::string_view> with_commas = mode, with_semicolons = mode;
        // native() refers to the string held by the path itself. string() would return a temporary
        // that is gone after this statement, while the view is used further down.
        with_commas.push_back(commas.path().native());
        with_semicolons.push_back(semicolons.path().native());
        const ToolRun want = run_with(with_commas);
        const ToolRun got = run_with(with_semicolons);
        // Without this, two runs failing alike would pass as equal reports.
        ASSERT_EQ(want.code, exit_ok) << want.err;
        EXPECT_EQ(got.code, want.code);
        EXPECT_EQ(got.out, want.out);
        EXPECT_EQ(got.err, want.err);
    }
    // Equal outputs could both lack the figures, so one line of the summary is looked for by its
    // label.
    EXPECT_NE(run_with({"--summary", semicolons.path().native()}).out.find("Получено: "), std::string::npos);
}

// The output is compared whole, the error text only by its start, because a load failure goes on
// to name the temporary file. An empty err_start matches any error text.
struct OutcomeCase {
    const char* name;
    std::string log;
    int code;
    std::string out;
    std::string err_start;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failure
// messages.
void PrintTo(const OutcomeCase& row, std::ostream* out) { *out << row.name; }

class Outcome : public testing::TestWithParam<OutcomeCase> {};

// The texts of the window's boxes, each with its exit code.
TEST_P(Outcome, BoxTextAndExitCode) {
    const TempLog file(GetParam().log);
    const ToolRun result = run_with({"--summary", file.path().string()});
    EXPECT_EQ(result.code, GetParam().code);
    EXPECT_EQ(result.out, GetParam().out);
    // Searching backwards from position 0 can match only at position 0, so this tests how the text
    // starts without scanning the rest.
    EXPECT_EQ(result.err.rfind(GetParam().err_start, 0), 0u) << result.err;
}

// The first two logs can be read but not analysed, and their message goes to the output; the third
// has three fields under two columns, and its message goes to the error stream. The names become
// parts of test names, so they must be unique and hold only letters, digits and underscores.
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
    // Only the beginning is compared, as the other sections follow the summary.
    EXPECT_EQ(result.out.rfind(join_lines(format_statistics(compute_statistics(read_log(sample, {})))), 0), 0u);
    for (const char* section : {"🔀 Фазы", "🔁 Циклы: 1", "🔍 Качество записи:"})
        EXPECT_NE(result.out.find(section), std::string::npos) << section;
}

TEST(TavrelReport, JsonWithTheFiguresOfARowSpan) {
    const TempLog file("elapsed_hms,current_A\n0:00:00,1\n0:00:01,2\n0:00:02,-3\n0:00:03,4\n");
    const ToolRun whole = run_with({"--json", file.path().string()});
    EXPECT_EQ(whole.code, exit_ok);
    EXPECT_EQ(whole.out.find("\"range\""), std::string::npos);
    const ToolRun span = run_with({"--json", "--rows", "1:2", file.path().string()});
    EXPECT_EQ(span.code, exit_ok);
    // Rows count from 0 and both ends belong to the span, so 1:2 takes the currents 2 and -3, each
    // over one second: 2 / 3600 in and 3 / 3600 out.
    EXPECT_NE(span.out.find("\"range\":{\"total_in\":0.0005555555555555556,\"total_out\":0.0008333333333333334,"),
              std::string::npos)
        << span.out;
    // The two braces close the span's figures and the whole object, so the duration must come
    // last.
    EXPECT_NE(span.out.find("\"duration_s\":2}}"), std::string::npos) << span.out;
    EXPECT_EQ(span.out.back(), '\n');
}

TEST(TavrelReport, RowSpanOutsideTheLogIsRefusedInRussian) {
    const TempLog file("elapsed_hms,current_A\n0:00:00,1\n0:00:01,2\n");
    // The log has rows 0 and 1: 0:2 ends one past the last, and 2:1 starts after its own end.
    for (const char* rows : {"0:2", "2:1"}) {
        const ToolRun result = run_with({"--json", "--rows", rows, file.path().string()});
        EXPECT_EQ(result.code, exit_load_failure);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.rfind(std::string("Строки ") + rows, 0), 0u) << result.err;
    }
}

TEST(TavrelReport, ArgumentsThatMakeNoSenseGiveTheUsage) {
    // The test creates none of these files, so the refusal has to come from the arguments alone.
    // The first element spells out its type because the list's element type cannot be deduced from
    // bare braces.
    for (const std::vector<std::string_view>& arguments :
         {std::vector<std::string_view>{}, {"--summary"}, {"--unknown", "file.csv"},
          {"--summary", "a.csv", "b.csv"}, {"--summary", "--summary", "a.csv"}, {"--rows", "1:2", "a.csv"},
          {"--summary", "--rows", "1:2", "a.csv"}, {"--json", "--rows", "1-2", "a.csv"}, {"--json", "--rows"}}) {
        const ToolRun result = run_with(arguments);
        EXPECT_EQ(result.code, exit_usage);
        EXPECT_EQ(result.err.rfind("usage: tavrel-report", 0), 0u) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

}  // namespace
}  // namespace logview::report
