/*
 * Checks how logs whose columns go by other names are read into the program's own table.
 * find_column_plan looks at the text and either returns a plan or says the log is native, has no
 * plan, or is refused with a reason. read_log_by_plan then applies the plan to the rows; it can
 * still throw LoadFailure, or correct the plan when later rows contradict the first ones. For that
 * reason the descriptions and JSON are made from the plan the read returns, not from the one the
 * search found.
 */
#include "log/plan/column_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "log/read/load_checks.h"
#include "log/read/log_reader.h"
#include "log/read/row_lines.h"
#include "plan/plan_hooks.h"
#include "support/temp_folder.h"

namespace logview {
namespace {

using Outcome = PlanSearch::Outcome;

// One layout rule: a small log in it, the plan it must give (in the words
// the report prints) and what its rows read as.
struct PlanCase {
    const char* rule;
    std::string text;
    // In the order describe_plan gives them: header, time, current, temperature, voltage. A line
    // counting the rows left out follows when there are some, as in the three-level case.
    std::vector<std::string> plan;
    // In amperes after the unit and the sign are applied, so 1,5 in a column of mA is 0.0015 here.
    std::vector<double> current_A;
    // A time column that counts from a start gives milliseconds on that count; dates and epoch
    // seconds give milliseconds since 1970-01-01.
    std::vector<double> timestamp_ms;
    std::vector<std::string> elapsed = {};  // not checked when empty
    std::size_t rows_left_out = 0;
};

const std::string layout = "заголовок: строка 1, разделитель — запятая, UTF-8";
const std::string no_temperature = "температура: нет";
const std::string no_voltage = "напряжение: нет";
// The unit A is part of this text, so cases in mA or uA, or signed by a state column, spell out
// their own line.
const std::string charge_plus = " — A, плюс — заряд";

// Some of the numbers, worked out. "1d 00:00:01.5" is 86 400 000 + 1 500 = 86 401 500 ms, and its
// label rounds to 24:00:02. In the three-level log, "1,10", ",1,CC_Chg" and ",2,Rest" belong to
// the upper header levels: 3 rows left out, 3 records kept. Test_Time without a unit runs from 0
// to 1 while the dates beside it span 60 s, so it is in minutes and 0.5 becomes 30 000 ms. "CC
// DChg" must turn the current negative although it contains "Chg"; "Rest" leaves it as read.
const PlanCase plan_cases[] = {
    {"a preamble of key/value and [Section] lines before the header",
     "[Info]\nCell: A12\nStart:,2022\nTest_Time(s),Current(A),Voltage(V)\n0,1.5,3.7\n0.5,-1.5,3.8\n",
     {"заголовок: строка 4, разделитель — запятая, UTF-8", "время: 'Test_Time(s)' — число, с",
      "ток: 'Current(A)'" + charge_plus, no_temperature, "напряжение: 'Voltage(V)' — V"},
     {1.5, -1.5},
     {0, 500},
     {"0:00:00.000", "0:00:00.500"}},
    {"tabs, a day count, a magnitude signed by a state of letters",
     "Rec#\tTestTime\tAmps\tState\n1\t  0d 00:00:00.00\t2.0\tC\n2\t 1d 00:00:01.5\t2.0\tD\n3\t1d 0:0:3\t0\tR\n",
     {"заголовок: строка 1, разделитель — табуляция, UTF-8", "время: 'TestTime' — Nd Ч:М:С",
      "ток: 'Amps' — A, величина, знак по столбцу 'State'", no_temperature, no_voltage},
     {2, -2, 0},
     {0, 86'401'500, 86'403'000},
     {"0:00:00", "24:00:02", "24:00:03"}},
    {"semicolons with decimal commas, milliamperes, a temperature T",
     "Time (s);I (mA);T (°C)\n0;1,5;20,5\n1;-2,5;21\n",
     {"заголовок: строка 1, разделитель — точка с запятой, UTF-8", "время: 'Time (s)' — число, с",
      "ток: 'I (mA)' — mA, плюс — заряд", "температура: 'T (°C)' — °C", no_voltage},
     {0.0015, -0.0025},
     {0, 1000}},
    {"each line one quoted field; units after a slash",
     "\"time/s,I/uA,Ewe/V\"\n\"0,100,3.5\"\n\"2,-100,3.4\"\n",
     {layout + ", строки в кавычках", "время: 'time/s' — число, с", "ток: 'I/uA' — uA, плюс — заряд", no_temperature,
      "напряжение: 'Ewe/V' — V"},
     {1e-4, -1e-4},
     {0, 2000}},
    {"a separator ending every row",
     "Test Time (sec),Current (A)\n0,1,\n1,2,\n",
     {layout, "время: 'Test Time (sec)' — число, с", "ток: 'Current (A)'" + charge_plus, no_temperature, no_voltage},
     {1, 2},
     {0, 1000}},
    {"three header levels: only the record level's rows",
     "Cycle ID,Cap_Chg(mAh),,\n,Step ID,Step Name,\n,,Record ID,Time(h:min:s.ms),Current(mA),Voltage(V)\n"
     "1,10,,\n,1,CC_Chg,\n,,1,0:00:00.000,500,3.5\n,,2,0:00:01.000,500,3.6\n,2,Rest,\n,,3,0:00:02.000,0,3.6\n",
     {"заголовок: строка 3, разделитель — запятая, UTF-8", "время: 'Time(h:min:s.ms)' — Ч:ММ:СС",
      "ток: 'Current(mA)' — mA, плюс — заряд", no_temperature, "напряжение: 'Voltage(V)' — V",
      "строк других уровней заголовка оставлено: 3"},
     {0.5, 0.5, 0},
     {0, 1000, 2000},
     {"0:00:00", "0:00:01", "0:00:02"},
     3},
    {"not UTF-8: Windows-1252",
     "Test_Time (s),Current (A),Temp (\xB0" "C),Bemerkung\n0,1,25,s\xFC\xDF\n1,1,26,ok\n",
     {"заголовок: строка 1, разделитель — запятая, Windows-1252", "время: 'Test_Time (s)' — число, с",
      "ток: 'Current (A)'" + charge_plus, "температура: 'Temp (°C)' — °C", no_voltage},
     {1, 1},
     {0, 1000}},
    {"a date-time text, month first, with PM",
     "Date_Time,Current (A)\n03/14/2022 09:05:07 PM,1\n03/14/2022 09:05:08.250 PM,1\n",
     {layout, "время: 'Date_Time' — дата и время, месяц перед днём", "ток: 'Current (A)'" + charge_plus,
      no_temperature, no_voltage},
     {1, 1},
     {1647291907000.0, 1647291908250.0},
     {"0:00:00", "0:00:01"}},
    {"the values decide the form: a day first, whatever the name",
     "Test_Time,Current\n14/03/2022 21:05:07,1\n14/03/2022 21:05:08.25,1\n",
     {layout, "время: 'Test_Time' — дата и время, день перед месяцем", "ток: 'Current'" + charge_plus, no_temperature,
      no_voltage},
     {1, 1},
     {1647291907000.0, 1647291908250.0}},
    {"epoch seconds in a date-time column",
     "DateTime,Current\n1494645243.4715,1\n1494645253.475,1\n",
     {layout, "время: 'DateTime' — число, секунды с 1970-01-01", "ток: 'Current'" + charge_plus, no_temperature,
      no_voltage},
     {1, 1},
     {1494645243471.5, 1494645253475.0}},
    {"a number without a unit takes the unit whose span a date column agrees with",
     "Test_Time,DPt Time,Amps\n0,03/31/2016 16:05:31,1\n0.5,03/31/2016 16:06:01,1\n1,03/31/2016 16:06:31,1\n",
     {layout, "время: 'Test_Time' — число, мин (предположено: единица по датам столбца 'DPt Time')",
      "ток: 'Amps'" + charge_plus, no_temperature, no_voltage},
     {1, 1, 1},
     {0, 30000, 60000}},
    {"of several times the test time; a bare Time and a step time are not",
     "Time,Step_Time,Real Time,Test (Sec),Current\n5,5,2022-03-14 09:05:07,10,1\n6,6,2022-03-14 09:05:08,11,1\n",
     {layout, "время: 'Test (Sec)' — число, с", "ток: 'Current'" + charge_plus, no_temperature, no_voltage},
     {1, 1},
     {10000, 11000}},
    {"millis before a date-time; a name holding a current's name is none",
     "Date Time,millis,Current Range,current\n2022-03-14 09:05:07,250,5,1\n2022-03-14 09:05:08,1250,5,2\n",
     {layout, "время: 'millis' — число, мс", "ток: 'current'" + charge_plus, no_temperature, no_voltage},
     {1, 2},
     {250, 1250}},
    {"a bare Time only when nothing else; a step time after it",
     "Step_Time,Time,Current\n0,3,1\n1,4,1\n",
     {layout, "время: 'Time' — число, с (предположено: секунды: единица не названа)", "ток: 'Current'" + charge_plus,
      no_temperature, no_voltage},
     {1, 1},
     {3000, 4000}},
    {"the cell's temperature before others; the chamber's never found",
     "Test_Time,Current,Chamber_Temperature (C),Temperature,Cell_Temperature (C)\n0,1,40,30,25\n",
     {layout, "время: 'Test_Time' — число, с (предположено: секунды: единица не названа)",
      "ток: 'Current'" + charge_plus, "температура: 'Cell_Temperature (C)' — °C", no_voltage},
     {1},
     {0}},
    {"an aux channel of °C",
     "Test_Time,Current,Aux #1,Units\n0,1,25.5,C\n",
     {layout, "время: 'Test_Time' — число, с (предположено: секунды: единица не названа)",
      "ток: 'Current'" + charge_plus, "температура: 'Aux #1' — °C", no_voltage},
     {1},
     {0}},
    {"step codes in a state column are no sign",
     "Test_Time,Current,State\n0,1,1\n1,1,2\n",
     {layout, "время: 'Test_Time' — число, с (предположено: секунды: единица не названа)",
      "ток: 'Current'" + charge_plus, no_temperature, no_voltage},
     {1, 1},
     {0, 1000}},
    {"a current that is once negative is signed as read, whatever the state",
     "Test_Time,Current,Md\n0,1,C\n1,-1,C\n",
     {layout, "время: 'Test_Time' — число, с (предположено: секунды: единица не названа)",
      "ток: 'Current'" + charge_plus, no_temperature, no_voltage},
     {1, -1},
     {0, 1000}},
    {"charge and discharge words of a step type",
     "Test_Time,Current,Step Type\n0,1,CC Chg\n1,1,CC DChg\n2,1,Rest\n",
     {layout, "время: 'Test_Time' — число, с (предположено: секунды: единица не названа)",
      "ток: 'Current' — A, величина, знак по столбцу 'Step Type'", no_temperature, no_voltage},
     {1, -1, 1},
     {0, 1000, 2000}},
};

class PlanRules : public testing::TestWithParam<PlanCase> {};

// The tolerance is relative, so an expected 0 must be met exactly (-0 counts as 0), while 500 may
// be off by 5e-10. The size check is fatal and leaves this helper before the loop could index past
// the end of a shorter column, but the calling test goes on.
void expect_values(std::span<const double> got, const std::vector<double>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], std::abs(want[i]) * 1e-12) << what << " row " << i;
}

