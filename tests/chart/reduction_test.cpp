// The reduced curves against every row, and the faults the reduction's
// rewrite of the chart fixed: tags off a smoothed curve, axis numbers under a
// decimal-comma locale, values past the plotting library's range, and a
// restyle that threw the zoomed view away.
#include <gtest/gtest.h>

#include <QImage>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <random>
#include <string>
#include <vector>

#include "chart/log_chart.h"
#include "chart_canvas.h"
#include "chart_look.h"
#include "chart_test_tables.h"
#include "curve_reduction.h"
#include "log/index/time_axis.h"
#include "log/table/series_values.h"
#include "row_placement.h"
#include "log/stats/log_statistics.h"
#include "log/table/smoothing.h"
#include "value_tag.h"

namespace logview::chart {
namespace {

using testing::make_log;
using testing::missing;

// The two curve colours also serve as a reference for the picture test, where next_to_curve looks
// for pixels of exactly these values, so they have to stay opaque and easy to tell from the
// background.
const ChartColors blue_orange{QColor("#1976D2"), QColor("#FF9800")};

std::unique_ptr<LogChart> chart_of(const LogTable& table) {
    return build_chart(table, unsmoothed_series(table), blue_orange);
}

// The positions are worked out again from the table passed in, so the same helper serves a restyle
// of the log already shown and a change to another log.
void redraw_with(LogChart& chart, const LogTable& table, int smoothing_window) {
    chart.redraw(table, {time_positions_of(table), smoothing_window}, blue_orange);
}

QCPAxis* value_axis(QCPAxisRect* panel) { return panel->axis(QCPAxis::atLeft); }
QCPAxis* time_axis(LogChart& chart) { return chart.canvas().current_panel()->axis(QCPAxis::atBottom); }

// The number of points the curve holds now, which is what its last reduction or full drawing left
// in it. A null pointer fails both casts, as does another kind of plottable, and gives -1.
int point_count(const QCPAbstractPlottable* plottable) {
    if (const auto* graph = qobject_cast<const QCPGraph*>(plottable)) return graph->dataCount();
    if (const auto* curve = qobject_cast<const QCPCurve*>(plottable)) return curve->dataCount();
    return -1;
}

// Gives the first match, or null when no curve has the name; point_count takes that null and
// answers -1.
QCPAbstractPlottable* curve_named(QCustomPlot& plot, const char* name) {
    for (int i = 0; i < plot.plottableCount(); ++i)
        if (plot.plottable(i)->objectName() == QLatin1String(name)) return plot.plottable(i);
    return nullptr;
}

QCPAbstractItem* item_named(QCustomPlot& plot, const char* name) {
    for (int i = 0; i < plot.itemCount(); ++i)
        if (plot.item(i)->objectName() == QLatin1String(name)) return plot.item(i);
    return nullptr;
}

// The canvas as the screen shows it: replotted into its buffers, then painted.
QImage screen_picture(LogChart& chart, bool reduced, bool antialiased) {
    // The override set here goes before each curve's own antialiasing flag. Without it a dense
    // reduced curve and the same curve drawn in full could be stroked differently, and the
    // pictures would differ for a reason other than their points.
    ChartCanvas& canvas = chart.canvas();
    if (antialiased)
        canvas.setAntialiasedElements(QCP::aePlottables);
    else
        canvas.setNotAntialiasedElements(QCP::aePlottables);
    // The mode is set before the replot, so the replot and the grab after it both show the points
    // of that mode.
    chart.set_reduction(reduced);
    canvas.replot(QCustomPlot::rpImmediateRefresh);
    // One fixed format without alpha, so that pixels of two pictures can be compared as plain
    // numbers.
    return canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Pixels where the two pictures differ.
std::vector<QPoint> differences(const QImage& a, const QImage& b) {
    // Works through `a` row by row, so the first entry is the topmost difference and, within its
    // row, the leftmost. Both pictures have to be of one size, as only the bounds of `a` are
    // looked at.
    std::vector<QPoint> out;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) out.emplace_back(x, y);
    return out;
}

// A pixel within one of a pixel that holds exactly the curve's colour.
bool next_to_curve(const QImage& plain, QPoint at, QColor color) {
    // Looks at the three by three block around `at`; valid() leaves out neighbours beyond the
    // picture's edge. `plain` has to be a picture drawn without antialiasing, since blended
    // strokes may hold no pixel of the exact colour.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint p = at + QPoint(dx, dy);
            if (plain.valid(p) && QColor(plain.pixel(p)) == color) return true;
        }
    return false;
}

// The recipe for one log and the view of it. The cases name their fields, and such initialisers
// have to follow the order of declaration, so moving a field here means reordering it in each case
// that names it.
struct PictureCase {
    const char* name;
    std::size_t rows;
    double missing_share;    // single missing readings
    std::size_t gap_every;   // a run of 50 missing rows every this many rows (0: none)
    double repeat_share;     // rows that keep the previous label
    std::size_t back_every;  // labels start again from 0:00:00 every this many rows (0: never)
    double zoom_lower;       // visible share of the time axis, [lower, upper]
    double zoom_upper;
    double temperature_step = 0;  // temperatures rounded to multiples of this (0: not rounded)
    bool charge = false;          // the charge panel shown under the temperature
    // Drawn on the time axis, from stamps about a second apart with a pause of a minute every this many rows.
    std::size_t pause_every = 0;
    // Seconds a row's label moves on by once labels started again: the
    // positions of labels seen before then rise by this much a row.
    std::size_t back_stride = 1;
};

// Pads a value below 100 to two digits, 7 to "07" and 42 to "42", for the minutes and seconds of a
// label.
std::string two_digits(std::size_t value) { return (value < 10 ? "0" : "") + std::to_string(value); }

LogTable picture_log(const PictureCase& c) {
    // A fixed seed gives the same log on each run. The readings depend on the order of the draws
    // below, so a draw added or moved changes the data of the cases, and a failure seen before may
    // not come back.
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<std::optional<std::string>> labels;
    std::vector<double> current, temperature;
    std::size_t second = 0;
    for (std::size_t row = 0; row < c.rows; ++row) {
        const bool went_back = c.back_every > 0 && row >= c.back_every;
        // With 11,000 in a log of 30,000 rows the labels start again at rows 11,000 and 22,000.
        // The next line may still add its step on that same row, so the first label after a
        // restart isn't necessarily 0:00:00.
        if (c.back_every > 0 && row > 0 && row % c.back_every == 0) second = 0;
        // A repeat_share of 0.3 leaves about three labels in ten equal to the one before. Row 0
        // makes no draw and keeps 0:00:00.
        if (row > 0 && unit(random) >= c.repeat_share) second += went_back ? c.back_stride : 1;
        // Second 3725 becomes "1:02:05": 3725 / 3600 is 1, 62 % 60 is 2 and 3725 % 60 is 5.
        labels.push_back(std::to_string(second / 3600) + ":" + two_digits(second / 60 % 60) + ":" + two_digits(second % 60));
        const double t = static_cast<double>(row);
        // The run stands at the start of each stretch, the first one included: with 7,000 it takes
        // rows 0 to 49, 7,000 to 7,049 and so on, so a log with gaps also begins with one. Current
        // and temperature share these gaps, while their lone missing readings are drawn
        // separately.
        const bool gap = c.gap_every > 0 && row % c.gap_every < 50;
        const bool lone = unit(random) < c.missing_share;
        // One row a third of the way in, 13,333 of 40,000, is raised by 9 unless its reading is
        // missing. Such a peak of a single row shows in the full drawing and is soon lost by a
        // reduction that merely skips or averages rows.
        current.push_back(gap || lone ? missing : 3 * std::sin(t / 700) + unit(random) - 0.5 + (row == c.rows / 3 ? 9 : 0));
        // Drawn even for a row whose temperature turns out missing, so the sequence of draws moves
        // on by one here in any case.
        const double reading = 25 + std::sin(t / 300) * 4 + unit(random);
        // With a step of 0.5 a reading of 25.3 becomes round(50.6) * 0.5 = 25.5. Rounding makes
        // neighbouring rows share a value, which gives flat pieces and tied extremes.
        temperature.push_back(gap || unit(random) < c.missing_share ? missing
                              : c.temperature_step > 0     ? std::round(reading / c.temperature_step) * c.temperature_step
                                                           : reading);
    }
    LogTable table = make_log(labels, current, temperature);
    // The stamps are drawn after all the readings, so giving a case pauses leaves its labels,
    // current and temperature as they were.
    if (c.pause_every > 0) {
        std::vector<double> stamps;
        double stamp = 1.7e12;
        for (std::size_t row = 0; row < c.rows; ++row) {
            // Rows are 900 to 1,099 ms apart, and 60,000 ms more at a pause. Row 0 never has a
            // pause before it, so with pause_every 1 each row but the first does.
            stamp += 900 + std::floor(unit(random) * 200) + (row > 0 && row % c.pause_every == 0 ? 60'000 : 0);
            stamps.push_back(stamp);
        }
        table.add_column(std::string(columns::timestamp_ms), stamps);
    }
    return table;
}

// The fixture keeps no state: each case builds its own log and chart, so none depends on another
// having run.
class ReducedPictureTest : public ::testing::TestWithParam<PictureCase> {};

// Draws one view four times, full and reduced, first without antialiasing and then with it.
// Without it the pictures must agree in each pixel; with it, differences are allowed beside a
// curve, where overlapping strokes blend to other shades.
TEST_P(ReducedPictureTest, MatchesEveryRowDrawnAtTheSameSize) {
    const PictureCase& c = GetParam();
    const LogTable table = picture_log(c);
    const std::unique_ptr<LogChart> chart = chart_of(table);
    ChartCanvas& canvas = chart->canvas();
    // The charge panel gets 200 more pixels of height, so the panels above it aren't squeezed much
    // when it is shown.
    canvas.resize(900, c.charge ? 760 : 560);
    canvas.lay_out();
    if (c.charge) chart->set_charge_shown(true);
    if (c.pause_every > 0) chart->set_time_axis(true);
    // Checked before any drawing: a chart that declined the time axis would still give two
    // matching pictures, and the case would pass without having tested the pauses.
    ASSERT_EQ(chart->time_axis_on(), c.pause_every > 0);
    const QCPRange full = time_axis(*chart)->range();
    // Both ends are taken from the full range saved above. If that were 0 to 1000, shares of 0.31
    // and 0.52 would show 310 to 520.
    time_axis(*chart)->setRange(full.lower + full.size() * c.zoom_lower, full.lower + full.size() * c.zoom_upper);

    const QImage every_row = screen_picture(*chart, false, false);
    // Counted before the reduced picture is made, because that replaces the points these curves
    // hold.
    const int all_points = point_count(curve_named(canvas, "current_curve"));
    const int all_charge_points = c.charge ? point_count(curve_named(canvas, "charge_curve")) : 0;
    const QImage reduced = screen_picture(*chart, true, false);
    EXPECT_LT(point_count(curve_named(canvas, "current_curve")), all_points / 2) << "the reduction drew fewer points";
    if (c.charge) {
        // Every row, and on a time axis a break at each pause.
        if (c.pause_every == 0) {
            // One point for each row, those with a missing current too: a missing reading doesn't
            // break the charge curve. Breaks at pauses add points of their own, so the count is
            // compared only without pauses.
            EXPECT_EQ(all_charge_points, static_cast<int>(table.row_count()));
        }
        EXPECT_LT(point_count(curve_named(canvas, "charge_curve")), all_charge_points / 2) << "the charge, reduced";
    }
    // front() in the message below is reached only when the check fails, and then the list has at
    // least one entry; a passing check doesn't evaluate what is streamed after it.
    const std::vector<QPoint> plain_differences = differences(every_row, reduced);
    EXPECT_TRUE(plain_differences.empty()) << plain_differences.size() << " pixels differ without antialiasing, first at "
                                           << plain_differences.front().x() << "," << plain_differences.front().y();

    const QImage every_row_smooth = screen_picture(*chart, false, true);
    const QImage reduced_smooth = screen_picture(*chart, true, true);
    // The pictures with antialiasing are compared with each other, but nearness to a curve is
    // judged on `every_row`, the full drawing without it, where the strokes have their exact
    // colours.
    int far_from_curves = 0;
    for (const QPoint& p : differences(every_row_smooth, reduced_smooth))
        if (!next_to_curve(every_row, p, blue_orange.current) && !next_to_curve(every_row, p, blue_orange.temperature) &&
            !next_to_curve(every_row, p, look::charge_color))
            ++far_from_curves;
    EXPECT_EQ(far_from_curves, 0) << "with antialiasing only the shades along the curves may differ";
}

// At 900 pixels wide, 40,000 rows average at least 44 to a pixel column and 400,000 at least 444,
// while the narrowest view, 0.02 of 100,000, leaves two or three. The lambda at the end makes
// `name` part of the test's name, so names have to be unique and of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Logs, ReducedPictureTest,
    ::testing::Values(
        PictureCase{.name = "gaps_and_repeated_labels", .rows = 40'000, .missing_share = 0.002, .gap_every = 7'000,
                    .repeat_share = 0.3, .back_every = 0, .zoom_lower = 0, .zoom_upper = 1},
        PictureCase{.name = "zoomed_into_gaps", .rows = 40'000, .missing_share = 0.01, .gap_every = 3'000,
                    .repeat_share = 0.5, .back_every = 0, .zoom_lower = 0.31, .zoom_upper = 0.52},
        PictureCase{.name = "labels_going_back", .rows = 30'000, .missing_share = 0.002, .gap_every = 9'000,
                    .repeat_share = 0.2, .back_every = 11'000, .zoom_lower = 0, .zoom_upper = 1},
        PictureCase{.name = "labels_going_back_zoomed", .rows = 30'000, .missing_share = 0.002, .gap_every = 0,
                    .repeat_share = 0.2, .back_every = 11'000, .zoom_lower = 0.2, .zoom_upper = 0.6},
        PictureCase{.name = "labels_going_back_to_every_third_seen", .rows = 30'000, .missing_share = 0.002,
                    .gap_every = 0, .repeat_share = 0.2, .back_every = 11'000, .zoom_lower = 0.1, .zoom_upper = 0.8,
                    .back_stride = 3},
        // Many short pieces in every pixel column, some of one row or one value.
        PictureCase{.name = "a_gap_every_few_rows", .rows = 40'000, .missing_share = 0.25, .gap_every = 0,
                    .repeat_share = 0.3, .back_every = 0, .zoom_lower = 0, .zoom_upper = 1},
        PictureCase{.name = "a_gap_every_few_rows_stepped_readings", .rows = 40'000, .missing_share = 0.2,
                    .gap_every = 0, .repeat_share = 0.1, .back_every = 0, .zoom_lower = 0.1, .zoom_upper = 0.45,
                    .temperature_step = 0.5},
        // The running charge, from its block index, under the other two.
        PictureCase{.name = "charge_panel", .rows = 40'000, .missing_share = 0.01, .gap_every = 7'000,
                    .repeat_share = 0.3, .back_every = 0, .zoom_lower = 0, .zoom_upper = 1, .charge = true},
        PictureCase{.name = "charge_panel_labels_going_back_zoomed", .rows = 30'000, .missing_share = 0.002,
                    .gap_every = 0, .repeat_share = 0.2, .back_every = 11'000, .zoom_lower = 0.27, .zoom_upper = 0.58,
                    .charge = true},
        PictureCase{.name = "time_axis_with_pauses", .rows = 40'000, .missing_share = 0.002, .gap_every = 7'000,
                    .repeat_share = 0.3, .back_every = 0, .zoom_lower = 0, .zoom_upper = 1, .pause_every = 3'000},
        PictureCase{.name = "time_axis_zoomed_into_pauses", .rows = 40'000, .missing_share = 0.01,
                    .gap_every = 3'000, .repeat_share = 0.5, .back_every = 0, .zoom_lower = 0.31, .zoom_upper = 0.52,
                    .pause_every = 2'500},
        // A logger's pauses, several to a pixel column.
        PictureCase{.name = "time_axis_with_a_pause_every_few_rows", .rows = 40'000, .missing_share = 0.01,
                    .gap_every = 0, .repeat_share = 0.3, .back_every = 0, .zoom_lower = 0, .zoom_upper = 1,
                    .pause_every = 15},
        PictureCase{.name = "time_axis_zoomed_into_a_pause_every_few_rows", .rows = 40'000, .missing_share = 0.05,
                    .gap_every = 900, .repeat_share = 0.3, .back_every = 0, .zoom_lower = 0.4, .zoom_upper = 0.7,
                    .charge = true, .pause_every = 7},
        // The running charge on a time axis: its curve breaks at the pauses as the others do.
        PictureCase{.name = "charge_panel_on_a_time_axis", .rows = 40'000, .missing_share = 0.01, .gap_every = 5'000,
                    .repeat_share = 0.3, .back_every = 0, .zoom_lower = 0.2, .zoom_upper = 0.7, .charge = true,
                    .pause_every = 3'000},
        // A logger's lone missing readings: dozens of pieces in every pixel
        // column, long enough for the index to keep their summaries.
        PictureCase{.name = "a_lone_missing_reading_every_few_dozen_rows", .rows = 400'000, .missing_share = 0.02,
                    .gap_every = 0, .repeat_share = 0.02, .back_every = 0, .zoom_lower = 0, .zoom_upper = 1},
        PictureCase{.name = "a_lone_missing_reading_every_few_dozen_rows_zoomed", .rows = 400'000,
                    .missing_share = 0.02, .gap_every = 0, .repeat_share = 0.02, .back_every = 0,
                    .zoom_lower = 0.4, .zoom_upper = 0.7},
        PictureCase{.name = "a_lone_missing_reading_every_few_dozen_rows_stepped_readings", .rows = 400'000,
                    .missing_share = 0.02, .gap_every = 0, .repeat_share = 0.02, .back_every = 0, .zoom_lower = 0.05,
                    .zoom_upper = 0.3, .temperature_step = 0.5},
        // Readings between two missing ones, joined to none and drawn as
        // dots: many to a pixel column, or a few at most.
        PictureCase{.name = "lone_readings_between_missing_ones", .rows = 100'000, .missing_share = 0.55,
                    .gap_every = 0, .repeat_share = 0.02, .back_every = 0, .zoom_lower = 0, .zoom_upper = 1},
        PictureCase{.name = "lone_readings_between_missing_ones_zoomed", .rows = 100'000, .missing_share = 0.55,
                    .gap_every = 0, .repeat_share = 0.02, .back_every = 0, .zoom_lower = 0.3, .zoom_upper = 0.32},
        PictureCase{.name = "lone_readings_among_long_pieces", .rows = 400'000, .missing_share = 0.05,
                    .gap_every = 0, .repeat_share = 0.02, .back_every = 0, .zoom_lower = 0, .zoom_upper = 1},
        PictureCase{.name = "time_axis_with_a_pause_around_every_row", .rows = 100'000, .missing_share = 0.01,
                    .gap_every = 0, .repeat_share = 0.3, .back_every = 0, .zoom_lower = 0, .zoom_upper = 1,
                    .pause_every = 1},
        PictureCase{.name = "time_axis_with_lone_rows_between_pauses", .rows = 100'000,
                    .missing_share = 0.3, .gap_every = 0, .repeat_share = 0.3, .back_every = 0, .zoom_lower = 0.1,
                    .zoom_upper = 0.7, .charge = true, .pause_every = 3}),
    [](const auto& row) { return std::string(row.param.name); });

// A curve on a time axis reduced in parts of its pixel columns (on several
// cores) and joined: the points of the whole reduced at once.
TEST(ReductionTest, ACurveReducedInPartsIsTheWholeReduced) {
    const LogTable table = picture_log({.name = "pauses", .rows = 40'000, .missing_share = 0.01, .gap_every = 3'000,
                                        .repeat_share = 0.3, .back_every = 0, .zoom_lower = 0, .zoom_upper = 1,
                                        .pause_every = 2'500});
    auto positions = time_positions_of(table);
    // The axis is computed from the positions before the next line moves them into the placement;
    // the other way round it would read a vector already emptied.
    auto axis = std::make_shared<const TimeAxis>(compute_time_axis(table, positions));
    const RowPlacement placement(std::move(positions), axis);
    const SeriesIndex current(SeriesValues::current(table.current_A(), 1));
    const SeriesIndex temperature(SeriesValues::column(table.temperature_C()));
    const ChargeIndex charge(table);
    QCustomPlot plot;
    plot.resize(900, 400);
    // The replot lays out the axis rects. The reductions below work against these axes, whose
    // coordinates have no settled pixel places before a layout.
    plot.replot();
    // Exact equality, as the parts must give the very same points and not merely close ones.
    // Breaks are NaN values, which never equal themselves, so two NaNs are matched by hand. The
    // form of std::equal with four iterators also fails on different lengths.
    const auto same = [](const std::vector<CurvePoint>& a, const std::vector<CurvePoint>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const CurvePoint& p, const CurvePoint& q) {
            return p.x == q.x && (p.value == q.value || (std::isnan(p.value) && std::isnan(q.value)));
        });
    };
    // The first view runs past both ends of the data, the second lies inside it, and the third
    // shows the last 400 units and then 2,000 with no rows, so some parts can have columns with
    // nothing in them.
    for (const auto& [lower, upper] : {std::pair{-50.0, axis->last_x() + 50}, std::pair{9'000.0, 13'500.0},
                                      std::pair{axis->last_x() - 400, axis->last_x() + 2000}}) {
        plot.xAxis->setRange(lower, upper);
        const ColumnRows columns = column_rows(placement, *plot.xAxis);
        // Generic over the index, so current, temperature and charge go through the same
        // comparison. The value range is set before the whole is reduced and stays put for the
        // parts, since both take the value axis as input.
        const auto check = [&](const auto& index, double low, double high, const char* name) {
            plot.yAxis->setRange(low, high);
            const std::vector<CurvePoint> whole = reduce_curve(placement, index, *plot.xAxis, *plot.yAxis, 1e249);
            // A single part must already equal the whole; 64 parts put many seams in the curve,
            // where a joining mistake would drop, repeat or wrongly break a line.
            for (const std::size_t count : {1u, 2u, 5u, 64u}) {
                std::vector<CurvePart> parts;
                for (const ColumnRows& part : split_columns(columns, count))
                    parts.push_back(reduce_columns(placement, part, index, *plot.xAxis, *plot.yAxis, 1e249));
                std::vector<CurvePoint> joined;
                join_parts(parts, [&](const CurvePoint& point) { joined.push_back(point); });
                EXPECT_TRUE(same(joined, whole)) << name << " in " << count << " parts, " << lower << " to " << upper
                                                 << ": " << joined.size() << " points against " << whole.size();
            }
        };
        check(current, -4, 4, "current");
        check(temperature, 20, 30, "temperature");
        check(charge, -1, 1, "charge");
    }
}

TEST(ReductionTest, SavingAtAnotherSizeReducesForTheSavedWidth) {
    std::vector<double> current;
    // The sawtooth of seven rows on the slow sine makes the values go up and down within a pixel
    // column, so a column needs more than one point.
    for (int i = 0; i < 50'000; ++i) current.push_back(std::sin(i / 50.0) + (i % 7) * 0.1);
    const LogTable table = make_log(current);
    const std::unique_ptr<LogChart> chart = chart_of(table);
    ChartCanvas& canvas = chart->canvas();
    canvas.resize(1200, 800);
    canvas.lay_out();
    const int on_screen = point_count(curve_named(canvas, "current_curve"));
    // Up to four points for each pixel column and a few over. The lower bound, 2,400, shows that
    // the curve was reduced for more than half the canvas's width.
    EXPECT_LE(on_screen, 4 * 1200 + 8);
    EXPECT_GT(on_screen, 4 * 600);

    const QPixmap small = canvas.toPixmap(300, 200);
    EXPECT_EQ(small.width(), 300);
    // Read right after the saving, while the curve still holds the points made for it. The bound
    // is 1,208 and the screen had more than 2,400, so points left from the screen could not pass.
    EXPECT_LE(point_count(curve_named(canvas, "current_curve")), 4 * 300 + 8) << "drawn for the file's width";
}

TEST(ReductionTest, DenseViewsDrawWithoutAntialiasingAndSparseOnesWithIt) {
    std::vector<double> current;
    for (int i = 0; i < 20'000; ++i) current.push_back(std::sin(i / 30.0));
    const LogTable table = make_log(current);
    const std::unique_ptr<LogChart> chart = chart_of(table);
    ChartCanvas& canvas = chart->canvas();
    canvas.resize(900, 560);
    canvas.lay_out();
    const QCPAbstractPlottable* curve = curve_named(canvas, "current_curve");
    // 20,000 rows on at most 900 pixels are 22 or more to a column.
    EXPECT_FALSE(curve->antialiased()) << "strokes up and down each pixel column";
    time_axis(*chart)->setRange(100, 200);
    // The flag is read after a replot, since the new range alone draws nothing.
    canvas.replot();
    EXPECT_TRUE(curve->antialiased()) << "slanted lines between a hundred rows";
}

TEST(ReductionTest, VisibleRowsAndTheirStatisticsFollowTheView) {
    std::vector<double> current;
    std::vector<double> temperature;
    for (int i = 0; i < 3'000; ++i) {
        // Every fifth current is missing, rows 1,000 and 2,000 at the two ends of the view among
        // them; they count as visible all the same.
        current.push_back(i % 5 == 0 ? missing : std::sin(i / 40.0) * 4);
        temperature.push_back(20 + i % 13);
    }
    const LogTable table = make_log(current, temperature);
    const std::unique_ptr<LogChart> chart = chart_of(table);
    int changes = 0;
    QObject::connect(chart.get(), &LogChart::visible_range_changed, [&] { ++changes; });
    time_axis(*chart)->setRange(999.5, 2000.2);
    chart->canvas().replot();
    // Setting the range and replotting must tell of the change once, not once for each step.
    EXPECT_EQ(changes, 1);
    const std::vector<RowRange> rows = chart->visible_rows();
    ASSERT_EQ(rows.size(), 1u);
    // The range from 999.5 to 2000.2 holds the whole positions 1,000 to 2,000, and `end` is one
    // past the last row, hence 2,001.
    EXPECT_EQ(rows[0], (RowRange{1000, 2001}));
    const RangeStatistics fast = chart->range_statistics(rows[0].first, rows[0].end);
    const RangeStatistics plain = compute_range_statistics(table, rows[0].first, rows[0].end);
    // The total is allowed a rounding difference, as adding the same numbers in another grouping
    // can change the last digits. The others must match exactly.
    EXPECT_NEAR(fast.statistics.total_in, plain.statistics.total_in, 1e-12);
    EXPECT_EQ(fast.statistics.max_pos, plain.statistics.max_pos);
    EXPECT_EQ(fast.statistics.temp_mean, plain.statistics.temp_mean);
    EXPECT_EQ(fast.duration_s, plain.duration_s);
}

TEST(ChartFaultTest, RawExtremeTagsStayInViewWithSmoothingOn) {
    // A spike the moving average flattens: its tags stand above and below the smoothed curve.
    std::vector<double> current(200, 0.5);
    // Averaged over ten rows the spike comes to (40 + 9 * 0.5) / 10 = 4.45 and the dip below to
    // (-30 + 4.5) / 10 = -2.55. A value range fitted to the smoothed curve alone would leave the
    // tags at 40 and -30 outside.
    current[100] = 40;
    current[150] = -30;
    const LogTable table = make_log(current);
    const std::unique_ptr<LogChart> chart = chart_of(table);
    redraw_with(*chart, table, 10);
    ChartCanvas& canvas = chart->canvas();
    canvas.resize(1000, 700);
    canvas.lay_out();
    canvas.replot();
    for (const char* name : {"max_tag", "min_tag"}) {
        const auto* tag = qobject_cast<ValueTag*>(item_named(canvas, name));
        ASSERT_TRUE(tag) << name;
        EXPECT_TRUE(value_axis(canvas.current_panel())->range().contains(tag->position->coords().y())) << name;
        EXPECT_TRUE(QRectF(canvas.current_panel()->rect()).contains(tag->position->pixelPosition())) << name;
    }
}

TEST(ChartFaultTest, AxisNumbersAreWrittenWithAPointUnderAnyLocale) {
    // Holds the default in force before the next line replaces it.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const LogTable table = make_log({0.25, 1.5, 2.75, 0.5}, std::vector<double>{20.5, 21.25, 20.75, 21.5});
    const std::unique_ptr<LogChart> chart = chart_of(table);
    // Put back as soon as the chart is built, ahead of the assertions, so that an early return
    // can't leave later tests under the Russian locale.
    QLocale::setDefault(previous);
    ChartCanvas& canvas = chart->canvas();
    canvas.resize(800, 600);
    canvas.lay_out();
    canvas.replot();
    for (QCPAxisRect* panel : {canvas.current_panel(), canvas.temperature_panel()}) {
        const QVector<QString> labels = value_axis(panel)->tickVectorLabels();
        ASSERT_FALSE(labels.isEmpty());
        // At least one label must have a fraction; with whole numbers only, the check for commas
        // would prove nothing.
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const QString& l) { return l.contains('.'); }));
        for (const QString& label : labels) EXPECT_FALSE(label.contains(',')) << label.toStdString();
    }
}

TEST(ChartFaultTest, ValuesPastThePlottingRangeAreDrawnAtItsEdge) {
    const LogTable table = make_log({1, 9.9e300, -2, -9.9e300, 3}, std::vector<double>{20, 1e280, 21, 22, 23});
    const std::unique_ptr<LogChart> chart = chart_of(table);
    ChartCanvas& canvas = chart->canvas();
    canvas.resize(800, 600);
    canvas.lay_out();
    canvas.replot();
    const QCPRange current = value_axis(canvas.current_panel())->range();
    EXPECT_GE(current.upper, look::value_limit);
    EXPECT_LE(current.lower, -look::value_limit);
    // The range has to reach the limit on both sides and still be one the plotting library
    // accepts.
    EXPECT_TRUE(QCPRange::validRange(current));
    EXPECT_GE(value_axis(canvas.temperature_panel())->range().upper, look::value_limit);
    for (const char* name : {"max_tag", "min_tag", "highest_tag"}) {
        const auto* tag = qobject_cast<ValueTag*>(item_named(canvas, name));
        ASSERT_TRUE(tag) << name;
        // The rect is widened by a pixel on each side, since a tag held at the very edge may land
        // just outside through rounding.
        EXPECT_TRUE(QRectF(tag->clipAxisRect()->rect()).adjusted(-1, -1, 1, 1).contains(tag->position->pixelPosition()))
            << name;
    }
    // Only the drawn place is limited: the text still gives the logged value, written out in full
    // with two decimals.
    EXPECT_EQ(qobject_cast<ValueTag*>(item_named(canvas, "max_tag"))->text(), QString::number(9.9e300, 'f', 2) + "A");
}

TEST(ChartFaultTest, RestyleKeepsTheZoomedTimeRangeAndTheValuesFittedToIt) {
    std::vector<double> current(2'000, 1.0);
    for (std::size_t i = 1'000; i < current.size(); ++i) current[i] = 100;
    const LogTable table = make_log(current);
    const std::unique_ptr<LogChart> chart = chart_of(table);
    chart->show_rows(100, 400);  // fits the values to those rows
    const QCPRange zoomed = time_axis(*chart)->range();
    redraw_with(*chart, table, 5);
    // The range must be exactly equal, not just similar, after a redraw of the same log with
    // another smoothing window.
    EXPECT_EQ(time_axis(*chart)->range(), zoomed);
    const QCPRange values = value_axis(chart->canvas().current_panel())->range();
    EXPECT_TRUE(values.contains(1.0) && values.contains(0.0));
    // Rows from 1,000 on hold 100 and lie outside the view, so an upper end that high would mean
    // the values were fitted to the whole log.
    EXPECT_LT(values.upper, 100) << "fitted to the rows in view";

    // Another log shows all of itself.
    const LogTable other = make_log(std::vector<double>(50, 2.0));
    // The kept view of rows 100 to 400 would show nothing of a log with 50 rows, so the time range
    // has to start afresh and cover positions 0 to 49.
    redraw_with(*chart, other, 0);
    EXPECT_TRUE(time_axis(*chart)->range().contains(0) && time_axis(*chart)->range().contains(49));
}

}  // namespace
}  // namespace logview::chart
