// Colour and smoothing choices: what they redraw, and what they leave alone.
#include "app_fixture.h"

#include "log/util/load_failure.h"
#include "log/table/smoothing.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>

namespace logview::testing {
namespace {

using RestyleTest = AppFixture;

// Drives the window's colour boxes and smoothing buttons and counts, through the recorder, how
// often a figure is built and how often it is redrawn. A load builds a figure; a choice made after
// it redraws that same figure from the table the window holds. Curves, colours, summary text and
// widget pointers are therefore compared around each choice. Faults injected into the redraw or
// the build show what outlives a failure. The counters run on through a test, so they go back to
// zero right before an action whose redraws are counted.
TEST_F(RestyleTest, ChoicesBeforeAnyLoadOnlyChangeTheSelection) {
    choose_color(*app.cb_current(), QStringLiteral("Зелёный"));
    app.rb_ma_10()->click();
    EXPECT_EQ(app.var_ma_type(), SmoothingMode::MA10);
    EXPECT_TRUE(app.rb_ma_10()->isChecked());
    EXPECT_EQ(app.cb_current()->currentText(), QStringLiteral("Зелёный"));
    EXPECT_EQ(app.label_stats()->text(), QStringLiteral("Загрузите CSV для анализа"));
    EXPECT_EQ(recorder.redraws, 0);
    EXPECT_EQ(recorder.builds, 0);
    EXPECT_EQ(app.canvas_widget(), nullptr);

    // The first load uses the colour chosen and sets the smoothing back to off.
    app.load_log(write_rows("log.csv", 20));
    EXPECT_EQ(recorder.builds, 1);
    ASSERT_NE(app.canvas_widget(), nullptr);
    // The green picked before the load arrives as #4CAF50, while the temperature box was never
    // touched and gives its default orange.
    EXPECT_EQ(app.canvas_widget()->colors().current, QColor("#4CAF50"));
    EXPECT_EQ(app.canvas_widget()->colors().temperature, QColor("#FF9800"));
    EXPECT_EQ(app.var_ma_type(), SmoothingMode::Off);
    EXPECT_TRUE(app.rb_ma_none()->isChecked());
    // Smoothing went from MA10 back to off during the load, and that reset must not redraw the
    // figure just built.
    EXPECT_EQ(recorder.redraws, 0);
}

TEST_F(RestyleTest, EachChoiceRedrawsTheRememberedLogAndNothingElse) {
    app.load_log(write_rows("log.csv", 30));
    ASSERT_TRUE(desktop.boxes.empty());
    const std::vector<double> raw = current_series(*app._last_df());
    const std::vector<double> ma5 = smooth_current(raw, 5);
    const std::vector<double> ma10 = smooth_current(raw, 10);
    const QString summary = app.label_stats()->text();
    // A QPointer turns null when its widget is deleted, so a replaced canvas or toolbar fails the
    // comparison below even if the new one lands at the old address.
    const QPointer<QWidget> canvas = app.canvas_widget();
    const QPointer<QWidget> toolbar = app.toolbar();
    const QColor blue("#1976D2"), orange("#FF9800"), green("#4CAF50"), grey("#9E9E9E");

    // The steps build on each other: the colours and series expected in a row include what the
    // rows above it left chosen, so their order matters.
    const struct {
        const char* step;
        std::function<void()> act;
        const std::vector<double>& series;
        QColor current;
        QColor temperature;
    } steps[] = {
        {"MA = 5", [&] { app.rb_ma_5()->click(); }, ma5, blue, orange},
        {"MA = 5 again", [&] { app.rb_ma_5()->click(); }, ma5, blue, orange},
        {"green current keeps MA = 5", [&] { choose_color(*app.cb_current(), QStringLiteral("Зелёный")); }, ma5, green,
         orange},
        {"MA = 10 keeps green", [&] { app.rb_ma_10()->click(); }, ma10, green, orange},
        {"grey temperature", [&] { choose_color(*app.cb_temp(), QStringLiteral("Серый")); }, ma10, green, grey},
        {"same temperature entry again", [&] { choose_color(*app.cb_temp(), QStringLiteral("Серый")); }, ma10, green,
         grey},
        {"off", [&] { app.rb_ma_none()->click(); }, raw, green, grey},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        recorder.redraws = 0;
        step.act();
        // Exactly one redraw also for "MA = 5 again" and the repeated grey entry: picking what is
        // already chosen still redraws.
        ASSERT_EQ(recorder.redraws, 1);
        EXPECT_EQ(values_of(app.canvas_widget()->current_curve()), step.series);
        EXPECT_EQ(app.canvas_widget()->colors().current, step.current);
        EXPECT_EQ(app.canvas_widget()->colors().temperature, step.temperature);

        // The summary stays the same under MA = 5 and MA = 10, so smoothing changes the curve
        // drawn and not the figures told.
        EXPECT_EQ(app.label_stats()->text(), summary);
        EXPECT_EQ(app.canvas_widget(), canvas.data());
        EXPECT_EQ(app.toolbar(), toolbar.data());
        EXPECT_EQ(app._last_df()->row_count(), 30u);
    }
    EXPECT_EQ(recorder.builds, 1) << "restyling redraws the figure, it builds no new one";
    EXPECT_TRUE(desktop.boxes.empty());
}

TEST_F(RestyleTest, FailedRedrawEndsQuietlyAndTheWindowGoesOn) {
    app.load_log(write_rows("log.csv", 10));
    // The fault stays set for both choices below, so the smoothing and the colour each meet a
    // failing redraw.
    recorder.redraw_fault = [] { throw LoadFailure(FailureKind::chart, "injected"); };
    app.rb_ma_5()->click();
    choose_color(*app.cb_current(), QStringLiteral("Красный"));
    EXPECT_EQ(app.var_ma_type(), SmoothingMode::MA5);
    EXPECT_TRUE(desktop.boxes.empty()) << "nothing is reported";

    recorder.redraw_fault = nullptr;
    app.load_log(write_rows("other.csv", 12));
    EXPECT_TRUE(desktop.boxes.empty());
    EXPECT_EQ(app._last_df()->row_count(), 12u);
    recorder.redraws = 0;
    app.rb_ma_10()->click();
    EXPECT_EQ(recorder.redraws, 1);
}

TEST_F(RestyleTest, AfterAFailedChartPhaseTheEarlierFigureTakesTheNewLogAtTheNextRestyle) {
    app.load_log(write_rows("log.csv", 10));
    // Only the build throws, after the read: the window then holds the 40-row table beside a
    // figure drawn from 10 rows.
    recorder.build_fault = [] { throw LoadFailure(FailureKind::chart, "injected"); };
    app.load_log(write_rows("other.csv", 40));
    ASSERT_EQ(desktop.boxes.size(), 1u);
    ASSERT_NE(app.canvas_widget(), nullptr);

    // The earlier figure no longer reads the table it was drawn from, which is
    // gone: drawn at another size it keeps the curves it reduced last.
    app.canvas_widget()->resize(500, 300);
    // grab() paints at once, so the draw at the new size happens here and not at some later event.
    EXPECT_FALSE(app.canvas_widget()->grab().isNull());

    recorder.build_fault = nullptr;
    app.rb_ma_5()->click();
    EXPECT_EQ(app.canvas_widget()->current_curve().size(), 40u);
    // Forty rows a second apart span 39 seconds from first to last.
    EXPECT_EQ(app.canvas_widget()->range_statistics(0, 40).duration_s, 39.0);
}

}  // namespace
}  // namespace logview::testing
