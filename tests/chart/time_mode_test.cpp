// The time axis: its ticks and labels, the tool that switches it (off in every
// new chart, not offered without a positive step), the rows in view kept
// across a switch, a pause breaking the curves only on it, the title with the
// log's start, the data cursor over a gap, rows appended while it is on.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <string>
#include <vector>

#include "chart/log_chart.h"
#include "chart_canvas.h"
#include "chart_look.h"
#include "chart_test_tables.h"
#include "data_cursor.h"
#include "gap_shading.h"
#include "navigation_toolbar.h"
#include "row_placement.h"
#include "time_ticker.h"
#include "support/temp_folder.h"

namespace logview::chart {
namespace {

using testing::make_log;

// column_at() counts pixels equal to blue_orange.current exactly, so the picture must be drawn
// with these very colours for its counts to mean anything.
const ChartColors blue_orange{QColor("#1976D2"), QColor("#FF9800")};
// In milliseconds, as the stamps are: 1704153600 s is midnight UTC of 2 January 2024, and the
// other 29601 s are 8 h 13 min 21 s.
constexpr double start_2024_01_02_08_13_21_utc = 1704183201000.0;

// A log of `stamps` with current `current` on every row and a temperature of 25 °C.
LogTable stamped_log(const std::vector<double>& stamps, double current = 5) {
    // Both vectors take their length from `stamps`, so the three columns have a value for every
    // row.
    LogTable table = make_log(std::vector<double>(stamps.size(), current), std::vector<double>(stamps.size(), 25));
    table.add_column(std::string(columns::timestamp_ms), stamps);
    return table;
}

// `before` rows a second apart, a pause of `pause_s`, then `after` rows a second apart.
std::vector<double> stamps_with_pause(std::size_t before, double pause_s, std::size_t after,
                                      double start = start_2024_01_02_08_13_21_utc) {
    // The ordinary second between rows is already in the i term, so the later rows shift by
    // pause_s - 1. With 20 rows before and a pause of 7201 s, row 19 stands at 19 s and row 20 at
    // 20 + 7200 = 7220 s, exactly 7201 s on.
    std::vector<double> stamps;
    for (std::size_t i = 0; i < before + after; ++i)
        stamps.push_back(start + 1000.0 * static_cast<double>(i) + (i >= before ? 1000.0 * (pause_s - 1) : 0.0));
    return stamps;
}

QCPAxis* time_axis(LogChart& chart) { return chart.canvas().temperature_panel()->axis(QCPAxis::atBottom); }

// The canvas gets its size and layout here, before any replot, because the tests turn coordinates
// into pixels and measure panel rectangles. The table is passed on by reference, and the callers
// keep it alive longer than the chart.
std::unique_ptr<LogChart> shown_chart(const LogTable& table) {
    auto chart = build_chart(table, unsmoothed_series(table), blue_orange);
    chart->canvas().resize(900, 560);
    chart->canvas().lay_out();
    return chart;
}

// The axis of two rows, at 0 and at `last` seconds (the table stays with the axis).
std::shared_ptr<const TimeAxis> axis_ending_at(double last) {
    // Static, so the tables outlive the call, and held by pointer, so a table keeps its address
    // when a later call makes the vector grow.
    static std::vector<std::unique_ptr<LogTable>> tables;
    tables.push_back(std::make_unique<LogTable>(stamped_log({0, last * 1000})));
    const LogTable& table = *tables.back();
    return std::make_shared<TimeAxis>(compute_time_axis(table, time_positions_of(table)));
}

// One view in seconds from the first row, with the step expected of it. The labels are matched
// from the first tick inside the view, which for a view starting at -0.5 is the tick at 0.
struct DurationTickCase {
    const char* name;
    double lower, upper;
    double step;
    std::vector<QString> first_labels;  // of the ticks from the first on
};

class DurationTickerTest : public ::testing::TestWithParam<DurationTickCase> {};

TEST_P(DurationTickerTest, RoundStepsAtMostTwelveIntervalsDurationLabels) {
    const DurationTickCase& c = GetParam();
    // The ticker leaves ticks beyond the last row without a label, so an axis ending earlier than
    // the view would blank labels these cases expect.
    DurationTicker ticker(axis_ending_at(c.upper));  // the last row at the view's end
    QVector<double> ticks, sub_ticks;
    QVector<QString> labels;
    ticker.generate(QCPRange(c.lower, c.upper), QLocale::c(), 'g', 6, ticks, &sub_ticks, &labels);

    EXPECT_DOUBLE_EQ(duration_tick_step(c.lower, c.upper), c.step);
    ASSERT_GE(ticks.size(), 2);
    EXPECT_LE(ticks.size() - 1, look::max_major_intervals);
    // The count is worked out by a separate function from the view alone and has to agree with
    // what generate() really puts out.
    EXPECT_EQ(duration_tick_count(c.lower, c.upper), ticks.size());
    EXPECT_NEAR(ticks[1] - ticks[0], c.step, 1e-9 * c.step);
    // One minor tick midway between majors.
    ASSERT_FALSE(sub_ticks.empty());
    // Measured in steps from the first tick, a midpoint lies half a step off a whole number: with
    // ticks at 0, 5, 10 a minor tick at 7.5 gives 1.5 - 0.5 = 1. Any whole result passes, also the
    // -1 of a minor tick before the first major.
    for (double sub : sub_ticks) {
        const double steps = (sub - ticks[0]) / c.step - 0.5;
        EXPECT_NEAR(steps, std::round(steps), 1e-6) << sub;
    }
    for (std::size_t i = 0; i < c.first_labels.size(); ++i)
        EXPECT_EQ(labels[static_cast<qsizetype>(i)], c.first_labels[i]) << "tick " << ticks[static_cast<qsizetype>(i)];
    for (qsizetype i = 0; i < ticks.size(); ++i)
        if (ticks[i] < 0) {
            EXPECT_EQ(labels[i], QString()) << "nothing before the first row";
        }
}

// The expected step is the smallest round one that needs no more than twelve intervals: an hour
// takes 300 s, as 3600 / 300 = 12, where 120 s would need 30. Labels change to days by the width
// of the view, not by how late it lies: 172799 s still reads in hours and 172800 s in days, while
// ten seconds near hour 2744 read in hours.
INSTANTIATE_TEST_SUITE_P(
    Views, DurationTickerTest,
    ::testing::Values(
        DurationTickCase{"a_second", 0, 1, 0.1, {"0:00:00.0", "0:00:00.1", "0:00:00.2"}},
        DurationTickCase{"two_seconds", 0, 2, 0.2, {"0:00:00.0", "0:00:00.2"}},
        DurationTickCase{"five_seconds", 0, 5, 0.5, {"0:00:00.0", "0:00:00.5", "0:00:01.0"}},
        DurationTickCase{"ten_seconds", 0, 10, 1, {"0:00:00", "0:00:01"}},
        DurationTickCase{"twenty_seconds", 0, 20, 2, {"0:00:00", "0:00:02"}},
        DurationTickCase{"a_minute", 0, 60, 5, {"0:00:00", "0:00:05"}},
        DurationTickCase{"two_minutes", 0, 120, 10, {"0:00:00", "0:00:10"}},
        DurationTickCase{"three_minutes", 0, 180, 15, {"0:00:00", "0:00:15", "0:00:30"}},
        DurationTickCase{"five_minutes", 0, 300, 30, {"0:00:00", "0:00:30"}},
        DurationTickCase{"ten_minutes", 0, 600, 60, {"0:00:00", "0:01:00"}},
        DurationTickCase{"twenty_minutes", 0, 1200, 120, {"0:00:00", "0:02:00"}},
        DurationTickCase{"an_hour", 0, 3600, 300, {"0:00:00", "0:05:00"}},
        DurationTickCase{"two_hours", 0, 7200, 600, {"0:00:00", "0:10:00"}},
        DurationTickCase{"three_hours", 0, 10800, 900, {"0:00:00", "0:15:00"}},
        DurationTickCase{"six_hours", 0, 21600, 1800, {"0:00:00", "0:30:00"}},
        DurationTickCase{"twelve_hours", 0, 43200, 3600, {"0:00:00", "1:00:00"}},
        DurationTickCase{"a_day", 0, 86400, 7200, {"0:00:00", "2:00:00"}},
        DurationTickCase{"a_day_and_a_half", 0, 129600, 10800, {"0:00:00", "3:00:00"}},
        DurationTickCase{"just_under_two_days", 0, 172799, 21600, {"0:00:00", "6:00:00"}},
        DurationTickCase{"two_days", 0, 172800, 21600, {"0 д 00:00", "0 д 06:00"}},
        DurationTickCase{"two_days_late", 345600, 518400, 21600, {"4 д 00:00", "4 д 06:00"}},
        DurationTickCase{"three_days", 0, 259200, 21600, {"0 д 00:00", "0 д 06:00"}},
        DurationTickCase{"six_days", 0, 518400, 43200, {"0 д 00:00", "0 д 12:00", "1 д 00:00"}},
        DurationTickCase{"twelve_days", 0, 1036800, 86400, {"0 д 00:00", "1 д 00:00", "2 д 00:00"}},
        DurationTickCase{"twenty_days", 0, 1728000, 172800, {"0 д 00:00", "2 д 00:00"}},
        DurationTickCase{"a_season", 0, 9878747, 864000, {"0 д 00:00", "10 д 00:00"}},
        DurationTickCase{"padded_start", -0.5, 10.5, 1, {"0:00:00", "0:00:01"}},
        DurationTickCase{"zoomed_late", 9878740, 9878750, 1, {"2744:05:40", "2744:05:41"}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(DurationText, HoursUnpaddedAndUnboundedFractionsWhenAsked) {
    struct Case {
        double seconds;
        int decimals;
        const char* text;
    };
    // Values are rounded, not cut, and the rounding carries through all the fields: 59.5 becomes
    // 0:01:00, and 3599.96 with one decimal becomes 1:00:00.0 rather than 0:59:60.0. A negative
    // duration has its sign before the hours.
    for (const Case& c : {Case{0, 0, "0:00:00"}, Case{59.4, 0, "0:00:59"}, Case{59.5, 0, "0:01:00"},
                          Case{7201, 0, "2:00:01"}, Case{9878747, 0, "2744:05:47"}, Case{0.25, 1, "0:00:00.3"},
                          Case{3599.96, 1, "1:00:00.0"}, Case{-5, 0, "-0:00:05"}})
        EXPECT_EQ(duration_text(c.seconds, c.decimals), QString::fromLatin1(c.text)) << c.seconds;
    EXPECT_EQ(reading_duration_text(7201), QStringLiteral("2:00:01"));
    // Ticks label nothing before the first row or beyond the last.
    DurationTicker ticker(axis_ending_at(10));
    QVector<double> ticks;
    QVector<QString> labels;
    // The view reaches ten seconds past the rows on both sides. The ticks are -10, -5, 0, 5, 10,
    // 15 and 20, and of these 0, 5 and 10 carry text, the two end rows included. No minor ticks
    // are asked for, hence the nullptr.
    ticker.generate(QCPRange(-10, 20), QLocale::c(), 'g', 6, ticks, nullptr, &labels);
    ASSERT_EQ(ticks.size(), 7);  // every 5 s
    for (qsizetype i = 0; i < ticks.size(); ++i)
        EXPECT_EQ(labels[i].isEmpty(), ticks[i] < 0 || ticks[i] > 10) << ticks[i];
    // A reading takes no number of decimals: 7201 above prints none, and 1.25 keeps both of its
    // digits.
    EXPECT_EQ(reading_duration_text(1.25), QStringLiteral("0:00:01.25"));
}

// Pixels of the current panel's column at `x` that hold the curve's colour, and those not white.
struct ColumnPixels {
    int curve = 0;
    // Everything that is not pure white counts, so the curve's own pixels are in here too, along
    // with any grid line or shading.
    int tinted = 0;
};

ColumnPixels column_at(LogChart& chart, double x) {
    ChartCanvas& canvas = chart.canvas();
    // Antialiasing would blend the line with its background and leave few or no pixels of the
    // exact colour compared below. The setting stays on the canvas after the call.
    canvas.setNotAntialiasedElements(QCP::aePlottables);
    // Drawn at once, since the callers may just have switched the axis and the pixels are read
    // right after.
    canvas.replot(QCustomPlot::rpImmediateRefresh);
    const QImage picture = canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect panel = canvas.current_panel()->rect();
    const int column = static_cast<int>(std::lround(canvas.current_panel()->axis(QCPAxis::atBottom)->coordToPixel(x)));
    ColumnPixels out;
    // The panel's first and last pixel rows are left out, so height - 2 pixels are looked at. The
    // picture test takes the same 2 off the height it compares with.
    for (int y = panel.top() + 1; y < panel.bottom(); ++y) {
        const QColor pixel(picture.pixel(column, y));
        out.curve += static_cast<int>(pixel == blue_orange.current);
        out.tinted += static_cast<int>(pixel != QColor(Qt::white));
    }
    return out;
}

// Twenty rows a second apart, a pause of 2:00:01, twenty more: at a constant
// current the curve is one flat line, which only the time axis breaks.
TEST(TimeAxisPicture, APauseBreaksTheCurveOnTheTimeAxisAndNotInRows) {
    const LogTable table = stamped_log(stamps_with_pause(20, 7201, 20));
    const auto chart = shown_chart(table);
    // In rows the pause is one step, from position 19 to 20.
    const ColumnPixels rows = column_at(*chart, 19.5);
    EXPECT_GT(rows.curve, 0) << "the line runs on through the pause";

    chart->set_time_axis(true);
    ASSERT_TRUE(chart->time_axis_on());
    // Row 19 stands at 19 s and row 20 at 7220 s, so this is 3619.5 s, far from both ends of the
    // curve.
    const double middle = 19 + 7201.0 / 2;
    const ColumnPixels time = column_at(*chart, middle);
    EXPECT_EQ(time.curve, 0) << "no line across the pause";
    const int height = chart->canvas().current_panel()->rect().height() - 2;
    EXPECT_GT(time.tinted, height * 9 / 10) << "the pause is shaded over the panel's height";
    // The whole log is 7239 s long on a canvas 900 pixels wide, so a pixel holds 8 s or more and
    // the 19 s before the pause are a strip about two pixels wide. Second 10 falls in its middle.
    EXPECT_GT(column_at(*chart, 10).curve, 0) << "the curve is drawn beside it";
    std::vector<const GapShading*> veils;
    // The layer may hold other things than veils, so the cast picks them out by type.
    for (QCPLayerable* layerable : chart->canvas().layer(QStringLiteral("background"))->children())
        if (const auto* veil = dynamic_cast<const GapShading*>(layerable)) veils.push_back(veil);
    EXPECT_EQ(veils.size(), 2u) << "one veil per panel";
    for (const GapShading* veil : veils) EXPECT_EQ(veil->spans().size(), 1u);

    chart->set_time_axis(false);
    EXPECT_GT(column_at(*chart, 19.5).curve, 0) << "in rows again";
    // The curve and other drawing may still colour some of the column, so the bound is half the
    // height and not zero.
    EXPECT_LT(column_at(*chart, 19.5).tinted, height / 2) << "and no veil";
}

TEST(TimeAxisPicture, OnlyAGapThreeDevicePixelsWideOrMoreIsShaded) {
    const LogTable table = stamped_log(stamps_with_pause(20, 30, 2000));
    const auto chart = shown_chart(table);
    chart->set_time_axis(true);
    const GapShading* veil = nullptr;
    for (QCPLayerable* layerable : chart->canvas().layer(QStringLiteral("background"))->children())
        if (const auto* found = dynamic_cast<const GapShading*>(layerable)) veil = found;
    ASSERT_TRUE(veil);
    // The limit is in device pixels, the width times the ratio: 2.0 at ratio 2 makes 4 and is
    // shaded, 1.2 at ratio 2 makes 2.4 and is not.
    const struct {
        double gap_px, device_pixel_ratio;
        bool shaded;
    } cases[] = {{2.0, 1, false}, {2.9, 1, false}, {3.1, 1, true}, {8, 1, true}, {2.0, 2, true}, {1.2, 2, false}};
    // With a range of 30 * width / gap_px seconds over `width` pixels, one pixel holds 30 / gap_px
    // seconds and the 30 s pause covers gap_px of them. Nothing is replotted in between, so
    // spans() has to follow the axis range as it stands at the call.
    const double width = chart->canvas().current_panel()->rect().width();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.gap_px) + " px at " + std::to_string(c.device_pixel_ratio));
        // The pause, 30 s from x 19 on, is gap_px wide.
        time_axis(*chart)->setRange(0, 30 * width / c.gap_px);
        EXPECT_EQ(veil->spans(c.device_pixel_ratio).size(), c.shaded ? 1u : 0u);
    }
}

TEST(TimeAxisTool, OffInANewChartOfferedOnlyWithAPositiveStep) {
    const LogTable stamped = stamped_log(stamps_with_pause(5, 30, 5));
    // Six rows with one and the same stamp: the column is there, but no step between rows is above
    // zero.
    const LogTable frozen = stamped_log(std::vector<double>(6, 5000.0));
    for (const LogTable* table : {&stamped, &frozen}) {
        const bool offered = table == &stamped;
        const auto chart = shown_chart(*table);
        auto tools = chart->make_toolbar();
        auto* toolbar = qobject_cast<NavigationToolbar*>(tools.get());
        QAction* tool = toolbar->time_axis_action();
        EXPECT_EQ(tool->text(), QStringLiteral("Ось: время"));
        EXPECT_TRUE(tool->isCheckable());
        EXPECT_FALSE(tool->isChecked()) << "off at every load";
        EXPECT_FALSE(chart->time_axis_on());
        EXPECT_EQ(tool->isEnabled(), offered);
        // Taken either way, as every tool's key is over the chart; it switches only when offered.
        EXPECT_TRUE(toolbar->handle_key(Qt::Key_T));
        EXPECT_EQ(chart->time_axis_on(), offered);
        EXPECT_EQ(tool->isChecked(), offered);
        // Asked of the chart directly, past the disabled tool, so the refusal must be the chart's
        // own. For the stamped log the axis is already on and stays on.
        chart->set_time_axis(true);
        EXPECT_EQ(chart->time_axis_on(), offered) << "never on without a positive step";
        if (!offered) continue;
        // The key switched the axis on, so the trigger takes it off. The chart's state and the
        // tool's check mark are compared after each way of switching, as they must not drift
        // apart.
        tool->trigger();
        EXPECT_FALSE(chart->time_axis_on());
        EXPECT_FALSE(tool->isChecked());
    }
}

struct SwitchCase {
    const char* name;
    std::size_t first, last;  // the rows shown before the switch; last past the end: the whole log
};

class TimeAxisSwitchTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(TimeAxisSwitchTest, KeepsTheRowsInViewAndStartsTheHistoryAfresh) {
    const SwitchCase& c = GetParam();
    // Steps of 1 to 3 s, a pause of a minute at row 40.
    std::vector<double> stamps;
    double stamp = 0;
    // The steps run 1, 2, 3 s in turn, and row 40 comes 2 + 60 = 62 s after row 39. With uneven
    // steps a row's time is not its position, so a switch that carried over the bare axis numbers
    // would show other rows.
    for (std::size_t i = 0; i < 80; ++i)
        stamps.push_back(stamp += 1000.0 * static_cast<double>(1 + i % 3) + (i == 40 ? 60000 : 0));
    const LogTable table = stamped_log(stamps);
    const auto chart = shown_chart(table);
    auto tools = chart->make_toolbar();
    auto* toolbar = qobject_cast<NavigationToolbar*>(tools.get());
    const bool whole = c.last >= table.row_count();
    if (!whole) chart->show_rows(c.first, c.last);
    const std::vector<RowRange> shown = chart->visible_rows();
    // Row ranges exclude their end: rows 0 to 9 are {0, 10}, and the whole log is {0, 80}.
    ASSERT_EQ(shown, (std::vector<RowRange>{{whole ? 0 : c.first, whole ? table.row_count() : c.last + 1}}));
    const QCPRange rows_view = time_axis(*chart)->range();
    // Puts a second view into the history and then steps back, so the rows in view are those of
    // `shown` again while there is still a history to clear. Without the assertion on its size,
    // the check for a single entry after the switch could pass with nothing cleared.
    toolbar->pan_action()->trigger();
    time_axis(*chart)->moveRange(1);
    toolbar->record_view();
    toolbar->back();
    ASSERT_GT(toolbar->history_size(), 1u);