TEST_P(PlanRules, FindsThePlanAndReadsTheRows) {
    const PlanCase& c = GetParam();
    const LogText text{c.text};
    const PlanSearch search = find_column_plan(text);
    // Fatal, because without a plan there is nothing to read by; the refusal text in the message
    // says why the search gave up.
    ASSERT_EQ(search.outcome, Outcome::planned) << search.refusal;
    const PlannedLog log = read_log_by_plan(text, search.plan);
    // The plan in the log is the one the rows were really read by. It can differ from search.plan
    // when a row past the first ones changes the sign rule.
    EXPECT_EQ(describe_plan(log.plan, log.rows_left_out), c.plan);
    EXPECT_EQ(log.rows_left_out, c.rows_left_out);
    // Whatever the file calls its time and current, the table must hold them under the names the
    // rest of the program requires.
    EXPECT_TRUE(missing_columns(log.table).empty());
    expect_values(log.table.current_A(), c.current_A, "current_A");
    expect_values(log.table.numeric(columns::timestamp_ms), c.timestamp_ms, "timestamp_ms");
    if (!c.elapsed.empty()) {
        const TextColumn* labels = log.table.text(columns::elapsed_hms);
        // text() gives a pointer, so a missing label column must end the test here rather than be
        // dereferenced below.
        ASSERT_NE(labels, nullptr);
        std::vector<std::string> got;
        for (std::size_t i = 0; i < labels->size(); ++i) got.emplace_back((*labels)[i]);
        EXPECT_EQ(got, c.elapsed);
    }
}

