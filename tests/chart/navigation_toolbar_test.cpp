// The navigation toolbar: view history, modes, saving, readout, and a canvas destroyed first.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QWidgetAction>

#include "chart/log_chart.h"
#include "chart_canvas.h"
#include "chart_test_tables.h"
#include "data_cursor.h"
#include "navigation_toolbar.h"

#include <functional>
#include <limits>
#include <optional>

namespace logview::chart {
namespace {

using testing::make_log;

// Drives the chart's navigation toolbar with synthetic mouse, wheel and key input and checks what
// it does to the chart's view, its history, saved pictures, readout and markers. The fixture
// builds a chart from a ten-row log, sizes and replots its hidden canvas, then takes a toolbar
// from it; that order matters, because the tests turn data coordinates into pixels and compare
// against the view stored at the end of the setup. The chart and the toolbar have separate owners,
// so a test can destroy the canvas while the toolbar lives on. The marker test builds its own
// chart, from a log whose rows share positions, and the cursor text test needs no chart.
class NavigationToolbarTest : public ::testing::Test {
protected:
    // Also called from a test body to rebuild the fixture. On such a second call the new chart
    // replaces the old one while the old toolbar still exists, so the rebuild relies on a toolbar
    // outliving its canvas.
    void SetUp() override {
        // Ten rows at ten positions, so in this log a row's index equals its position: row 3 holds
        // -1 A and 23 degrees. The readout checks count on these numbers.
        table_ = make_log({1, 2, 3, -1, 0, 5, 4, 3, 2, 1}, std::vector<double>{20, 21, 22, 23, 24, 25, 26, 27, 28, 29});
        canvas_widget_ = build_chart(table_, unsmoothed_series(table_), {QColor("#1976D2"), QColor("#FF9800")});
        canvas_ = &canvas_widget_->canvas();
        canvas_->resize(1200, 800);
        canvas_->setViewport(canvas_->rect());  // a hidden widget gets no resize event
        // The replot lays out the panels. Until it has run, the panel rectangles and the
        // coordinate-to-pixel mapping do not match the 1200 x 800 canvas.
        canvas_->replot();
        toolbar_widget_ = canvas_widget_->make_toolbar();
        // The cast yields null for a toolbar of another type, and the assertion then keeps the
        // test body from running with a null toolbar_.
        toolbar_ = qobject_cast<NavigationToolbar*>(toolbar_widget_.get());
        ASSERT_TRUE(toolbar_);
        // Taken before a test moves anything, as a copy by value, so it stays the reference for
        // home() and for stepping back to the first entry.
        home_view_ = canvas_->view();
    }

    // Stands in for a finished user zoom. Changing the axis range from code adds no history entry
    // by itself, so the view has to be recorded explicitly. The range is set on the lower panel,
    // and the tests read it back through the canvas's common view.
    void zoom_time_to(double lower, double upper) {
        canvas_->temperature_panel()->axis(QCPAxis::atBottom)->setRange(lower, upper);
        toolbar_->record_view();
    }

