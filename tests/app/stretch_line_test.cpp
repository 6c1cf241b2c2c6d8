// The A–B line under the range line, and its menu: copy, zoom to the rows, save them.
#include "app_fixture.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QToolBar>

#include <fstream>
#include <iterator>

#include "chart/log_chart.h"
#include "columns_menu.h"
#include "log/read/log_reader.h"
#include "log/stats/stretch_figures.h"
#include "log/text/analysis_report.h"
#include "qt_text.h"
#include "support/temp_folder.h"

namespace logview::testing {
namespace {

// Checks the line of figures for the rows between markers A and B, and the actions in its menu.
// Expected texts are not spelled out in full: the log is read again with read_log, its figures are
// computed over the marked rows and the result is compared with what the window shows. Row ranges
// leave out their end, so a marker B at row b becomes b + 1 in those calls. The fixture keeps the
// header and rows it wrote as strings, because a save is compared with the log byte for byte.
class StretchLineTest : public AppFixture {
protected:
    // The log loaded, markers A at row `a`'s position and B at row `b`'s (labels count seconds, one a row).
    void load_and_mark(std::size_t a, std::size_t b) {
        app.load_log(log_);
        ASSERT_TRUE(app.canvas_widget());
        app.canvas_widget()->place_marker(false, static_cast<double>(a));
        app.canvas_widget()->place_marker(true, static_cast<double>(b));
    }
    // Looks the action up by object name among the line's children; a name not found gives null.
    QAction* menu_action(const char* name) const { return app.stretch_line()->findChild<QAction*>(name); }