// Tests are named by index because the rule texts hold spaces and punctuation, which a test name
// may not. A case inserted in the middle therefore renames the ones after it.
INSTANTIATE_TEST_SUITE_P(Layouts, PlanRules, testing::ValuesIn(plan_cases),
                         [](const testing::TestParamInfo<PlanCase>& param) { return "Rule" + std::to_string(param.index); });

// Expected order: the program's own time, current and temperature columns first, then the file's
// other columns in file order, then the voltage. The file's own timestamp_ms collides with the one
// made from Test_Time, so it is kept under a name with a suffix instead of being overwritten or
// dropped.
TEST(ColumnPlan, TheTableKeepsEveryOtherColumnUnderItsName) {
    // The literal is split after \xB0 because a hex escape takes in every hex digit that follows,
    // and the C of °C is one.
    const LogText text{"Test_Time (s),Current (A),Temp (\xB0" "C),timestamp_ms,Bemerkung,Voltage (mV)\n"
                       "0,1,25,7,s\xFC\xDF,3700\n1,1,26,8,ok,3800\n"};
    const PlannedLog log = read_log_by_plan(text, find_column_plan(text).plan);
    const LogTable& table = log.table;
    EXPECT_EQ(table.column_names(), (std::vector<std::string>{"elapsed_hms", "timestamp_ms", "current_A", "temperature_C",
                                                              "timestamp_ms (в файле)", "Bemerkung", "voltage_V"}));
    EXPECT_EQ(table.text_cell(5, 0), "süß") << "Windows-1252 read as such";
    // Column 4 is the renamed timestamp_ms of the file: its second row still holds 8, not the 1000
    // ms worked out from Test_Time.
    EXPECT_EQ(table.text_cell(4, 1), "8");
    expect_values(table.numeric(columns::voltage_V), {3.7, 3.8}, "voltage_V");
    expect_values(table.temperature_C(), {25, 26}, "temperature_C");
}

