// The load button's workflow: what each outcome leaves behind, the boxes it
// shows, and the progress bar around it.
#include "app_fixture.h"

#include "log/util/load_failure.h"
#include "log/table/series_values.h"
#include "log_follower.h"
#include "phases_window.h"

#include <QAction>
#include <QApplication>
#include <QTableWidget>
#include <QToolBar>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpression>

#include <fstream>
#include <functional>
#include <new>
#include <stdexcept>
#include <ostream>
#include <system_error>

namespace logview::testing {
namespace {

// Cancel closes the dialog without a path, NoSuchFile picks a path that was not written, and
// Content writes the row's text to new.csv and picks that.
enum class Input { Cancel, NoSuchFile, Content };
// Where the run is made to throw. The later the phase, the more of the new log is already in place
// when it fails.
enum class Fault { None, Summary, SummaryOutOfMemory, SummaryThreadRefused, ChartBuild, ChartToolbar };
// Gone is the outcome of a failure that comes after the earlier chart was removed but before a new
// one stands.
enum class Chart { Unchanged, New, Gone };
enum class Box { None, Error, Warning };

// One run of the load button: what is picked, what is made to fail, and the state the window must
// be in afterwards.
struct LoadCase {
    const char* name;
    Input input;
    std::string content;
    Fault fault;
    // What the run leaves behind.
    bool new_table;
    // Smoothing goes back to off together with the new table, so it stays off even when a later
    // phase of the same load fails.
    bool smoothing_off;
    // True once the summary phase has passed, even if building the chart fails after it.
    bool new_summary;
    Chart chart;
    // The one box it shows: exact text, or the failure frame and a kind.
    Box box;
    QString title;
    QString text;
    // For failures whose wording comes from the system or the reader: text is then only the
    // beginning, and the rest need only have the form of a kind and a reason.
    bool text_is_failure_of_kind_only = false;
};

// Test names and failure messages show the row by its name.
void PrintTo(const LoadCase& row, std::ostream* out) { *out << row.name; }

const QString error_title = QStringLiteral("❌ Ошибка");
const QString failure_frame = QStringLiteral("Не удалось загрузить файл:\n");
// Four rows, the third with neither current nor temperature. It still counts as a row, and four
// differs from the three of the earlier log, so the row count tells which table is in place.
const std::string good_log =
    "elapsed_hms,current_A,temperature_C\n00:00:01,4,30\n00:00:02,-3,31\n00:00:03,,\n00:00:04,1,33\n";

// The rows follow the load from its start: up to the end of reading nothing in the window changes,
// in the summary phase the table and smoothing are already new, and in the chart phase the summary
// is new as well. Only the last failure costs the earlier chart.
const LoadCase load_cases[] = {
    {"Cancelled", Input::Cancel, "", Fault::None, false, false, false, Chart::Unchanged, Box::None, "", ""},
    {"UnreadableFile", Input::NoSuchFile, "", Fault::None, false, false, false, Chart::Unchanged, Box::Error,
     error_title, failure_frame, true},
    {"MissingBothColumns", Input::Content, "time,amps\n1,2\n", Fault::None, false, false, false, Chart::Unchanged,
     Box::Error, error_title, QStringLiteral("Не хватает столбцов: ['elapsed_hms', 'current_A']")},
    {"MissingCurrentColumn", Input::Content, "elapsed_hms,temperature_C\n00:00:01,20\n", Fault::None, false, false,
     false, Chart::Unchanged, Box::Error, error_title, QStringLiteral("Не хватает столбцов: ['current_A']")},
    {"HeaderOnly", Input::Content, "elapsed_hms,current_A\n", Fault::None, false, false, false, Chart::Unchanged,
     Box::Warning, QStringLiteral("⚠️"), QStringLiteral("Файл пуст.")},
    {"EmptyFile", Input::Content, "", Fault::None, false, false, false, Chart::Unchanged, Box::Error, error_title,
     failure_frame, true},
    {"Success", Input::Content, good_log, Fault::None, true, true, true, Chart::New, Box::None, "", ""},
    {"FailureInSummaryPhase", Input::Content, good_log, Fault::Summary, true, true, false, Chart::Unchanged,
     Box::Error, error_title, failure_frame + QStringLiteral("SummaryError: injected")},
    {"OutOfMemoryInSummaryPhase", Input::Content, good_log, Fault::SummaryOutOfMemory, true, true, false,
     Chart::Unchanged, Box::Error, error_title, failure_frame + QStringLiteral("MemoryError: "), true},
    // What std::thread throws when the system has no stack or thread left for it.
    {"ThreadRefusedInSummaryPhase", Input::Content, good_log, Fault::SummaryThreadRefused, true, true, false,
     Chart::Unchanged, Box::Error, error_title, failure_frame + QStringLiteral("MemoryError: "), true},
    {"FailureBuildingChart", Input::Content, good_log, Fault::ChartBuild, true, true, true, Chart::Unchanged,
     Box::Error, error_title, failure_frame + QStringLiteral("ChartError: injected")},
    {"FailureAfterOldChartWasRemoved", Input::Content, good_log, Fault::ChartToolbar, true, true, true, Chart::Gone,
     Box::Error, error_title, failure_frame + QStringLiteral("ToolbarError: injected")},
};

// AppFixture is an ordinary fixture, so the parameter comes in through WithParamInterface beside
// it.
class LoadOutcomeTest : public AppFixture, public ::testing::WithParamInterface<LoadCase> {
protected:
    // Sets the one hook that belongs to the fault. Call it only after the earlier log is loaded,
    // or that load would fail too.
    void inject(Fault fault) {
        switch (fault) {
        case Fault::None: break;
        case Fault::Summary: recorder.summary_fault = [] { throw LoadFailure(FailureKind::summary, "injected"); }; break;
        case Fault::SummaryOutOfMemory: recorder.summary_fault = [] { throw std::bad_alloc(); }; break;
        // A refused thread arrives as std::system_error, not std::bad_alloc, yet its row expects
        // the same MemoryError kind in the box.
        case Fault::SummaryThreadRefused:
            recorder.summary_fault = [] {
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            };
            break;
        case Fault::ChartBuild: recorder.build_fault = [] { throw LoadFailure(FailureKind::chart, "injected"); }; break;
        case Fault::ChartToolbar:
            recorder.toolbar_fault = [] { throw LoadFailure(FailureKind::toolbar, "injected"); };
            break;
        }
    }
};

// Each run starts from a window that shows an earlier log with "MA = 10" chosen
// since, so that "unchanged" and "new" can be told apart in every column.
TEST_P(LoadOutcomeTest, LeavesTheWindowAsTheOutcomeRequires) {
    const LoadCase& c = GetParam();
    app.load_log(write_rows("earlier.csv", 3));
    ASSERT_TRUE(desktop.boxes.empty());
    // Chosen after the load because a load turns smoothing off; done earlier, there would be no
    // difference left to see.
    app.rb_ma_10()->click();
    ASSERT_EQ(app.var_ma_type(), SmoothingMode::MA10);

    const QString earlier_summary = app.label_stats()->text();
    // A QPointer turns null when its object is deleted, so the checks below can tell a destroyed
    // chart from one merely replaced.
    const QPointer<QWidget> earlier_canvas = app.canvas_widget();
    const QPointer<QWidget> earlier_toolbar = app.toolbar();
    ASSERT_TRUE(earlier_canvas && earlier_toolbar);
    // Watching starts after the earlier load, so only the showing of the bar in this run is
    // counted; the build counter is set back for the same reason.
    const ShowWatcher bar_shown(*app.progress_bar());
    recorder.builds = 0;

    inject(c.fault);
    switch (c.input) {
    case Input::Cancel: desktop.next_file.reset(); break;
    case Input::NoSuchFile: desktop.next_file = temp_path("no-such-log.csv"); break;
    case Input::Content: desktop.next_file = write_log("new.csv", c.content); break;
    }
    app.btn_load()->click();

    // The dialog, asked once with its title and filters in order.
    ASSERT_EQ(desktop.dialog_titles.size(), 1u);
    EXPECT_EQ(desktop.dialog_titles[0], QStringLiteral("Выберите CSV-файл лога"));
    ASSERT_EQ(desktop.dialog_filters.size(), 2u);
    EXPECT_EQ(desktop.dialog_filters[0].name, QStringLiteral("CSV files"));
    EXPECT_EQ(desktop.dialog_filters[0].pattern, QStringLiteral("*.csv"));
    EXPECT_EQ(desktop.dialog_filters[1].name, QStringLiteral("All files"));
    EXPECT_EQ(desktop.dialog_filters[1].pattern, QStringLiteral("*.*"));

    ASSERT_NE(app._last_df(), nullptr);
    // Four rows are the new log's, three the earlier one's.
    EXPECT_EQ(app._last_df()->row_count(), c.new_table ? 4u : 3u);
    EXPECT_EQ(app.var_ma_type(), c.smoothing_off ? SmoothingMode::Off : SmoothingMode::MA10);
    // The button must agree with the mode, not just the variable behind it.
    EXPECT_TRUE((c.smoothing_off ? app.rb_ma_none() : app.rb_ma_10())->isChecked());
    if (c.new_summary) {
        // The expected summary is worked out again from the table now in place; the next check
        // makes sure it is not also the text of the earlier log.
        EXPECT_EQ(app.label_stats()->text(), statistics_summary(*app._last_df()));
        EXPECT_NE(app.label_stats()->text(), earlier_summary);
    } else {
        EXPECT_EQ(app.label_stats()->text(), earlier_summary);
    }

    // Direct children only: a chart and its toolbar make two, so a leftover widget of the earlier
    // chart would show up in the count.
    const auto children = app.canvas_container()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    switch (c.chart) {
    case Chart::Unchanged:
        EXPECT_EQ(app.canvas_widget(), earlier_canvas.data());
        EXPECT_EQ(app.toolbar(), earlier_toolbar.data());
        EXPECT_EQ(children.size(), 2);
        break;
    case Chart::New:
        EXPECT_TRUE(earlier_canvas.isNull() && earlier_toolbar.isNull()) << "the earlier chart is destroyed";
        ASSERT_NE(app.canvas_widget(), nullptr);
        ASSERT_NE(app.toolbar(), nullptr);
        EXPECT_EQ(children.size(), 2);
        EXPECT_TRUE(children.contains(app.canvas_widget()) && children.contains(app.toolbar()));
        EXPECT_TRUE(app.canvas_widget()->isVisible() && app.toolbar()->isVisible());
        // The toolbar lies below the chart and fills the container's width.
        EXPECT_LT(app.canvas_widget()->geometry().bottom(), app.toolbar()->geometry().top());
        EXPECT_EQ(app.toolbar()->width(), app.canvas_container()->contentsRect().width());
        // Drawn unsmoothed, in the colours selected.
        EXPECT_EQ(recorder.builds, 1);
        // The colours chosen in the two lists must have reached the new chart.
        EXPECT_EQ(app.canvas_widget()->colors().current, QColor("#1976D2"));
        EXPECT_EQ(app.canvas_widget()->colors().temperature, QColor("#FF9800"));
        {
            const SeriesValues drawn = app.canvas_widget()->current_curve();
            // Equal to the raw series of the table, so no smoothing is left from the "MA = 10"
            // chosen before.
            EXPECT_EQ(values_of(drawn), current_series(*app._last_df()));
        }
        break;
    case Chart::Gone:
        // Both pointers of the window must be null as well, so that nothing goes on using the
        // deleted widgets.
        EXPECT_TRUE(earlier_canvas.isNull() && earlier_toolbar.isNull());
        EXPECT_EQ(app.canvas_widget(), nullptr);
        EXPECT_EQ(app.toolbar(), nullptr);
        EXPECT_TRUE(children.isEmpty());
        break;
    }

    if (c.box == Box::None) {
        // The message behind << is built only if the check fails, that is, when there is a first
        // box to quote.
        EXPECT_TRUE(desktop.boxes.empty()) << desktop.boxes[0].text.toStdString();
    } else {
        ASSERT_EQ(desktop.boxes.size(), 1u);
        const ShownBox& box = desktop.boxes[0];
        EXPECT_EQ(box.kind, c.box == Box::Error ? ShownBox::Error : ShownBox::Warning);
        EXPECT_EQ(box.title, c.title);
        if (c.text_is_failure_of_kind_only) {
            EXPECT_TRUE(box.text.startsWith(c.text)) << box.text.toStdString();
            // What follows the fixed opening must be a single word, a colon, a space and some
            // reason, as in "ParseError: ...".
            const QString reason = box.text.mid(failure_frame.size());
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\w+: \\S")).match(reason).hasMatch()) << reason.toStdString();
        } else {
            EXPECT_EQ(box.text, c.text);
        }
        // Recorded at the moment the box was shown; by now the bar is hidden again, as the next
        // checks require.
        EXPECT_TRUE(box.bar_visible) << "the bar stays up until the box is closed";
    }

    // Holds for each outcome, failures included: the bar is hidden and back at zero.
    EXPECT_FALSE(app.progress_bar()->isVisible());
    EXPECT_EQ(app.progress_var(), 0.0);
    EXPECT_EQ(app.progress_bar()->value(), 0);
    if (c.input == Input::Cancel)
        EXPECT_TRUE(bar_shown.values_at_show.empty()) << "cancelling never shows the bar";
    else
        EXPECT_EQ(bar_shown.values_at_show, std::vector<int>{0}) << "shown once, at 0";
}

// The row's name becomes part of the test's name, which is why the names hold letters only.
INSTANTIATE_TEST_SUITE_P(Outcomes, LoadOutcomeTest, ::testing::ValuesIn(load_cases),
                         [](const ::testing::TestParamInfo<LoadCase>& row) { return row.param.name; });

using ProgressTest = AppFixture;

TEST_F(ProgressTest, BarAdvancesChunkByChunkWhileReading) {
    std::vector<int> shown_values;
    // valueChanged fires only on a change, so the starting 0 is not reported.
    QObject::connect(app.progress_bar(), &QProgressBar::valueChanged, [&](int value) {
        // Leaves out what is set while the bar is hidden: the value ends at 0, yet the list below
        // ends at 1000, so the reset comes after hiding.
        if (app.progress_bar()->isVisible()) shown_values.push_back(value);
    });
    app.load_log(write_rows("large.csv", 12000));
    ASSERT_TRUE(desktop.boxes.empty());
    // 5000-row chunks of 12000 rows: 41.7 %, 83.3 %, 100 % on a 0..1000 bar.
    EXPECT_EQ(shown_values, (std::vector<int>{417, 833, 1000}));
    EXPECT_FALSE(app.progress_bar()->isVisible());
    EXPECT_EQ(app.progress_bar()->value(), 0);
}

// Forward the bar moves by a fiftieth at least, or to its end; back at once.
TEST_F(ProgressTest, BarMovesForwardByAFiftiethAtLeast) {
    // The steps run in order on one bar of 0 to 1000, where a fiftieth is 20. From 20, 3.9 % would
    // be 39, only 19 further, so the bar stays; 4.0 % gives 40 and moves it. From 999 to 1000 is a
    // single step, but it is the end. 10 % after 50 % goes back at once.
    const struct {
        double percent;
        int shown;
    } steps[] = {{0.5, 0}, {1.9, 0}, {2.0, 20}, {3.9, 20}, {4.0, 40}, {99.9, 999}, {100.0, 1000}, {0.0, 0}, {50.0, 500}, {10.0, 100}};
    for (const auto& step : steps) {
        app.set_progress(step.percent);
        EXPECT_EQ(app.progress_bar()->value(), step.shown) << step.percent << " %";
        // The exact percentage is kept even when the bar does not move for it.
        EXPECT_EQ(app.progress_var(), step.percent);
    }
}

using AfterFailedLoadTest = AppFixture;

// A load that fails in its summary or chart phase leaves the earlier figure on
// screen: it keeps working on the table it shows (zoom, data cursor, range
// figures) until a restyle redraws it from _last_df.
TEST_F(AfterFailedLoadTest, EarlierFigureKeepsWorkingOnItsOwnTable) {
    // Each case names a phase and sets the hook that makes it fail during the second load.
    struct Case {
        const char* name;
        std::function<void(RecordingHooks&)> inject;
    };
    const Case cases[] = {
        {"summary phase", [](RecordingHooks& r) { r.summary_fault = [] { throw LoadFailure(FailureKind::summary, "x"); }; }},
        {"chart phase", [](RecordingHooks& r) { r.build_fault = [] { throw LoadFailure(FailureKind::chart, "x"); }; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the fault left by the previous case; otherwise the earlier log could not be
        // loaded at all.
        recorder = {};
        desktop.boxes.clear();
        app.load_log(write_log("earlier.csv", "elapsed_hms,current_A,temperature_C\n"
                                              "0:00:01,4,30\n0:00:02,-3,31\n0:00:03,2,32\n"));
        // Held across the failing load on purpose: the check below wants this very object still in
        // place.
        chart::LogChart* figure = app.canvas_widget();
        ASSERT_NE(figure, nullptr);

        c.inject(recorder);
        app.load_log(write_rows("new.csv", 40));
        ASSERT_EQ(desktop.boxes.size(), 1u);
        ASSERT_EQ(app.canvas_widget(), figure) << "the earlier figure stays";
        // From here the window and the figure differ: _last_df is the new table of 40 rows while
        // the figure still draws its own three.
        ASSERT_EQ(app._last_df()->row_count(), 40u);

        figure->show_rows(1, 2);  // a zoom redraws from the figure's own table
        QApplication::processEvents();
        // The zoom changes what is visible, not the curve, which still has all three values of the
        // earlier log.
        EXPECT_EQ(values_of(figure->current_curve()), (std::vector<double>{4, -3, 2}));
        const std::optional<chart::CursorReading> reading = figure->reading_at(1);
        ASSERT_TRUE(reading.has_value()) << "the data cursor reads the rows shown";
        // Row 1 of the earlier log, with -3 A and 31 degrees.
        EXPECT_EQ(reading->current, -3);
        EXPECT_EQ(reading->temperature, 31);
        // Over rows 0 to 2 the largest positive current is 4, the value of row 0.
        EXPECT_DOUBLE_EQ(figure->range_statistics(0, 3).statistics.max_pos, 4);
        // The line under the chart covers only the rows in view. Row 0 with its 4 A is outside, so
        // the maximum is the 2 A of row 2.
        EXPECT_TRUE(plain_text(*app.range_line()).contains(QStringLiteral("макс (+) 2.00 А")))
            << plain_text(*app.range_line()).toStdString();

        // The fault has to go first, or the restyle would run into it when it builds the drawing.
        recorder = {};
        app.rb_ma_none()->click();  // a restyle draws _last_df
        // The same figure now draws the 40-row table: a restyle keeps the chart object and changes
        // what it shows.
        EXPECT_EQ(values_of(figure->current_curve()), current_series(*app._last_df()));
        ASSERT_TRUE(figure->reading_at(0).has_value());
        EXPECT_EQ(figure->reading_at(0)->current, app._last_df()->current_A()[0]);
    }
}

// The phase analysis and following come after the chart is shown: their
// failures are told under the chart and in the phases window, never as a
// failed load.
TEST_F(AfterFailedLoadTest, FailuresAfterTheChartIsShownAreNotTheLoads) {
    app.load_log(write_rows("earlier.csv", 30));
    // The phases window is opened before the failure, so that there is a window holding old phases
    // which must be emptied.
    app.show_phases();
    ASSERT_NE(app.phases_window(), nullptr);

    recorder.analysis_fault = [] { throw std::runtime_error("сбой анализа"); };
    app.load_log(write_rows("new.csv", 40));
    EXPECT_TRUE(desktop.boxes.empty()) << desktop.boxes[0].text.toStdString();
    ASSERT_NE(app.canvas_widget(), nullptr);
    // The same table object, not merely an equal one: the chart was built for the new log although
    // the analysis failed.
    EXPECT_EQ(app.canvas_widget()->table(), app._last_df());
    EXPECT_EQ(app._last_df()->row_count(), 40u);
    EXPECT_FALSE(app.analysis().has_value());
    // The range figures do not depend on the phases; they still come first, with the reason for
    // the missing phases after them.
    EXPECT_TRUE(plain_text(*app.range_line()).startsWith(QStringLiteral("Видимый участок: ")));
    EXPECT_TRUE(plain_text(*app.range_line()).contains(QStringLiteral("фазы не найдены: сбой анализа")))
        << plain_text(*app.range_line()).toStdString();
    EXPECT_TRUE(app.phases_window()->failure_label()->text().contains(QStringLiteral("сбой анализа")));
    EXPECT_EQ(app.phases_window()->phases_table()->rowCount(), 0) << "no phases of the earlier log";
    auto* phases = app.toolbar()->findChild<QAction*>(QStringLiteral("phases_action"));
    ASSERT_NE(phases, nullptr);
    // The action stays in the toolbar but is switched off, since there is nothing to show.
    EXPECT_FALSE(phases->isEnabled());
    ASSERT_NE(app.follower()->follow_action(), nullptr) << "following is set up all the same";

    // Only one fault at a time: the analysis works again for the third log, and setting up the
    // following fails instead.
    recorder.analysis_fault = nullptr;
    recorder.follow_fault = [] { throw std::runtime_error("сбой слежения"); };
    app.load_log(write_rows("third.csv", 50));
    EXPECT_TRUE(desktop.boxes.empty()) << desktop.boxes[0].text.toStdString();
    EXPECT_EQ(app._last_df()->row_count(), 50u);
    ASSERT_TRUE(app.analysis().has_value());
    // A successful analysis takes away the failure text of the load before.
    EXPECT_TRUE(app.phases_window()->failure_label()->isHidden());
    EXPECT_EQ(app.follower()->follow_action(), nullptr);
    // isHidden asks about the notice itself, whether or not its parents are on screen.
    EXPECT_FALSE(app.follower()->notice()->isHidden());
    EXPECT_TRUE(app.follower()->notice_label()->text().contains(QStringLiteral("сбой слежения")));
}

using SkipBadRowsTest = AppFixture;

// A row whose fault is its own offers "Загрузить без плохих строк"; without
// it the box and the outcome are the design's; with it the log is loaded
// without the row, the line under the chart names it, and following skips an
// appended bad row and goes on.
TEST_F(SkipBadRowsTest, TheBoxOffersTheLoadWithoutThemAndFollowingSkipsThemToo) {
    std::string log = "elapsed_hms,current_A,temperature_C\n";
    for (int i = 0; i < 150; ++i) log += "0:00:" + std::to_string(10 + i % 50) + "," + std::to_string(i % 5) + ",20\n";
    // Text after a closing quote breaks this row alone; the lines around it can still be read.
    log += "0:09:59,\"1\"5,20\n";  // line 152
    log += "0:10:00,2,21\n";
    const std::filesystem::path path = write_log("bad_row.csv", log);

    app.load_log(path);  // the box's first button: nothing loaded
    ASSERT_EQ(desktop.boxes.size(), 1u);
    EXPECT_EQ(desktop.boxes[0].offered, QStringLiteral("Загрузить без плохих строк"));
    EXPECT_TRUE(desktop.boxes[0].text.contains(QStringLiteral("ParseError"))) << desktop.boxes[0].text.toStdString();
    // Declining the offer leaves the window with no log, as with any other failed read.
    EXPECT_FALSE(app._last_df());

    // The same file again, now with the offer accepted. The box still appears first, which makes
    // two in all, and the load without the bad row adds no third.
    desktop.next_offer_taken = true;
    app.load_log(path);
    ASSERT_EQ(desktop.boxes.size(), 2u) << "no box after the load without bad rows";
    ASSERT_TRUE(app._last_df());
    // The 150 good rows and the one after the bad row.
    EXPECT_EQ(app._last_df()->row_count(), 151u);
    EXPECT_TRUE(plain_text(*app.range_line()).contains(QStringLiteral("Пропущено строк: 1 (строка 152)")))
        << plain_text(*app.range_line()).toStdString();

    // The phases window's quality report names them too.
    app.toolbar()->findChild<QAction*>(QStringLiteral("phases_action"))->trigger();
    ASSERT_NE(app.phases_window(), nullptr);
    const QTableWidget& quality = *app.phases_window()->quality_table();
    ASSERT_GT(quality.rowCount(), 0);
    // The skipped rows are the last entry of the report, with the same count and line number as
    // under the chart.
    EXPECT_EQ(quality.item(quality.rowCount() - 1, 0)->text(), QStringLiteral("Пропущено строк"));
    EXPECT_EQ(quality.item(quality.rowCount() - 1, 1)->text(), QStringLiteral("1 (строка 152)"));

    // A logger that loses power in the middle of a line again, then writes on.
    app.follower()->follow_action()->trigger();
    std::ofstream(path, std::ios::binary | std::ios::app) << "0:10:01,3,x,9\n0:10:02,4,22\n";
    app.follower()->look_now();
    // 151 rows and one more, since the bad line adds none.
    EXPECT_EQ(app._last_df()->row_count(), 152u);
    EXPECT_TRUE(app.follower()->following());
    // The count goes on from the load, and the numbers are lines of the file, with the header and
    // skipped lines included: 152 from the load, 154 from following.
    EXPECT_TRUE(plain_text(*app.range_line()).contains(QStringLiteral("Пропущено строк: 2 (строки 152, 154)")))
        << plain_text(*app.range_line()).toStdString();
}

}  // namespace
}  // namespace logview::testing