    LogTable table_;
    std::unique_ptr<LogChart> canvas_widget_;
    ChartCanvas* canvas_ = nullptr;
    // Declared after the chart, so it is destroyed before it in an ordinary teardown; the reverse
    // order has a test of its own.
    std::unique_ptr<QWidget> toolbar_widget_;
    NavigationToolbar* toolbar_ = nullptr;
    ChartView home_view_;
};

TEST_F(NavigationToolbarTest, HistoryStartsAtTheNewChartsViewAndWalksBackAndForth) {
    EXPECT_EQ(toolbar_->history_size(), 1u);
    EXPECT_FALSE(toolbar_->back_action()->isEnabled());
    EXPECT_FALSE(toolbar_->forward_action()->isEnabled());

    // The history becomes: home view, time 2 to 5, and then the same time with the current axis at
    // 0 to 1. The second change leaves the time alone, so one step back must still show 2 to 5.
    zoom_time_to(2, 5);
    canvas_->current_panel()->axis(QCPAxis::atLeft)->setRange(0, 1);
    toolbar_->record_view();
    const ChartView zoomed = canvas_->view();
    EXPECT_EQ(toolbar_->history_size(), 3u);
    toolbar_->record_view();  // nothing changed: no new entry
    EXPECT_EQ(toolbar_->history_size(), 3u);

    toolbar_->back();
    EXPECT_EQ(canvas_->view().time, QCPRange(2, 5));
    EXPECT_TRUE(toolbar_->forward_action()->isEnabled());
    toolbar_->forward();
    EXPECT_EQ(canvas_->view(), zoomed);
    toolbar_->home();
    EXPECT_EQ(canvas_->view(), home_view_);
    // Reads the lower panel's own axis, not the combined view, to show that the range reached the
    // widget and that both panels follow.
    EXPECT_EQ(canvas_->temperature_panel()->axis(QCPAxis::atBottom)->range(), home_view_.time);

    // Navigating somewhere new from an earlier view drops the views ahead of it.
    zoom_time_to(1, 3);
    // Home stood on the first of three entries. Recording from there drops the two ahead and
    // appends the new view: 1 + 1 = 2.
    EXPECT_EQ(toolbar_->history_size(), 2u);
    EXPECT_FALSE(toolbar_->forward_action()->isEnabled());
}

TEST_F(NavigationToolbarTest, WheelZoomsTheTimeAxisAndARunOfStepsIsOneHistoryEntry) {
    const QPointF centre = QRectF(canvas_->current_panel()->rect()).center();
    for (int step = 0; step < 3; ++step) {
        // An angle delta of 120 is one notch of an ordinary wheel, and its positive sign zooms in.
        // The pointer rests on the middle of the upper panel.
        QWheelEvent wheel(centre, canvas_->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas_, &wheel);
        // Lets work queued by the event, such as a deferred replot, run before the next notch
        // arrives.
        QApplication::processEvents();
    }
    const ChartView view = canvas_->view();
    EXPECT_LT(view.time.size(), home_view_.time.size());
    EXPECT_EQ(view.current, home_view_.current);  // the value axis keeps its range
    // The home view plus one entry for all three notches, which is why a single step back lands on
    // the home view.
    EXPECT_EQ(toolbar_->history_size(), 2u);
    toolbar_->back();
    EXPECT_EQ(canvas_->view(), home_view_);
}

// The toolbar's mode shows up in two canvas settings: panning turns on range dragging, zooming
// turns on the selection rectangle, and with no mode both are off. Both settings are checked at
// the switches, since leaving both on would make one drag do two things.
TEST_F(NavigationToolbarTest, PanAndZoomModesExcludeEachOther) {
    toolbar_->pan_action()->trigger();
    EXPECT_EQ(toolbar_->mode(), NavigationToolbar::Mode::pan);
    EXPECT_TRUE(canvas_->interactions().testFlag(QCP::iRangeDrag));
    EXPECT_EQ(canvas_->selectionRectMode(), QCP::srmNone);

    // Goes straight from pan to zoom without leaving pan first, so the toolbar itself has to
    // uncheck the other action and withdraw range dragging.
    toolbar_->zoom_action()->trigger();
    EXPECT_EQ(toolbar_->mode(), NavigationToolbar::Mode::zoom);
    EXPECT_FALSE(toolbar_->pan_action()->isChecked());
    EXPECT_FALSE(canvas_->interactions().testFlag(QCP::iRangeDrag));
    EXPECT_EQ(canvas_->selectionRectMode(), QCP::srmZoom);

    toolbar_->zoom_action()->trigger();  // a second click leaves the mode
    EXPECT_EQ(toolbar_->mode(), NavigationToolbar::Mode::none);
    EXPECT_EQ(canvas_->selectionRectMode(), QCP::srmNone);
    EXPECT_TRUE(canvas_->interactions().testFlag(QCP::iRangeZoom));  // the wheel always zooms
}

TEST_F(NavigationToolbarTest, DraggedRectangleZoomsThatPanelAndPanMovesTheView) {
    // Sends one full left-button drag. The button fields follow Qt's convention: a move names no
    // button of its own but reports the left one as held, and the release reports none still held.
    const auto drag = [&](QPointF from, QPointF to) {
        QMouseEvent press(QEvent::MouseButtonPress, from, canvas_->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(canvas_, &press);
        QMouseEvent move(QEvent::MouseMove, to, canvas_->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(canvas_, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, canvas_->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(canvas_, &release);
        QApplication::processEvents();
    };
    QCPAxis* time = canvas_->current_panel()->axis(QCPAxis::atBottom);
    QCPAxis* current = canvas_->current_panel()->axis(QCPAxis::atLeft);
    // Converts with the ranges in force at the moment of the call, so the end points of a drag are
    // fixed in pixels before the drag changes the axes.
    const auto at = [&](double x, double y) { return QPointF(time->coordToPixel(x), current->coordToPixel(y)); };

    toolbar_->set_mode(NavigationToolbar::Mode::zoom);
    // Drags from the upper left corner (2, 3) to the lower right (6, 1). The time range becomes 2
    // to 6 and the current range 1 to 3, with the lower bound first although the drag began at the
    // higher current. The tolerance allows for pixel rounding.
    drag(at(2, 3), at(6, 1));
    EXPECT_NEAR(time->range().lower, 2, 0.05);
    EXPECT_NEAR(time->range().upper, 6, 0.05);
    EXPECT_NEAR(current->range().lower, 1, 0.05);
    EXPECT_NEAR(current->range().upper, 3, 0.05);
    // The rectangle was drawn in the upper panel: the lower panel takes over its time range but
    // keeps its own temperature range.
    EXPECT_EQ(canvas_->temperature_panel()->axis(QCPAxis::atBottom)->range(), time->range());
    EXPECT_EQ(canvas_->view().temperature, home_view_.temperature);
    EXPECT_EQ(toolbar_->history_size(), 2u);

    toolbar_->set_mode(NavigationToolbar::Mode::pan);
    canvas_->replot();  // pixel mapping of the zoomed view
    // A copy, because the axis range changes during the drag. Here it is about 2 to 6, and the pan
    // should bring it to about 3 to 7.
    const QCPRange before = time->range();
    drag(at(4, 2), at(3, 2));  // drag one position to the left: the view moves one to the right
    EXPECT_NEAR(time->range().lower, before.lower + 1, 0.05);
    EXPECT_NEAR(time->range().upper, before.upper + 1, 0.05);
    // Home, the rectangle zoom and the pan: a whole drag counts as one entry, however many moves
    // it contains.
    EXPECT_EQ(toolbar_->history_size(), 3u);

    toolbar_->home();
    EXPECT_EQ(canvas_->view(), home_view_);
}

TEST_F(NavigationToolbarTest, SavesPngPdfAndSvgThroughTheChosenPath) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString chosen;
    QStringList failures;
    // Replaces the file dialog and the error message, so saving runs without a user. Both
    // callbacks capture by reference: assigning to chosen decides where the next save goes, and
    // failures gathers the reported messages.
    toolbar_->set_save_dialogs({[&](QWidget*) { return chosen; },
                                [&](QWidget*, const QString& message) { failures << message; }});

    canvas_widget_->set_document_name(QStringLiteral("cycle.csv"));
    for (const char* name : {"chart.png", "chart.pdf", "chart.svg"}) {
        chosen = dir.filePath(QString::fromLatin1(name));
        toolbar_->save_action()->trigger();
        // A file that was not written has size 0 here, so this catches a missing file as well as a
        // nearly empty one.
        EXPECT_GT(QFileInfo(chosen).size(), 1000) << name;
    }
    EXPECT_EQ(QImage(dir.filePath(QStringLiteral("chart.png"))).size(), 2 * canvas_->size()) << "twice the screen";
    // An unreadable file gives an empty array, so the contains() checks fail without a separate
    // check for opening.
    const auto text_of = [&](const char* name) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // PDF lengths are in points, 72 to the inch: 12 x 72 = 864 and 8 x 72 = 576.
    EXPECT_TRUE(text_of("chart.pdf").contains("/MediaBox [0 0 864.000000 576.000000]")) << "a page of 12 x 8 inches";
    EXPECT_TRUE(text_of("chart.svg").contains("<title>cycle.csv</title>"));
    EXPECT_EQ(canvas_->viewport(), canvas_->rect()) << "back to the screen's layout after the PDF";
    const QImage png(dir.filePath(QStringLiteral("chart.png")));
    EXPECT_EQ(png.text(QStringLiteral("Title")), QStringLiteral("cycle.csv"));
    // The saved picture's first line names the log: a picture of a chart without a name has none.
    const auto dark_pixels = [](const QImage& picture) {
        // Counts pixels with a grey value below 128. Both pictures show the same chart, so the
        // surplus in the named one comes from its caption.
        int dark = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) dark += static_cast<int>(qGray(picture.pixel(x, y)) < 128);
        return dark;
    };
    canvas_widget_->set_document_name(QString());
    chosen = dir.filePath(QStringLiteral("unnamed.png"));
    toolbar_->save_action()->trigger();
    // The name has to be put back before the caption is checked, since the unnamed picture needed
    // it empty.
    canvas_widget_->set_document_name(QStringLiteral("cycle.csv"));
    EXPECT_GT(dark_pixels(png), dark_pixels(QImage(chosen)) + 400) << "the caption's letters";
    EXPECT_EQ(canvas_->saved_caption(), QStringLiteral("cycle.csv"));
    // The second member of the series settings is the smoothing window. With 10 rows the caption
    // gains the MA10 part after the document name.
    canvas_widget_->redraw(table_, {time_positions_of(table_), 10}, {QColor("#1976D2"), QColor("#FF9800")});
    EXPECT_EQ(canvas_->saved_caption(), QStringLiteral("cycle.csv · MA10"));
    chosen = dir.filePath(QStringLiteral("no_suffix"));
    toolbar_->save();
    EXPECT_TRUE(QFileInfo::exists(chosen + QStringLiteral(".png")));

    // An empty path means the user cancelled, which must not be reported as a failure. The two
    // saves into a folder that does not exist must be, one through PNG and one through SVG, hence
    // exactly two messages.
    chosen.clear();  // cancelled
    toolbar_->save();
    chosen = dir.filePath(QStringLiteral("missing_folder/chart.png"));
    toolbar_->save();
    chosen = dir.filePath(QStringLiteral("missing_folder/chart.svg"));
    toolbar_->save();
    ASSERT_EQ(failures.size(), 2);
    EXPECT_TRUE(failures.front().contains(QStringLiteral("missing_folder")));
}

TEST_F(NavigationToolbarTest, DataCursorShowsTheFirstRowAtTheNearestPositionFromTheFullData) {
    QCPAxisRect* upper = canvas_->current_panel();
    // Anywhere up and down the panel: the cursor reads the row, not the pointer's height.
    const auto at = [](QCPAxisRect* panel, double x, double y) {
        return QPointF(panel->axis(QCPAxis::atBottom)->coordToPixel(x), panel->axis(QCPAxis::atLeft)->coordToPixel(y));
    };
    // Position 3.3 is nearest to 3, so row 3 is read: -1 A and 23 degrees. The pointer's height of
    // 4 does not appear in the text.
    toolbar_->show_readout_at(at(upper, 3.3, 4));
    EXPECT_EQ(toolbar_->readout(), QStringLiteral("Время: 0:00:03   Ток: -1.000 A   Темп.: 23.0 °C"));
    EXPECT_TRUE(toolbar_->cursor_visible());
    EXPECT_EQ(toolbar_->cursor_position(), 3.0);

    QCPAxisRect* lower = canvas_->temperature_panel();
    // The lower panel gives the same kind of readout, with both quantities: 8.6 is nearest to 9,
    // the last row, with 1 A and 29 degrees.
    toolbar_->show_readout_at(at(lower, 8.6, 25.5));
    EXPECT_EQ(toolbar_->readout(), QStringLiteral("Время: 0:00:09   Ток: 1.000 A   Темп.: 29.0 °C"));

    // Smoothed: the drawn value beside the reading.
    // Smoothed over 5 rows, row 0 averages rows 0..2: (1 + 2 + 3) / 3.
    canvas_widget_->redraw(table_, {canvas_widget_->series().positions, 5}, {QColor("#1976D2"), QColor("#FF9800")});
    toolbar_->show_readout_at(at(upper, 0, 0));
    EXPECT_EQ(toolbar_->readout(), QStringLiteral("Время: 0:00:00   Ток: 1.000 A   Сглаж.: 2.000 A   Темп.: 20.0 °C"));

    // Leaving the panels must clear the text and hide the cursor, not keep the last row on show.
    toolbar_->show_readout_at({1, 1});  // outside both panels
    EXPECT_EQ(toolbar_->readout(), QString());
    EXPECT_FALSE(toolbar_->cursor_visible());
}

TEST(DataCursorTest, FirstRowOfAPositionAcrossRunsAndMissingValuesAsDashes) {
    TextColumn labels;
    // The labels get positions a = 0, b = 1, c = 2 and d = 3. The two neighbouring b rows share
    // one position, and a new run starts where the position falls back, at rows 4 and 6.
    for (const char* label : {"a", "b", "b", "c", "a", "d", "b"}) labels.push_back(label);
    const TimePositions positions = compute_time_positions(labels);  // a b c | a d | b: three runs
    // Position 1 occurs at rows 1, 2 and 6, and the first of them counts. Position 4 is held by no
    // row, so the result is empty rather than a neighbouring row.
    const std::vector<std::optional<std::size_t>> first_rows = {0, 1, 3, 5, std::nullopt};
    for (std::size_t position = 0; position < first_rows.size(); ++position)
        EXPECT_EQ(first_row_at(positions, position), first_rows[position]) << position;

    // NaN and an empty optional mean different things in the text: NaN is a missing reading and
    // prints a dash, while an empty optional leaves the whole field out.
    const double missing = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(cursor_text({.position = 0,
                           .label = "1:17:30",
                           .current = -2.8814,
                           .temperature = missing,
                           .smoothed = std::nullopt,
                           .charge = std::nullopt}),
              QStringLiteral("Время: 1:17:30   Ток: -2.881 A   Темп.: —"));
    // A smoothed value of 0.0 is still a value and is printed. Currents have three decimals and
    // temperatures one, so 27.44 becomes 27.4.
    EXPECT_EQ(cursor_text({.position = 0,
                           .label = "x",
                           .current = missing,
                           .temperature = 27.44,
                           .smoothed = 0.0,
                           .charge = std::nullopt}),
              QStringLiteral("Время: x   Ток: —   Сглаж.: 0.000 A   Темп.: 27.4 °C"));
    // While the charge panel is shown.
    EXPECT_EQ(cursor_text({.position = 0,
                           .label = "x",
                           .current = 1,
                           .temperature = 20,
                           .smoothed = std::nullopt,
                           .charge = 2.4984}),
              QStringLiteral("Время: x   Ток: 1.000 A   Темп.: 20.0 °C   Заряд: 2.498 \u0410·ч"));
    // B snaps to the last row at a position, found in the last run that holds it.
    const std::vector<std::optional<std::size_t>> last_rows = {4, 6, 3, 5, std::nullopt};
    for (std::size_t position = 0; position < last_rows.size(); ++position)
        EXPECT_EQ(last_row_at(positions, position), last_rows[position]) << position;
}

// A tool added through the typed call sits after the chart's own tools and
// before the space that ends them; its key works it like a click, and is taken
// without effect while the tool is disabled.
TEST_F(NavigationToolbarTest, AddedToolFollowsTheOwnToolsAndItsKeyWorksIt) {
    ChartToolbar& tools = *toolbar_;
    QAction* added = tools.add_tool({.text = QStringLiteral("Инструмент"), .keys = {Qt::Key_F}, .checkable = true});
    // The list is in display order, so comparing indexes compares places on the toolbar.
    const QList<QAction*> actions = tools.actions();
    const auto at = actions.indexOf(added);
    EXPECT_GT(at, actions.indexOf(toolbar_->save_action())) << "after the chart's own tools";
    ASSERT_EQ(at + 2, actions.size()) << "last of the tools, before the space that ends them";
    EXPECT_TRUE(qobject_cast<QWidgetAction*>(actions.back())) << "the space";

    int clicks = 0;
    // Counts real triggers, which tells a key that worked the tool apart from one that was merely
    // taken.
    QObject::connect(added, &QAction::triggered, added, [&] { ++clicks; });
    EXPECT_TRUE(toolbar_->handle_key(Qt::Key_F));
    EXPECT_TRUE(added->isChecked());
    EXPECT_EQ(clicks, 1);
    // From here the key must still return true while neither the check mark nor the count changes.
    added->setEnabled(false);
    EXPECT_TRUE(toolbar_->handle_key(Qt::Key_F)) << "taken, not passed on to the focused widget";
    EXPECT_TRUE(added->isChecked());
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(toolbar_->handle_key(Qt::Key_F12)) << "a key of no tool";
    // Escape is taken only when it has something to do; passing it on otherwise leaves it usable
    // by other widgets.
    EXPECT_FALSE(toolbar_->handle_key(Qt::Key_Escape)) << "no mode to leave";
}

TEST_F(NavigationToolbarTest, SurvivesItsCanvasBeingDestroyedFirst) {
    // From here canvas_ points to a destroyed object, so the rest of the test goes through
    // toolbar_ alone. The calls below must have no effect rather than reach for the canvas.
    canvas_widget_.reset();
    toolbar_->home();
    toolbar_->back();
    toolbar_->forward();
    toolbar_->record_view();
    toolbar_->set_mode(NavigationToolbar::Mode::pan);
    toolbar_->save();
    EXPECT_FALSE(toolbar_->save_figure(QStringLiteral("unused.png")));
    toolbar_->show_readout_at({100, 100});
    EXPECT_EQ(toolbar_->readout(), QString());
    // Destroys the toolbar inside the test body, after its canvas, so its destructor is exercised
    // in that order too.
    toolbar_widget_.reset();
}

TEST_F(NavigationToolbarTest, RedrawKeepsTheToolbarWorking) {
    zoom_time_to(2, 4);
    const std::size_t entries = toolbar_->history_size();
    // Changes the colours and smooths over 10 rows at once, a redraw that comes from outside the
    // toolbar and must not count as navigation.
    canvas_widget_->redraw(table_, {time_positions_of(table_), 10}, {QColor("#000000"), QColor("#9E9E9E")});
    // A restyle keeps the time range the user zoomed to and leaves the history alone.
    EXPECT_EQ(canvas_->view().time, QCPRange(2, 4));
    EXPECT_EQ(toolbar_->history_size(), entries);
    toolbar_->home();
    EXPECT_EQ(canvas_->view().time, home_view_.time);
}

// Home and the history set every panel's value range, the charge panel's
// too where the view was recorded before that panel came.
TEST_F(NavigationToolbarTest, HomeAndHistoryRestoreEveryPanelsValueRange) {
    // One scenario, split around the moment the charge panel appears. The steps after it end in
    // home() or back(), and all scenarios must arrive at the same fully fitted view.
    struct Case {
        const char* name;
        std::function<void(LogChart&)> before_charge;  // steps while the charge panel is off
        std::function<void(LogChart&, NavigationToolbar&)> after_charge;
    };
    const auto nothing = [](LogChart&) {};
    const auto zoom_to_rows = [](LogChart& chart) { chart.show_rows(2, 4); };
    // Places both markers, at 5 and 7, before zooming, because the zoom takes its range from the
    // stretch between them.
    const auto zoom_to_stretch = [](LogChart& chart) {
        chart.place_marker(false, 5);
        chart.place_marker(true, 7);
        chart.zoom_to_stretch();
    };
    const std::vector<Case> cases = {
        {"rows_then_home", nothing,
         [&](LogChart& chart, NavigationToolbar& toolbar) { zoom_to_rows(chart), toolbar.home(); }},
        {"rows_then_back", nothing,
         [&](LogChart& chart, NavigationToolbar& toolbar) { zoom_to_rows(chart), toolbar.back(); }},
        {"stretch_then_home", nothing,
         [&](LogChart& chart, NavigationToolbar& toolbar) { zoom_to_stretch(chart), toolbar.home(); }},
        {"zoomed_before_the_panel_then_home", zoom_to_rows,
         [](LogChart&, NavigationToolbar& toolbar) { toolbar.home(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each scenario needs a fresh chart and history, otherwise it would start from the zooms
        // and entries of the one before. The first one rebuilds as well, although the framework
        // has already set the fixture up.
        SetUp();
        canvas_widget_->set_charge_shown(true);
        // Shows the panel briefly to learn the expected view including the charge range, then
        // hides it again so that before_charge runs without the panel.
        const ChartView full = canvas_->view();  // every panel fitted to the whole log
        canvas_widget_->set_charge_shown(false);
        c.before_charge(*canvas_widget_);
        canvas_widget_->set_charge_shown(true);
        c.after_charge(*canvas_widget_, *toolbar_);
        EXPECT_EQ(canvas_->view(), full);
    }
}

// Sends a press, moves with the left button held, and a release at the last point.
void mouse_path(ChartCanvas& canvas, const std::vector<QPointF>& path) {
    // The path needs at least one point, since front() and back() are read unconditionally. With a
    // single point the loop below is skipped, and press and release at the same place make a
    // click.
    QMouseEvent press(QEvent::MouseButtonPress, path.front(), canvas.mapToGlobal(path.front()), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &press);
    for (std::size_t i = 1; i < path.size(); ++i) {
        QMouseEvent move(QEvent::MouseMove, path[i], canvas.mapToGlobal(path[i]), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&canvas, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, path.back(), canvas.mapToGlobal(path.back()), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &release);
    QApplication::processEvents();
}

// Markers are drawn as several plot items under one object name, so the count tells how many
// panels carry them.
int items_named(QCustomPlot& plot, const char* name) {
    int count = 0;
    for (int i = 0; i < plot.itemCount(); ++i) count += plot.item(i)->objectName() == QLatin1String(name) ? 1 : 0;
    return count;
}

TEST(StretchMarkersTest, ClicksDragsSnappingAndSwapThroughTheToolbar) {
    // Positions 0, 1, 1, 1, 2, 3, 3, 4: rows 1..3 share position 1, rows 5 and 6 position 3.
    const LogTable table = make_log({"0:00:00", "0:00:01", "0:00:01", "0:00:01", "0:00:02", "0:00:03", "0:00:03", "0:00:04"},
                                    {1, 2, 3, -4, 0, 5, 4, 3}, std::vector<double>{20, 21, 22, 23, 24, 25, 26, 27});
    const std::unique_ptr<LogChart> chart = build_chart(table, unsmoothed_series(table), {QColor("#1976D2"), QColor("#FF9800")});
    ChartCanvas& canvas = chart->canvas();
    canvas.resize(1200, 800);
    canvas.setViewport(canvas.rect());
    canvas.replot();
    const std::unique_ptr<QToolBar> toolbar_widget = chart->make_toolbar();
    auto* toolbar = qobject_cast<NavigationToolbar*>(toolbar_widget.get());
    ASSERT_TRUE(toolbar);
    int changes = 0;
    QObject::connect(chart.get(), &LogChart::stretch_changed, [&] { ++changes; });
    QCPAxis* time = canvas.current_panel()->axis(QCPAxis::atBottom);
    const auto at = [&](double x) {
        // Takes x from the upper panel's time axis but aims at the middle of the lower one, so the
        // clicks also show that markers can be set outside the panel whose axis gave the position.
        return QPointF(time->coordToPixel(x), canvas.temperature_panel()->rect().center().y());
    };
    const auto rows = [&] { return chart->stretch_rows(); };
    const auto click = [&](double x) { mouse_path(canvas, {at(x)}); };

    click(1.2);  // the tool is off: nothing
    EXPECT_FALSE(rows());
    EXPECT_EQ(changes, 0);
    ASSERT_TRUE(toolbar->handle_key(Qt::Key_M));
    EXPECT_EQ(toolbar->mode(), NavigationToolbar::Mode::stretch);
    EXPECT_TRUE(toolbar->stretch_action()->isChecked());

    // The steps run in order on one chart, and each starts from the markers the previous one left.
    // Row ranges exclude their end: A at row 1 and B at row 6 give {1, 7}.
    const struct {
        const char* name;
        std::vector<double> path;  // one point: a click; more: a drag
        std::optional<RowRange> rows;
    } steps[] = {
        {.name = "the first click sets A, at the first row of its position", .path = {1.2}, .rows = std::nullopt},
        {.name = "the second sets B, at the last row of its position", .path = {2.8}, .rows = RowRange{1, 7}},
        {.name = "a third starts again at A", .path = {3.9}, .rows = std::nullopt},
        {.name = "B left of A: they swap, each by its new letter's rule", .path = {0.9}, .rows = RowRange{1, 8}},
        {.name = "a drag sets both, swapped when it runs leftwards", .path = {2.1, 1.6, 0.8}, .rows = RowRange{1, 5}},
        {.name = "dragging B's line moves B", .path = {2.0, 2.6, 3.1}, .rows = RowRange{1, 7}},
        {.name = "dragging A's line past B makes it B", .path = {1.0, 2.0, 4.0}, .rows = RowRange{5, 8}},
    };
    // Tracing the swaps: A stands at position 4 when 0.9 is clicked, so A becomes row 1, the first
    // at position 1, and B row 7, the last at position 4: {1, 8}. In the final step A's line goes
    // from position 1 to 4, past B at 3, so A becomes row 5, the first at position 3, and B row 7:
    // {5, 8}.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        std::vector<QPointF> path;
        for (const double x : step.path) path.push_back(at(x));
        mouse_path(canvas, path);
        EXPECT_EQ(rows(), step.rows);
        // The stretch text exists only with both markers set, so its prefix must appear exactly
        // when a row range does.
        EXPECT_EQ(chart->stretch_text().startsWith(QStringLiteral("A–B: ")), step.rows.has_value());
    }
    EXPECT_GT(changes, 0);
    EXPECT_EQ(items_named(canvas, "marker_a"), 2) << "a line across each panel";
    EXPECT_EQ(items_named(canvas, "marker_b_label"), 2);

    // Kept through zoom, restyle and the charge panel, whose panel gets its lines too.
    time->setRange(2, 4);
    chart->redraw(table, {time_positions_of(table), 5}, {QColor("#E91E63"), QColor("#4CAF50")});
    ASSERT_TRUE(toolbar->handle_key(Qt::Key_Q));
    EXPECT_TRUE(chart->charge_shown());
    EXPECT_TRUE(toolbar->charge_action()->isChecked());
    EXPECT_EQ(rows(), (RowRange{5, 8}));
    // One line in each of the three panels, the new charge panel included.
    EXPECT_EQ(items_named(canvas, "marker_a"), 3);
    EXPECT_EQ(items_named(canvas, "marker_b"), 3);

    // Zoom to the stretch: one step of the history, showing exactly rows A..B.
    const std::size_t history = toolbar->history_size();
    chart->zoom_to_stretch();
    EXPECT_EQ(toolbar->history_size(), history + 1);
    // Rows 5 to 7 lie at positions 3, 3 and 4, next to each other, so the visible rows form one
    // range equal to the stretch.
    EXPECT_EQ(chart->visible_rows(), (std::vector<RowRange>{{5, 8}}));

    // Esc with the tool on clears the markers, a second leaves the tool.
    ASSERT_TRUE(toolbar->handle_key(Qt::Key_Escape));
    EXPECT_FALSE(rows());
    EXPECT_EQ(items_named(canvas, "marker_a"), 0);
    EXPECT_EQ(toolbar->mode(), NavigationToolbar::Mode::stretch);
    ASSERT_TRUE(toolbar->handle_key(Qt::Key_Escape));
    EXPECT_EQ(toolbar->mode(), NavigationToolbar::Mode::none);
}

TEST_F(NavigationToolbarTest, ChargePanelAddsTheChargeToTheReadout) {
    // Recomputes the pixel on each call, because showing or hiding the charge panel changes the
    // layout. The text returned is the toolbar's readout after the move.
    const auto readout_at = [&](double x) {
        QCPAxis* time = canvas_->current_panel()->axis(QCPAxis::atBottom);
        toolbar_->show_readout_at(QPointF(time->coordToPixel(x), canvas_->current_panel()->rect().center().y()));
        return toolbar_->readout();
    };
    EXPECT_FALSE(readout_at(2).contains(QStringLiteral("Заряд")));
    // With the panel on, the readout ends in the charge up to that row: 5 A·s / 3600 is about
    // 0.0014, printed as 0.001.
    toolbar_->charge_action()->trigger();
    ASSERT_TRUE(canvas_widget_->charge_shown());
    // One second a row: 2 A then 3 A, 5 A·s.
    EXPECT_TRUE(readout_at(2).endsWith(QStringLiteral("   Заряд: 0.001 \u0410·ч"))) << readout_at(2).toStdString();
    // Home goes back to a view from before the panel came: the panel keeps its fitted range.
    toolbar_->home();
    // Row 0 adds nothing, and the later currents sum to 2 + 3 - 1 + 0 + 5 + 4 + 3 + 2 + 1 = 19
    // A·s, about 0.0053 after dividing by 3600. The range must hold both 0 and that total, and the
    // upper limit of 0.01 rules out an axis far wider than its data.
    const QCPRange charge = canvas_->charge_panel()->axis(QCPAxis::atLeft)->range();
    EXPECT_TRUE(charge.contains(0) && charge.contains(19 / 3600.0) && charge.upper < 0.01)
        << charge.lower << ".." << charge.upper;
    toolbar_->charge_action()->trigger();
    EXPECT_FALSE(canvas_widget_->charge_shown());
    canvas_widget_->set_charge_shown(true);  // from outside the toolbar: its toggle follows
    EXPECT_TRUE(toolbar_->charge_action()->isChecked());
    canvas_widget_->set_charge_shown(false);
    EXPECT_FALSE(readout_at(2).contains(QStringLiteral("Заряд")));
}

}  // namespace
}  // namespace logview::chart