// Three ways of getting no plan. Native: both elapsed_hms and current_A are there, whatever
// separates them. None: the time or the current is not found under a name the search takes, and
// elapsed_hms beside a foreign current is not taken as a time. Refused: both columns are found,
// but their values do not read as what the names promise.
TEST(ColumnPlan, LogsItDoesNotApplyToReadAsAlways) {
    const struct {
        const char* what;
        std::string text;
        Outcome outcome;
    } cases[] = {
        {"the design's names", "elapsed_hms,current_A\n0:00:01,1\n", Outcome::native},
        {"the design's names in semicolons", "current_A;elapsed_hms\n1;0:00:01\n", Outcome::native},
        {"no time", "elapsed_hms,Current\n0:00:01,1\n", Outcome::none},
        {"Elapsed_hms is no time", "Elapsed_hms,Current_A\n0:00:01,1\n", Outcome::none},
        {"no current", "Test_Time,Voltage\n0,1\n", Outcome::none},
        {"tabs without a time", "elapsed_hms\tcurrent_A\n0:00:01\t1\n", Outcome::none},
        {"not UTF-8, a header of the design's names", "Ger\xE4t\nelapsed_hms,current_A,timestamp_ms\n0:00:00,1,0\n",
         Outcome::none},
        {"a current that reads as numbers in too few rows", "Test_Time,Current\n0,x\n1,y\n2,1\n", Outcome::refused},
    };
    for (const auto& c : cases) {
        const PlanSearch search = find_column_plan(LogText{c.text});
        EXPECT_EQ(search.outcome, c.outcome) << c.what;
    }
    // The same text as the last case, now for its wording: x and y are the 2 rows of 3 that are
    // not numbers.
    const PlanSearch refused = find_column_plan(LogText{"Test_Time,Current\n0,x\n1,y\n2,1\n"});
    EXPECT_EQ(refused.refusal, "столбец 'Current' не читается как ток: в 2 строках из 3 первых не число");
    // A plan its first rows bear that the rows after them do not (in chunks and after the last): refused by the read.
    std::string later_text = "Test_Time,Current\n";
    // Rows 0 to 399 all hold numbers, so the search finds a plan. After them every third row does:
    // 4000 multiples of 3 below 12000, less the 134 below 400, is 3866, and with the first 400
    // that makes the 4266 the message must count. Changing the loop's limits changes that number.
    for (int i = 0; i < 12000; ++i) later_text += std::to_string(i) + (i < 400 || i % 3 == 0 ? ",1.5\n" : ",n/a\n");
    const LogText later{later_text};
    try {
        read_log_by_plan(later, find_column_plan(later).plan);
        // Reached when nothing was thrown: a read that lets such a column pass must fail the test.
        FAIL() << "currents of too few rows";
    } catch (const LoadFailure& failure) {
        EXPECT_EQ(failure.reason(), "столбец 'Current' не читается как ток: чисел в нём 4266 из 12000");
    }
    // Refused as today: the reader's own failure.
    try {
        // The search answered none for this same text above, so the ordinary reader gets it and
        // must report its own encoding failure.
        read_log(LogText{"Ger\xE4t\nelapsed_hms,current_A,timestamp_ms\n0:00:00,1,0\n"}, {});
        FAIL() << "not UTF-8";
    } catch (const LoadFailure& failure) {
        EXPECT_EQ(failure.kind(), FailureKind::encoding);
    }
}

