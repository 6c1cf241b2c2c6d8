// The testers' own logs beside the checkout (../shared/real-logs), when they
// are there: each reads through the plan found for it exactly as the same log
// converted by hand to the design's four columns reads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "log/plan/column_plan.h"
#include "log/read/log_reader.h"
#include "log/stats/log_statistics.h"

namespace logview {
namespace {

// Checks plan-based reading of foreign log layouts by building a second version of each log and
// comparing the two. A table names, per log, the header line, separator, columns and unit
// conversions. From such an entry the test rewrites the log as text in the design's columns and
// reads that text with the ordinary reader. It reads the original through its column plan, then
// compares row counts and statistics of both tables. The folder path comes from a macro that must
// be defined when this is compiled.
const std::filesystem::path real_logs = TAVREL_REAL_LOGS;

// A time cell as seconds, as one would convert it by hand.
using Seconds = std::function<double(const std::string&)>;

// Example: "1d 02:03:04.5" gives 1 day, then 2, 3 and 4.5, so 86400 + 7200 + 180 + 4.5 = 93784.5.
// Fields that sscanf cannot match keep their zero.
double clock_seconds(const std::string& text) {  // "[Nd ]H:MM:SS.fff"
    std::string rest = text;
    double days = 0;
    if (const std::size_t d = rest.find('d'); d != std::string::npos) {
        days = std::stod(rest.substr(0, d));
        rest = rest.substr(d + 1);
    }
    int hours = 0, minutes = 0;
    double seconds = 0;
    std::sscanf(rest.c_str(), " %d:%d:%lf", &hours, &minutes, &seconds);
    return days * 86400 + hours * 3600 + minutes * 60 + seconds;
}

struct HandConversion {
    const char* file;
    int header_line;  // from 1
    char separator;
    const char* time;
    Seconds seconds;
    const char* current;
    double amperes_per_unit;  // negative: a positive value is a discharge
    const char* temperature;  // "" when the log has none
    // Left empty, the second plan search gets no more guidance than the first.
    PlanChoice choice = {};
};

std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, separator)) fields.push_back(field);
    // getline reports no empty field after a final separator, so "a,b," would give two fields;
    // this adds the third and keeps column positions right.
    if (!line.empty() && line.back() == separator) fields.emplace_back();
    return fields;
}

// The log in the design's columns: elapsed_hms, current_A, temperature_C, timestamp_ms.
std::string converted_by_hand(const HandConversion& c) {
    std::ifstream in(real_logs / c.file, std::ios::binary);
    std::string line, out = "elapsed_hms,current_A,temperature_C,timestamp_ms\n";
    std::vector<std::string> names;
    std::size_t time = 0, current = 0, temperature = 0;
    // A name not found gives names.size(), one past the last column. A log without temperature
    // relies on this: its "" matches no named column.
    const auto at = [&](const char* name) {
        return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    };
    for (int number = 1; std::getline(in, line); ++number) {
        // The file is opened in binary, so a CRLF ending leaves '\r' on the last field, where it
        // would spoil the match of the last column's name.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (number < c.header_line || line.empty()) continue;
        const std::vector<std::string> fields = split(line, c.separator);
        if (number == c.header_line) {
            names = fields;
            time = at(c.time), current = at(c.current), temperature = at(c.temperature);
            continue;
        }
        // 17 significant digits bring a double back exactly, so the text in between adds no
        // rounding.
        const auto number_text = [](double v) {
            char text[40];
            std::snprintf(text, sizeof text, "%.17g", v);
            return std::string(text);
        };
        const double amperes = std::stod(fields.at(current)) * c.amperes_per_unit;
        // The elapsed cell is only a filler; the row's time is carried by timestamp_ms.
        out += "x," + number_text(amperes) + ",";
        // Copied as text, not converted. The bounds check leaves the cell empty for a missing
        // column or a short row, whereas at() throws for current and time.
        if (temperature < fields.size()) out += fields[temperature];
        out += "," + number_text(c.seconds(fields.at(time)) * 1000) + "\n";
    }
    return out;
}