    // The CRLF endings matter to the save tests: a save that rewrote line ends would no longer
    // match these strings.
    const std::string header_ = "elapsed_hms,current_A,temperature_C\r\n";
    // Row 1 comes out as "0:00:01,0.25,21". Every fourth row, from row 0 on, leaves its
    // temperature empty, as in "0:00:00,-1.25,".
    std::vector<std::string> rows_ = [] {
        std::vector<std::string> out;
        for (int i = 0; i < 40; ++i)
            out.push_back("0:00:" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "," +
                          std::to_string(i % 5 - 1) + ".25," + (i % 4 == 0 ? "" : std::to_string(20 + i)) + "\r\n");
        return out;
    }();
    // Built from header_ and rows_, so it has to stay declared after them: members are initialised
    // in the order of declaration.
    std::filesystem::path log_ = [this] {
        std::string text = header_;
        for (const std::string& row : rows_) text += row;
        return write_log("marked.csv", text);
    }();
};

TEST_F(StretchLineTest, HiddenUntilBothMarkersAreSetThenReadsTheirRows) {
    app.load_log(log_);
    EXPECT_FALSE(app.stretch_line()->isVisible());
    app.canvas_widget()->place_marker(false, 5);
    EXPECT_FALSE(app.stretch_line()->isVisible());
    app.canvas_widget()->place_marker(true, 17);
    ASSERT_TRUE(app.stretch_line()->isVisible());
    const LogTable table = read_log(log_, {});
    // B stands at row 17 and its row counts, hence the end of 18.
    EXPECT_EQ(plain_text(*app.stretch_line()), qt_text(stretch_line(compute_stretch_figures(table, 5, 18))));
    EXPECT_TRUE(plain_text(*app.stretch_line()).startsWith(QStringLiteral("A–B: 0:00:12 ·")));  // 0:00:05 to 0:00:17

    // A new load clears them.
    app.load_log(log_);
    EXPECT_FALSE(app.stretch_line()->isVisible());
    EXPECT_FALSE(app.canvas_widget()->stretch_rows());
}

// A log with a voltage adds the energy between the markers, and each column
// panel shown its figures there; without either the line reads as it did.
TEST_F(StretchLineTest, EnergyAndColumnPanelsBetweenTheMarkers) {
    // Row 1 reads "0:00:01,-1,4.5,91". Every seventh voltage is empty and every sixth pressure is
    // "-", so the stretch below runs over gaps in both columns.
    std::string text = "elapsed_hms,current_A,voltage_V,pressure\n";
    for (int i = 0; i < 40; ++i)
        text += "0:00:" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "," + std::to_string(i % 5 - 2) + "," +
                (i % 7 == 0 ? "" : std::to_string(3 + i % 3) + ".5") + "," + (i % 6 == 0 ? "-" : std::to_string(90 + i % 11)) +
                "\n";
    const auto path = write_log("volts.csv", text);
    const LogTable table = read_log(path, {});
    app.load_log(path);
    app.canvas_widget()->place_marker(false, 4);
    app.canvas_widget()->place_marker(true, 29);
    const StretchFigures figures = compute_stretch_figures(table, 4, 30);
    ASSERT_TRUE(figures.energy);
    EXPECT_EQ(plain_text(*app.stretch_line()), qt_text(stretch_line(figures)));
    EXPECT_TRUE(plain_text(*app.stretch_line()).contains(QStringLiteral(" Вт·ч · ср. напряжение ")));

    ASSERT_TRUE(app.columns_menu()->entry("pressure"));
    app.columns_menu()->entry("pressure")->setChecked(true);
    app.columns_menu()->entry(ColumnsMenu::power_name())->setChecked(true);
    // Held by reference and used again once the marker has moved, so the panels must stay where
    // they are through that move. Index 0 is taken as the pressure and index 1 as the power.
    const auto& panels = app.canvas_widget()->column_panels();
    ASSERT_EQ(panels.size(), 2u);
    // Computed from the values the panels hold, since the log itself has no power column to read.
    const std::vector<ColumnStretch> columns{
        compute_column_stretch("pressure", *panels[0].values, 4, 30),
        compute_column_stretch("Мощность (Вт)", *panels[1].values, 4, 30)};
    EXPECT_EQ(plain_text(*app.stretch_line()), qt_text(stretch_line(figures, columns))) << plain_text(*app.stretch_line()).toStdString();
    EXPECT_TRUE(plain_text(*app.stretch_line()).contains(QStringLiteral(" · pressure: ")));
    // Wrapping, the line breaks between its items, never inside one.
    for (const QString& item : {QStringLiteral("отдано\u00A00."), QStringLiteral("pressure:\u00A0")})
        EXPECT_TRUE(app.stretch_line()->text().contains(item)) << item.toStdString();

    // Moving a marker reads the columns' new rows.
    app.canvas_widget()->place_marker(true, 12);
    // B now stands at row 12, so both the figures and the columns end at 13.
    EXPECT_EQ(plain_text(*app.stretch_line()),
              qt_text(stretch_line(compute_stretch_figures(table, 4, 13),
                                   {compute_column_stretch("pressure", *panels[0].values, 4, 13),
                                    compute_column_stretch("Мощность (Вт)", *panels[1].values, 4, 13)})));
}

TEST_F(StretchLineTest, DurationRunsFromAsTimeToBsOnEitherAxis) {
    // No stamps: the summary counts a second a row, the time axis the labels' ten.
    std::string text = "elapsed_hms,current_A\n";
    // Labels a minute apart: row 2 reads 0:02:00 and row 7 reads 0:07:00.
    for (int i = 0; i < 10; ++i) text += "0:0" + std::to_string(i) + ":00,1\n";
    app.load_log(write_log("tens.csv", text));
    app.canvas_widget()->place_marker(false, 2);
    app.canvas_widget()->place_marker(true, 7);
    // Five rows from 2 to 7 at a second each.
    EXPECT_TRUE(plain_text(*app.stretch_line()).startsWith(QStringLiteral("A–B: 0:00:05 ·"))) << plain_text(*app.stretch_line()).toStdString();
    app.canvas_widget()->set_time_axis(true);
    // No marker moved: switching the axis alone has to rewrite the line, now with 0:07:00 less
    // 0:02:00.
    EXPECT_TRUE(plain_text(*app.stretch_line()).startsWith(QStringLiteral("A–B: 0:05:00 ·"))) << plain_text(*app.stretch_line()).toStdString();
}

TEST_F(StretchLineTest, MenuCopiesTheLineAndZoomsToTheRows) {
    load_and_mark(3, 9);
    // Under this policy Qt makes the context menu from the widget's own actions in their order, so
    // the indexes below are the menu's order too.
    ASSERT_EQ(app.stretch_line()->contextMenuPolicy(), Qt::ActionsContextMenu);
    ASSERT_EQ(app.stretch_line()->actions().size(), 3);
    EXPECT_EQ(app.stretch_line()->actions()[0]->text(), QStringLiteral("Копировать"));
    EXPECT_EQ(app.stretch_line()->actions()[1]->text(), QStringLiteral("Приблизить к участку"));
    EXPECT_EQ(app.stretch_line()->actions()[2]->text(), QStringLiteral("Сохранить строки A–B…"));
    menu_action("copy_stretch_action")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), plain_text(*app.stretch_line()));
    menu_action("zoom_stretch_action")->trigger();
    // Markers at 3 and 9 leave rows 3 to 9 in view, written with the end left out as 3 to 10.
    EXPECT_EQ(app.canvas_widget()->visible_rows(), (std::vector<RowRange>{{3, 10}}));
}