TEST(ColumnPlan, ChoicesSetEachPart) {
    const LogText text{"millis,voltage,current,State\n0,1.46,500,x\n1000,1.43,500,D\n2000,1.4,0,x\n"};
    // Parts left unset in a choice are still found by the search: here the current and voltage
    // columns are not named, just how to read the current and which time to use.
    PlanChoice choice;
    choice.current_unit = "mA";
    // With discharge as the positive direction the numbers are negated, as the table counts charge
    // as positive: 500 mA becomes -0.5 A.
    choice.current_sign = "discharge";
    choice.time = "millis";
    choice.time_unit = "ms";
    PlannedLog log = read_log_by_plan(text, find_column_plan(text, choice).plan);
    expect_values(log.table.current_A(), {-0.5, -0.5, -0.0}, "discharge positive");
    expect_values(log.table.numeric(columns::timestamp_ms), {0, 1000, 2000}, "ms");

    // Starts from an empty choice so that the mA and the sign set above do not carry over; the
    // current is then taken as amperes, 500 as 500.
    choice = {};
    // The column to sign by follows the prefix "state:", the same form plan_json writes. D makes
    // the current negative, while x, which names no direction, leaves it as read.
    choice.current_sign = "state:State";
    choice.voltage = "voltage";
    choice.voltage_unit = "mV";
    log = read_log_by_plan(text, find_column_plan(text, choice).plan);
    expect_values(log.table.current_A(), {500, -500, 0}, "signed by the chosen state");
    expect_values(log.table.numeric(columns::voltage_V), {1.46e-3, 1.43e-3, 1.4e-3}, "mV");

    // Each choice starts empty but for one field. Column names must match by case, so Current is
    // not found beside current. Units are compared in lower case, which is why kA comes back as
    // 'ka'. Choosing voltage as the time clashes with the search, which has already taken that
    // column as the voltage. A known unit can still be refused by the values, as date is for
    // millis.
    const struct {
        PlanChoice choice;
        const char* refusal;
    } refusals[] = {
        {{.current = "Current"}, "в строке заголовка нет столбца 'Current'"},
        {{.time = "voltage"}, "столбец 'voltage' выбран дважды"},
        {{.current_unit = "kA"}, "единица тока 'ka' не известна (A, mA, uA)"},
        {{.time_unit = "days"}, "единица времени 'days' не известна (s, min, h, ms, epoch, date, hms, dhms)"},
        {{.time_unit = "date"}, "столбец 'millis' не читается как время: в 3 строках из 3 первых не число"},
    };
    for (const auto& r : refusals) {
        const PlanSearch search = find_column_plan(text, r.choice);
        EXPECT_EQ(search.outcome, Outcome::refused) << r.refusal;
        EXPECT_EQ(search.refusal, r.refusal);
    }
}