// Each entry's function must return seconds: 1.5 in a minutes column becomes 90. With a factor of
// -1e-3, a current of 1500 becomes -1.5 A.
const HandConversion conversions[] = {
    {"arbin-fastcharge.csv", 1, ',', "Test_Time", [](const std::string& s) { return std::stod(s); }, "Current", 1,
     "Temperature"},
    {"batteryarchive-timeseries.csv", 1, ',', "Test_Time (s)", [](const std::string& s) { return std::stod(s); },
     "Current (A)", 1, "Cell_Temperature (C)"},
    {"batterydatahub-raw.csv", 1, ',', "Time_s", [](const std::string& s) { return std::stod(s); }, "Current_A", 1,
     "Cell_Temperature_C"},
    {"homebuilt-milliamps.csv", 1, ',', "millis", [](const std::string& s) { return std::stod(s) / 1000; }, "current",
     -1e-3, "",
     PlanChoice{.time = "millis", .time_unit = "ms", .current = "current", .current_unit = "mA",
                .current_sign = "discharge"}},
    {"pec-preamble.csv", 46, ',', "Total Time (Hours in hh:mm:ss.xxx)", clock_seconds, "Current (A)", 1, "Temp (°C)"},
    {"maccor-dhms.041", 2, '\t', "TestTime", clock_seconds, "Amps", 1, ""},
    {"maccor-minutes.001", 2, '\t', "Test (Min)", [](const std::string& s) { return std::stod(s) * 60; }, "Amps", 1,
     ""},
};

// The tolerance is relative above 1 and absolute below: 5000 allows 5e-6, 0.2 allows 1e-9.
void expect_close(double got, double want, const char* what, const char* file) {
    EXPECT_NEAR(got, want, 1e-9 * std::max(1.0, std::abs(want))) << what << " of " << file;
}

TEST(RealLogs, EachReadsAsTheSameLogConvertedByHand) {
    if (!std::filesystem::is_directory(real_logs)) GTEST_SKIP() << real_logs << " is not there";
    for (const HandConversion& c : conversions) {
        const std::filesystem::path path = real_logs / c.file;
        const PlanSearch found = find_column_plan(path);
        ASSERT_EQ(found.outcome, PlanSearch::Outcome::planned) << c.file << ": opens without options";
        // Searched again with the entry's choice, which can state units and sign; this second plan
        // is the one read.
        const PlanSearch search = find_column_plan(path, c.choice);
        ASSERT_EQ(search.outcome, PlanSearch::Outcome::planned) << c.file << ": " << search.refusal;
        const PlannedLog log = read_log_by_plan(path, search.plan, {});
        const std::string by_hand = converted_by_hand(c);
        const LogTable table = read_log(LogText{by_hand}, {});
        ASSERT_EQ(log.table.row_count(), table.row_count()) << c.file;
        // Two empty tables would agree on everything and prove nothing.
        ASSERT_GT(table.row_count(), 0u) << c.file;
        const LogStatistics got = compute_statistics(log.table);
        const LogStatistics want = compute_statistics(table);
        expect_close(got.total_in, want.total_in, "total_in", c.file);
        expect_close(got.total_out, want.total_out, "total_out", c.file);
        expect_close(got.max_pos, want.max_pos, "max_pos", c.file);
        expect_close(got.min_neg, want.min_neg, "min_neg", c.file);
        expect_close(got.avg_pos, want.avg_pos, "avg_pos", c.file);
        expect_close(got.avg_neg, want.avg_neg, "avg_neg", c.file);
        // Compared exactly, since both sides start from the same temperature text.
        EXPECT_EQ(got.temp_min, want.temp_min) << c.file;
        EXPECT_EQ(got.temp_max, want.temp_max) << c.file;
        // Must hold before the next line dereferences both means.
        ASSERT_EQ(got.temp_mean.has_value(), want.temp_mean.has_value()) << c.file;
        if (got.temp_mean) expect_close(*got.temp_mean, *want.temp_mean, "temp_mean", c.file);
    }
}

}  // namespace
}  // namespace logview