TEST_F(StretchLineTest, SavedRowsAreTheFilesOwnBytes) {
    load_and_mark(12, 30);
    const std::filesystem::path out = temp_path("rows.csv");
    desktop.next_save_file = out;
    menu_action("save_stretch_action")->trigger();
    ASSERT_EQ(desktop.save_dialogs.size(), 1u);
    // The name offered is the log's own, "marked", with "_A-B" put before the extension.
    EXPECT_EQ(desktop.save_dialogs[0].name, QStringLiteral("marked_A-B.csv"));
    EXPECT_TRUE(desktop.boxes.empty());
    std::string want = header_;
    // Both marked rows are part of the save, so this loop includes row 30: 19 rows after the
    // header.
    for (std::size_t row = 12; row <= 30; ++row) want += rows_[row];
    EXPECT_EQ(test_support::read_file(out), want);
}

// Rows appended since the load (a logger still writing) change none of the
// rows marked: those are saved. A rewrite of theirs is said before a file
// name is asked for, and nothing is written.
TEST_F(StretchLineTest, RowsChangedSinceTheLoadAreNotSavedAppendedOnesAreNoChange) {
    load_and_mark(1, 2);
    // The temporary stream closes at the end of this statement, so the new row is on disk before
    // the save reads the log.
    std::ofstream(log_, std::ios::binary | std::ios::app) << "0:00:40,1,1\r\n";
    const std::filesystem::path out = temp_path("rows.csv");
    desktop.next_save_file = out;
    menu_action("save_stretch_action")->trigger();
    EXPECT_TRUE(desktop.boxes.empty());
    EXPECT_EQ(test_support::read_file(out), header_ + rows_[1] + rows_[2]);

    // Removed so that the last check of this test can't be met by the file the first save wrote.
    std::filesystem::remove(out);
    {
        // Opening for both reading and writing keeps the content, and the inner scope closes the
        // file before the save is tried.
        std::fstream file(log_, std::ios::binary | std::ios::in | std::ios::out);
        // "0:00:01," takes 8 bytes, so this lands on the first digit of row 1's current: 0.25
        // becomes 7.25 and the file keeps its length. A check of the size alone would miss it.
        file.seekp(static_cast<std::streamoff>(header_.size() + rows_[0].size() + 8));
        file.put('7');  // row 1's current
    }
    desktop.save_dialogs.clear();
    menu_action("save_stretch_action")->trigger();
    ASSERT_EQ(desktop.boxes.size(), 1u);
    EXPECT_EQ(desktop.boxes[0].kind, ShownBox::Warning);
    EXPECT_TRUE(desktop.boxes[0].text.contains(QStringLiteral("изменился")));
    EXPECT_TRUE(desktop.save_dialogs.empty()) << "said before a file name is asked for";
    EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace logview::testing