// The sign rule is settled in two steps: the search picks the state column because the currents it
// sees are never negative, and the read drops that rule once a row is. Row 1000 is the first such
// row, after 1000 magnitudes, so it must lie beyond what the search looks at for the first check
// to hold.
TEST(ColumnPlan, AFoundStateSignGivesWayToANegativeCurrentLaterOn) {
    // The first rows show a magnitude and a state; a row past the sample is negative.
    std::string text = "Test_Time,Current,State\n";
    for (int i = 0; i < 1000; ++i) text += std::to_string(i) + ",1,C\n";
    text += "1000,-1,D\n";
    const PlanSearch search = find_column_plan(LogText{text});
    EXPECT_EQ(search.plan.current.sign, CurrentSign::state);
    const PlannedLog log = read_log_by_plan(LogText{text}, search.plan);
    EXPECT_EQ(log.plan.current.sign, CurrentSign::charge);
    EXPECT_EQ(log.table.current_A().back(), -1);
}

TEST(ColumnPlan, TheJsonOfAPlan) {
    const LogText text{"x:,1\nTest (Min)\tAmps\tState\tTemp\n0\t1\tC\t20\n"};
    const PlannedLog log = read_log_by_plan(text, find_column_plan(text).plan);
    EXPECT_EQ(plan_json(log.plan, log.rows_left_out),
              "{\"header_line\":2,\"separator\":\"\\u0009\",\"encoding\":\"UTF-8\",\"time\":{\"column\":\"Test "
              "(Min)\",\"form\":\"number\",\"unit\":\"min\",\"assumed\":null},\"current\":{\"column\":\"Amps\","
              "\"unit\":\"A\",\"sign\":\"state:State\"},\"temperature\":{\"column\":\"Temp\",\"unit\":\"°C\"},"
              "\"voltage\":null,\"rows_left_out\":0}");
}

// The preamble and the blank line come before the header, so the copy must begin with the header
// line the plan found and not with the file's first line.
TEST(ColumnPlan, RowsSavedAreTheHeaderLineFoundAndTheRowsAsTheFileHoldsThem) {
    const test_support::TempFolder folder;
    const std::filesystem::path log = folder / "tester.txt";
    test_support::write_file(log, "Tester: 7\r\n\r\nTest (Sec)\tAmps\r\n0\t1\r\n1\t2\r\n2\t3\r\n");
    RowPlaces places;
    // The read fills places with where the rows lie in the file, so it has to come before the
    // copy.
    const PlannedLog read = read_log_by_plan(log, find_column_plan(log).plan, {}, &places);
    ASSERT_EQ(read.table.row_count(), 3u);
    std::string message;
    // Rows count from 0 below the header: the copy starts at the row "1, 2" and leaves out "0, 1".
    // The line ends stay CRLF, as the bytes are not rewritten.
    ASSERT_EQ(copy_row_lines(places, 1, 2, folder / "rows.txt", message), RowLinesResult::written) << message;
    EXPECT_EQ(test_support::read_file(folder / "rows.txt"), "Test (Sec)\tAmps\r\n1\t2\r\n2\t3\r\n");
}

}  // namespace
}  // namespace logview

