// The line on the rows in view: one range, or several when time labels go back.
#include "log/text/analysis_report.h"

#include <gtest/gtest.h>

namespace logview {
namespace {

// Builds a range from the figures the line shows, the largest current before the smallest, and
// derives the net balance so that it cannot disagree with the other two. Without cold and hot the
// range has no temperature, which the line shows as "—".
RangeStatistics range(double seconds, double in, double out, double largest, double smallest,
                      std::optional<double> cold = std::nullopt, std::optional<double> hot = std::nullopt) {
    RangeStatistics r;
    r.duration_s = seconds;
    r.statistics.total_in = in;
    r.statistics.total_out = out;
    r.statistics.net_balance = in - out;
    r.statistics.max_pos = largest;
    r.statistics.min_neg = smallest;
    r.statistics.temp_min = cold;
    r.statistics.temp_max = hot;
    return r;
}

TEST(VisibleRangeLine, OneRange) {
    // Charges have three decimals, currents two and temperatures one: 20.06 reads 20.1, and 5025.4
    // s reads 1:23:45. The minus in the label "мин (−)" is the typographic sign, the one before a
    // number a plain hyphen.
    EXPECT_EQ(visible_range_line({range(5025.4, 1.2345, 0.5, 2.5, -1.204, 20.06, 35.2)}),
              "Видимый участок: 1:23:45 · получено 1.234 А·ч · отдано 0.500 А·ч · чисто 0.734 А·ч · "
              "макс (+) 2.50 А · мин (−) -1.20 А · темп. 20.1…35.2 °C");
}

TEST(VisibleRangeLine, SeveralRangesAddUpAndTheirExtremesCombine) {
    // 60 + 3600 + 1 s make 1:01:01. The charges add up to 0.1 in and 0.3 out, so the net is -0.2.
    // The peaks 1 and -4 come from different ranges, and so do 18.5 and 30.0 °C; the third range
    // has no temperature and leaves them as they are.
    EXPECT_EQ(visible_range_line({range(60, 0.1, 0, 1, 0, 25.0, 30.0), range(3600, 0, 0.3, 0, -4, 18.5, 22.0),
                                  range(1, 0, 0, 0, 0)}),
              "Видимый участок: 1:01:01 · получено 0.100 А·ч · отдано 0.300 А·ч · чисто -0.200 А·ч · "
              "макс (+) 1.00 А · мин (−) -4.00 А · темп. 18.5…30.0 °C");
}

// Durations round to the nearest second, across a minute and an hour.
TEST(VisibleRangeLine, DurationRoundsToTheNearestSecond) {
    struct Case {
        double seconds;
        const char* shown;
    };
    // Rounding comes before the split into hours, minutes and seconds, so 599.99 is 0:10:00 and
    // never shows 60 seconds. A half goes up: 3599.5 is 1:00:00. Hours run on past a day, as in
    // 36:01:01.
    for (const Case& c : {Case{599.99, "0:10:00"}, Case{3599.5, "1:00:00"}, Case{5025.9, "1:23:46"},
                          Case{0.49, "0:00:00"}, Case{36.0 * 3600 + 61.2, "36:01:01"}}) {
        const std::string line = visible_range_line({range(c.seconds, 0, 0, 0, 0)});
        // Cuts the line at its first separator, which leaves the heading and the duration.
        EXPECT_EQ(line.substr(0, line.find(" · ")), std::string("Видимый участок: ") + c.shown) << c.seconds;
    }
}

// A log with a voltage: the energy of the rows in view ends the line, the mean voltage "—" over no time.
TEST(VisibleRangeLine, EnergyOfALogWithAVoltage) {
    const std::string charge = "Видимый участок: 0:01:00 · получено 0.100 А·ч · отдано 0.000 А·ч · чисто 0.100 А·ч · "
                               "макс (+) 1.00 А · мин (−) 0.00 А · темп. —";
    EXPECT_EQ(visible_range_line({range(60, 0.1, 0, 1, 0)}, StretchEnergy{.wh_in = 0.37049, .wh_out = 0, .mean_v = 3.7049}),
              charge + " · получено 0.370 Вт·ч · отдано 0.000 Вт·ч · ср. напряжение 3.705 В");
    // Energy without a mean is not the same as no energy: this still prints its zeros and a dash,
    // while std::nullopt below drops the whole part.
    EXPECT_EQ(visible_range_line({range(60, 0.1, 0, 1, 0)}, StretchEnergy{}),
              charge + " · получено 0.000 Вт·ч · отдано 0.000 Вт·ч · ср. напряжение —");
    EXPECT_EQ(visible_range_line({range(60, 0.1, 0, 1, 0)}, std::nullopt), charge) << "no voltage: the line as it was";
}

// With no ranges the extremes read 0.00 and the temperature a dash, so the line keeps its shape.
TEST(VisibleRangeLine, NothingInView) {
    EXPECT_EQ(visible_range_line({}),
              "Видимый участок: 0:00:00 · получено 0.000 А·ч · отдано 0.000 А·ч · чисто 0.000 А·ч · "
              "макс (+) 0.00 А · мин (−) 0.00 А · темп. —");
}

// The line under the range line while markers A and B are both set.
TEST(StretchLine, ReadsTheFiguresOfTheRowsBetweenTheMarkers) {
    // Each case gives the figures and the full line expected. The first: 1930 s is 0:32:10, a mean
    // of 2.2459 A reads 2.25, and the temperatures go from the first row to the last with the
    // highest in brackets.
    const struct {
        const char* name;
        StretchFigures figures;
        // Column panels follow the energy in the order given; one with just a name reads "—". For
        // "v", 3.30093 and 3.30117 would both be 3.301, so all five of its figures get a fourth
        // decimal: 3.3009 and 3.3012 now differ.
        std::vector<ColumnStretch> columns;
        const char* line;
    } cases[] = {
        {.name = "with temperatures",
         .figures = {.duration_s = 1930, .total_in = 1.2041, .total_out = 0, .net_balance = 1.2041,
                     .mean_current = 2.2459, .peak = 5.05, .temp_first = 24.1, .temp_last = 31.3, .temp_max = 31.5},
         .columns = {},
         .line = "A–B: 0:32:10 · получено 1.204 А·ч · отдано 0.000 А·ч · чисто 1.204 А·ч · ср. ток 2.25 А · "
                 "пик 5.05 А · темп. 24.1 → 31.3 °C (макс 31.5)"},
        {.name = "no temperature, a negative peak",
         .figures = {.duration_s = 0, .total_in = 0, .total_out = 0, .net_balance = 0, .mean_current = 0,
                     .peak = -3.5, .temp_first = std::nullopt, .temp_last = std::nullopt, .temp_max = std::nullopt},
         .columns = {},
         .line = "A–B: 0:00:00 · получено 0.000 А·ч · отдано 0.000 А·ч · чисто 0.000 А·ч · ср. ток 0.00 А · "
                 "пик -3.50 А · темп. —"},
        {.name = "energy and two column panels, one without a value between the markers",
         .figures = {.duration_s = 60, .total_in = 0, .total_out = 0.05, .net_balance = -0.05, .mean_current = -3,
                     .peak = -3, .temp_first = std::nullopt, .temp_last = std::nullopt, .temp_max = std::nullopt,
                     .energy = StretchEnergy{.wh_in = 0, .wh_out = 0.1852, .mean_v = 3.7041}},
         .columns = {{.name = "pressure", .first = 101.2, .last = 99.8, .min = 99.5, .max = 101.9, .mean = 100.4004},
                     {.name = "Мощность (Вт)"},
                     // Its lowest and highest alike at 3 decimals: as many as tell them apart.
                     {.name = "v", .first = 3.30105, .last = 3.3011, .min = 3.30093, .max = 3.30117, .mean = 3.30104}},
         .line = "A–B: 0:01:00 · получено 0.000 А·ч · отдано 0.050 А·ч · чисто -0.050 А·ч · ср. ток -3.00 А · "
                 "пик -3.00 А · темп. — · получено 0.000 Вт·ч · отдано 0.185 Вт·ч · ср. напряжение 3.704 В · "
                 "pressure: 101.200 → 99.800 (мин 99.500, макс 101.900, ср. 100.400) · Мощность (Вт): — · "
                 "v: 3.3011 → 3.3011 (мин 3.3009, макс 3.3012, ср. 3.3010)"},
    };
    for (const auto& c : cases) EXPECT_EQ(stretch_line(c.figures, c.columns), c.line) << c.name;
}

// The same gaps told in two ways: the summary's warning gives their number, the one for a stretch
// only their time and charge.
TEST(GapWarningTest, CountsTimeAndChargeLeavingOutWhatReadsZero) {
    // A charge is left out when it would read 0.000: 0.0004 A·h rounds to that, so the third case
    // names the time alone. With no gaps both texts are empty.
    const struct {
        const char* name;
        std::size_t gaps;
        double seconds, in, out;
        const char* summary;
        const char* stretch;
    } cases[] = {
        {"given out only", 1, 7201, 0, 10.0014, "⚠ Разрывов: 1 (2:00:01 всего) — в них отдано 10.001 А·ч",
         "⚠ в разрывах 2:00:01: отдано 10.001 А·ч"},
        {"both ways", 3, 95, 0.1, 0.2996, "⚠ Разрывов: 3 (0:01:35 всего) — в них получено 0.100 А·ч, отдано 0.300 А·ч",
         "⚠ в разрывах 0:01:35: получено 0.100 А·ч, отдано 0.300 А·ч"},
        {"at no current", 2, 40, 0.0004, 0, "⚠ Разрывов: 2 (0:00:40 всего)", "⚠ в разрывах 0:00:40"},
        {"no gaps", 0, 0, 0, 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogQuality quality;
        quality.gaps = c.gaps, quality.gap_seconds = c.seconds, quality.gap_ah_in = c.in, quality.gap_ah_out = c.out;
        // Both functions get the same figures, each through its own type, so a change to one
        // wording or rounding shows up against the other.
        EXPECT_EQ(gap_summary_warning(quality), c.summary);
        EXPECT_EQ(gap_stretch_warning({.gaps = c.gaps, .seconds = c.seconds, .ah_in = c.in, .ah_out = c.out}), c.stretch);
    }
}

}  // namespace
}  // namespace logview