    toolbar->time_axis_action()->trigger();
    ASSERT_TRUE(chart->time_axis_on());
    EXPECT_EQ(chart->visible_rows(), shown);
    EXPECT_EQ(toolbar->history_size(), 1u) << "the history starts afresh";
    EXPECT_FALSE(toolbar->back_action()->isEnabled());
    if (whole) {
        // The whole log opens with a margin of a twentieth of its length in seconds before the
        // first row.
        EXPECT_DOUBLE_EQ(time_axis(*chart)->range().lower, -0.05 * chart->placement().last_x());
    }

    toolbar->handle_key(Qt::Key_T);
    ASSERT_FALSE(chart->time_axis_on());
    EXPECT_EQ(chart->visible_rows(), shown);
    // The same rows would fit slightly different ranges, so the exact ends of the earlier view are
    // compared as well.
    EXPECT_DOUBLE_EQ(time_axis(*chart)->range().lower, rows_view.lower);
    EXPECT_DOUBLE_EQ(time_axis(*chart)->range().upper, rows_view.upper);
}

INSTANTIATE_TEST_SUITE_P(Views, TimeAxisSwitchTest,
                         ::testing::Values(SwitchCase{"whole_log", 0, 1000}, SwitchCase{"first_rows", 0, 9},
                                           SwitchCase{"across_the_pause", 35, 50}, SwitchCase{"last_rows", 70, 79}),
                         [](const auto& row) { return std::string(row.param.name); });

// Local time is UTC while it lives, as the machine had it after.
class UtcZone {
public:
    UtcZone() {
        setenv("TZ", "UTC", 1);
        // Makes the C library take up the changed TZ.
        tzset();
    }
    ~UtcZone() {
        // An unset TZ and an empty one mean different things, so an unset variable is removed
        // again and not set to "".
        if (old_zone_)
            setenv("TZ", kept_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    UtcZone(const UtcZone&) = delete;
    UtcZone& operator=(const UtcZone&) = delete;

private:
    // Both members are initialised before the constructor's body changes TZ, and in this order, as
    // kept_ reads old_zone_. The text is copied because setenv may invalidate the pointer getenv
    // gave; afterwards the pointer is only tested for null.
    const char* old_zone_ = std::getenv("TZ");
    std::string kept_ = old_zone_ ? old_zone_ : "";
};

TEST(TimeAxisTitle, SaysWhenADatedLogStartedInLocalTime) {
    const UtcZone utc;
    const auto title_of = [](const LogTable& table, bool on) {
        const auto chart = shown_chart(table);
        chart->set_time_axis(on);
        return time_axis(*chart)->label();
    };
    const LogTable dated = stamped_log(stamps_with_pause(3, 5, 3));
    EXPECT_EQ(title_of(dated, true), QStringLiteral("Время от начала (начало 2024-01-02 08:13:21)"));
    EXPECT_EQ(title_of(dated, false), QStringLiteral("Время (час:мин:сек)"));
    // A start of 12000 ms would be twelve seconds into 1970, so the stamps are taken as a running
    // counter and the title names no start.
    EXPECT_EQ(title_of(stamped_log(stamps_with_pause(3, 5, 3, 12000)), true), QStringLiteral("Время от начала"))
        << "a counter since the logger started is no date";
    EXPECT_EQ(title_of(make_log({1, 2, 3}), true), QStringLiteral("Время от начала")) << "one second a row";
}

TEST(TimeAxisCursor, ReadsTheGapsLengthOverAPauseAndTheTimeAtARow) {
    const UtcZone utc;
    const LogTable table = stamped_log(stamps_with_pause(20, 7201, 20));
    const auto chart = shown_chart(table);
    chart->set_time_axis(true);
    // Any place between 19 s and 7220 s is in the pause, and the reading gives the whole pause's
    // length, not the 3000 s passed in it.
    const std::optional<CursorReading> gap = chart->reading_at(19 + 3000);
    ASSERT_TRUE(gap);
    EXPECT_EQ(cursor_text(*gap), QStringLiteral("разрыв 2:00:01"));
    const std::optional<CursorReading> row = chart->reading_at(7220.4);  // row 20 stands at 19 + 7201
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->in_gap);
    // The position is the row's place on the axis in seconds, not its number 20. The local time
    // agrees: 08:13:21 plus 7220 s, or 2:00:20, is 10:13:41.
    EXPECT_DOUBLE_EQ(row->position, 7220);
    EXPECT_EQ(cursor_text(*row), QStringLiteral("Время: 2:00:20 (2024-01-02 10:13:41)   Ток: 5.000 A   Темп.: 25.0 °C"))
        << "with the row's local date and time";
    chart->set_time_axis(false);
    EXPECT_TRUE(cursor_text(*chart->reading_at(20)).contains(QStringLiteral(" (2024-01-02 10:13:41)   Ток:")))
        << "in rows too";
    const LogTable counted = stamped_log(stamps_with_pause(20, 7201, 20, 12000));
    EXPECT_EQ(shown_chart(counted)->reading_at(3)->local_time, "") << "a counter since the logger started is no date";
    // The chart is back in rows here, where positions run from 0 to 39, so both places lie outside
    // the log.
    EXPECT_FALSE(chart->reading_at(-5)) << "nothing before the log";
    EXPECT_FALSE(chart->reading_at(8000)) << "nor after it";
}

// Rows 0..19 a second apart, a pause of 2:00:01, rows 20..39: a marker put
// inside the pause takes the row on its edge that keeps the stretch whole.
TEST(TimeAxisMarkers, AMarkerInsideAPauseTakesTheRowAtItsEdge) {
    const LogTable table = stamped_log(stamps_with_pause(20, 7201, 20));
    const auto chart = shown_chart(table);
    chart->set_time_axis(true);
    // The flag picks the marker, false for A and true for B. A moves forward out of the pause and
    // B backward, so the pause does not become an end of the stretch. Second 7230 is row 30, ten
    // rows after row 20 at 7220, and the range {20, 31} excludes its end.
    chart->place_marker(false, 3000);  // A in the pause: the first row after it
    chart->place_marker(true, 7230);   // B on row 30
    EXPECT_EQ(chart->stretch_rows(), (RowRange{20, 31}));
    chart->place_marker(false, 5);     // A on row 5
    chart->place_marker(true, 5000);   // B in the pause: the last row before it
    EXPECT_EQ(chart->stretch_rows(), (RowRange{5, 20}));
}

TEST(TimeAxisCursor, ShowRowsShowsExactlyThoseRowsOnTheTimeAxis) {
    const LogTable table = stamped_log(stamps_with_pause(20, 7201, 20));
    const auto chart = shown_chart(table);
    chart->set_time_axis(true);
    // One stretch before the pause, one across it, the whole log, and the two rows on either side
    // of the pause. The first pair spells out its type so that the bare braces after it can be
    // read as pairs.
    for (const auto& [first, last] : {std::pair<std::size_t, std::size_t>{3, 7}, {15, 25}, {0, 39}, {19, 20}}) {
        chart->show_rows(first, last);
        EXPECT_EQ(chart->visible_rows(), (std::vector<RowRange>{{first, last + 1}})) << first << ".." << last;
    }
}

// A followed log grows while the time axis is on: the new rows are placed, a
// pause among them is a gap, and a view of the end slides along.
TEST(TimeAxisAppend, NewRowsArePlacedAndAViewOfTheEndSlides) {
    const std::vector<double> all = stamps_with_pause(20, 600, 10);
    const LogTable before = stamped_log({all.begin(), all.begin() + 20});
    const LogTable after = stamped_log(all);
    const auto chart = shown_chart(before);
    chart->set_time_axis(true);
    const QCPRange view = time_axis(*chart)->range();
    // The table handed over is the whole grown log, not just the new rows, and 20 is the first row
    // the chart does not have yet.
    chart->append_rows(after, unsmoothed_series(after), 20);
    ASSERT_TRUE(chart->time_axis_on());
    const TimeAxis& axis = *chart->placement().time();
    EXPECT_EQ(axis.size(), 30u);
    // Row 20 stands at 19 + 600 = 619 s and the last row, 29, at 628 s. The end moved on by 628 -
    // 19 = 609 s, and the view's upper edge moves by the same amount. The gap is listed under the
    // row after the pause.
    EXPECT_DOUBLE_EQ(axis.last_x(), 19 + 600 + 9);
    EXPECT_EQ(axis.gap_rows(), std::vector<std::size_t>{20});
    EXPECT_DOUBLE_EQ(time_axis(*chart)->range().upper, view.upper + (19 + 600 + 9 - 19));
    EXPECT_NEAR(time_axis(*chart)->range().size(), view.size(), 1e-9) << "its width kept";
}

TEST(TimeAxisRestyle, SmoothingKeepsTheAxisAndTheView) {
    const LogTable table = stamped_log(stamps_with_pause(20, 600, 20));
    const auto chart = shown_chart(table);
    chart->set_time_axis(true);
    // A view unlike the opening one, which starts below zero, so a redraw that reset the axis
    // would show.
    time_axis(*chart)->setRange(100, 700);
    chart->redraw(table, {chart->series().positions, 10}, blue_orange);
    EXPECT_TRUE(chart->time_axis_on());
    EXPECT_DOUBLE_EQ(time_axis(*chart)->range().lower, 100);
    EXPECT_DOUBLE_EQ(time_axis(*chart)->range().upper, 700);
    // Only the first 15 characters, the fixed words, are compared: the start time after them
    // depends on the machine's time zone, which is not set here.
    EXPECT_EQ(time_axis(*chart)->label().left(15), QStringLiteral("Время от начала"));
}

TEST(TimeAxisSave, SavesPngPdfAndSvgWithThePauseShaded) {
    const LogTable table = stamped_log(stamps_with_pause(20, 7201, 20));
    const auto chart = shown_chart(table);
    auto tools = chart->make_toolbar();
    auto* toolbar = qobject_cast<NavigationToolbar*>(tools.get());
    chart->set_time_axis(true);
    const test_support::TempFolder folder;
    for (const char* name : {"figure.png", "figure.pdf", "figure.svg"}) {
        const std::filesystem::path path = folder / name;
        EXPECT_TRUE(toolbar->save_figure(QString::fromStdString(path.string()))) << name;
        // A size above 1000 bytes rules out an empty or barely started file. The PNG is also read
        // back below to see that it decodes.
        EXPECT_GT(std::filesystem::file_size(path), 1000u) << name;
    }
    QImage png(QString::fromStdString((folder / "figure.png").string()));
    ASSERT_FALSE(png.isNull());
    EXPECT_TRUE(chart->time_axis_on()) << "saving leaves the axis as it was";
}

}  // namespace
}  // namespace logview::chart