namespace logview {
namespace {

// A log of more than 8 MiB: its rows in chunks on every core, as one thread reads them.
// Also alike whatever its line ends: LF-only lines without quotes are split
// another way than the parser splits lines ended by CRLF.
TEST(ColumnPlan, ALargeLogReadsOnAllCoresAsOnOne) {
    const auto text_with = [](const std::string& end) {
        std::string text = "Preamble: x" + end + "Data_Point,Test_Time,Current,Voltage,Note,State,Temperature" + end;
        // The row count keeps the text above the 8 MiB named above; with far fewer rows the test
        // would no longer cover the read in chunks.
        for (int i = 0; i < 230000; ++i) {  // about 9 MB
            // Currents run from -3.25 to 3.25, and the first row is already negative, so the
            // letters in State do not sign them.
            text += std::to_string(i) + "," + std::to_string(i) + "." + std::to_string(i % 1000) + "," +
                    std::to_string((i % 7) - 3) + ".25,3." + std::to_string(i % 97) + ",note " +
                    std::to_string(i % 13) + "," + (i % 2 ? "C" : "D") + "," + (i % 50 == 0 ? "" : "25.5") + end;
            if (i % 777 == 0) text += end;               // a blank line
            // Three fields of seven: the voltage, note, state and temperature are missing, and
            // both ways of reading must treat such a row alike.
            if (i % 1001 == 0) text += "9,10,1" + end;  // a short row
        }
        return text + "1,2,3,4,5,6,7";  // a last line without its end
    };
    // Compared as bytes because == would call two equal NaNs different and would let 0 pass for
    // -0.
    const auto same_bits = [](std::span<const double> a, std::span<const double> b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
    };
    const auto expect_alike = [&](const PlannedLog& one, const PlannedLog& all) {
        ASSERT_EQ(one.table.row_count(), all.table.row_count());
        // Guards against two reads that agree because both lost most of the rows.
        ASSERT_GT(one.table.row_count(), 100000u);
        EXPECT_EQ(one.table.column_names(), all.table.column_names());
        for (const std::string_view name : {columns::timestamp_ms, columns::current_A, columns::temperature_C,
                                            columns::voltage_V})
            EXPECT_TRUE(same_bits(one.table.numeric(name), all.table.numeric(name))) << name;
        const TextColumn& labels_one = *one.table.text(columns::elapsed_hms);
        const TextColumn& labels_all = *all.table.text(columns::elapsed_hms);
        // Text cells are sampled to keep the test quick. The step of 997 is a prime, so it does
        // not keep landing on the rows with a blank temperature, which come every 50.
        for (std::size_t row = 0; row < one.table.row_count(); row += 997) {
            ASSERT_EQ(labels_one[row], labels_all[row]) << row;
            ASSERT_EQ(one.table.text_cell(5, row), all.table.text_cell(5, row)) << row;
        }
        // Column 5 is Note, and 5 is its value in the last line: the row without a line end must
        // not be lost.
        EXPECT_EQ(all.table.text_cell(5, all.table.row_count() - 1), "5");
    };
    const std::string crlf = text_with("\r\n"), lf = text_with("\n");
    const LogText crlf_log{crlf}, lf_log{lf};
    // The CRLF text read on one thread is the reference for both comparisons. The first changes
    // just the number of threads, the second the line ends as well, so a failure of the second
    // alone points to the splitting of LF lines.
    const PlannedLog crlf_one = read_log_by_plan(crlf_log, find_column_plan(crlf_log).plan, false);
    expect_alike(crlf_one, read_log_by_plan(crlf_log, find_column_plan(crlf_log).plan, true));
    expect_alike(crlf_one, read_log_by_plan(lf_log, find_column_plan(lf_log).plan, true));
}

}  // namespace
}  // namespace logview
