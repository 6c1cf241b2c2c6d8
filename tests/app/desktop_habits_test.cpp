// What users of desktop windows bring with them: Qt's own texts in Russian,
// and a summary that can be selected and copied.
#include "app_fixture.h"

#include "chart/compare_chart.h"
#include "compare_window.h"

#include "app/qt_translations.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QComboBox>
#include <QTest>
#include <QToolBar>
#include <QWheelEvent>

namespace logview::testing {
namespace {

using DesktopHabitsTest = AppFixture;

// Run without the window fixture: the translator goes onto the application object the test program
// already has, so that object must exist before this test starts.
TEST(QtTranslationsTest, QtsOwnDialogTextsAreRussianWhateverTheLocale) {
    ASSERT_TRUE(install_russian_qt_translations(*QCoreApplication::instance()));
    // translate() hands back the source text when it finds no translation for the context, so an
    // untranslated "Cancel" would fail here instead of passing unnoticed.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Перейти к:"));
}

TEST_F(DesktopHabitsTest, SummaryCopiesWholeOrSelectedWithoutLookingDifferent) {
    app.load_log(write_rows("log.csv", 20));
    QLabel& summary = *app.label_stats();
    ASSERT_TRUE(summary.text().startsWith(QStringLiteral("📊 Статистика:")));
    // With plain text the label's text() is exactly what is displayed, so the clipboard can be
    // compared with it below, character for character.
    EXPECT_EQ(summary.textFormat(), Qt::PlainText);

    const QList<QAction*> menu = summary.actions();
    ASSERT_EQ(menu.size(), 1);
    // Under this policy Qt builds the context menu from the widget's own actions(), so the list
    // checked above is the whole menu.
    EXPECT_EQ(summary.contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_EQ(menu[0]->text(), QStringLiteral("Копировать"));

    // Emptied first, so that the text found next can only have come from the action.
    QGuiApplication::clipboard()->clear();
    menu[0]->trigger();  // nothing selected: the whole summary
    EXPECT_EQ(QGuiApplication::clipboard()->text(), summary.text());

    // Plain until a mouse button is pressed on it (a plain label lays its
    // text out several times faster), then selectable with the focus.
    EXPECT_EQ(summary.textInteractionFlags(), Qt::NoTextInteraction);
    // Without an active window the label could not really hold the focus, and both hasFocus() and
    // the copy key below depend on that.
    QApplication::setActiveWindow(summary.window());  // as the user's click makes it, with or without a window manager
    QTest::mousePress(&summary, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(&summary, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(summary.hasFocus());
    // The length counts UTF-16 units: the emoji takes two, the space one and the word ten, which
    // makes 13 and leaves the colon out.
    summary.setSelection(0, 13);
    QTest::keyClick(&summary, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("📊 Статистика"));

    // Moving the focus elsewhere ends the selectable state; the next press on the label has to
    // bring it back.
    app.btn_load()->setFocus();
    EXPECT_EQ(summary.textInteractionFlags(), Qt::NoTextInteraction);
}

// Drags and drops as the platform delivers them to the window.
bool drag_enter_accepted(QWidget& window, QMimeData& data) {
    // The event lives on the stack because sendEvent delivers it before returning; the answer is
    // whatever the receiver left in its accepted flag.
    QDragEnterEvent enter(QPoint(700, 450), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    return enter.isAccepted();
}

// QApplication passes a drop on to the widget that accepted the drag enter before it, so each drop
// that should arrive needs its own accepted drag_enter_accepted first.
void drop(QWidget& window, QMimeData& data) {
    QDropEvent event(QPointF(700, 450), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &event);
}

// One accepted file follows the same path as a file chosen in the dialog, only without the dialog:
// once with a good log, then with one that cannot be read.
TEST_F(DesktopHabitsTest, DroppingOneFileRunsTheLoadWorkflowWithItsPath) {
    ShowWatcher bar(*app.progress_bar());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(write_rows("dropped.csv", 30).string()))});
    ASSERT_TRUE(drag_enter_accepted(root, data));
    drop(root, data);

    ASSERT_TRUE(app._last_df());
    EXPECT_EQ(app._last_df()->row_count(), 30u);
    EXPECT_EQ(bar.values_at_show.size(), 1u);  // the progress bar came and went as after the dialog
    EXPECT_FALSE(app.progress_bar()->isVisible());
    // The path came with the drop, so no file dialog may have been asked for it.
    EXPECT_TRUE(desktop.dialog_titles.empty());
    EXPECT_NE(app.canvas_widget(), nullptr);

    // This header has neither of the required columns, so the load has to fail after the drop
    // itself was accepted.
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(write_log("bad.csv", "x\n1,2\n").string()))});
    ASSERT_TRUE(drag_enter_accepted(root, data));
    drop(root, data);  // a failing file gets the workflow's error box
    ASSERT_EQ(desktop.boxes.size(), 1u);
    EXPECT_EQ(desktop.boxes[0].kind, ShownBox::Error);
}

// Three refusals: a folder, a file with a folder beside it, and a path given as mere text. One
// item that is not a file spoils the whole drop, and text is not taken for a path.
TEST_F(DesktopHabitsTest, DropsOfAnythingButFilesAreIgnored) {
    const QString log = QString::fromStdString(write_rows("a.csv", 5).string());
    QMimeData folder, file_and_folder, text;
    folder.setUrls({QUrl::fromLocalFile(QString::fromStdString(temp_path("").string()))});
    file_and_folder.setUrls({QUrl::fromLocalFile(log), QUrl::fromLocalFile(QString::fromStdString(temp_path("").string()))});
    text.setText(log);
    for (QMimeData* data : {&folder, &file_and_folder, &text}) {
        // The drop is sent even after the refusal, to show that nothing comes of it either.
        EXPECT_FALSE(drag_enter_accepted(root, *data));
        drop(root, *data);
    }
    // Refusing is silent: no load, no error box and no question about comparing.
    EXPECT_FALSE(app._last_df());
    EXPECT_TRUE(desktop.boxes.empty());
    EXPECT_TRUE(desktop.questions.empty());
}

// The same two files are dropped twice, first with the answer no and then with yes, so the
// difference in outcome comes from the answer alone.
TEST_F(DesktopHabitsTest, DroppingSeveralFilesAsksWhetherToCompareThem) {
    QMimeData two_files;
    two_files.setUrls({QUrl::fromLocalFile(QString::fromStdString(write_rows("a.csv", 50).string())),
                       QUrl::fromLocalFile(QString::fromStdString(write_rows("b.csv", 60).string()))});
    EXPECT_TRUE(drag_enter_accepted(root, two_files));
    drop(root, two_files);  // answered no: nothing happens
    ASSERT_EQ(desktop.questions.size(), 1u);
    // The number in brackets is the count of files dropped.
    EXPECT_EQ(desktop.questions[0], QStringLiteral("Сравнить эти журналы (2) рядом?"));
    EXPECT_FALSE(app.compare_window());

    desktop.next_answer = true;
    // The first drop ended that drag, so a second one has to enter the window again.
    ASSERT_TRUE(drag_enter_accepted(root, two_files));
    drop(root, two_files);
    ASSERT_TRUE(app.compare_window());
    EXPECT_EQ(app.compare_window()->chart()->item_count(), 2u);
    EXPECT_FALSE(app._last_df());  // the window's own log stays what it was: none
}

TEST_F(DesktopHabitsTest, CtrlOOpensTheFileDialogAnywhereInTheWindow) {
    // Qt matches a window's shortcuts only while that window is active, so the keys must wait for
    // the activation.
    root.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
    // A list and a radio button stand for "anywhere"; the casts give the two pointers the one type
    // that the braced list needs.
    for (QWidget* focus : {static_cast<QWidget*>(app.cb_current()), static_cast<QWidget*>(app.rb_ma_5())}) {
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_O, Qt::ControlModifier);
    }
    // One dialog for each of the two widgets: neither swallowed the shortcut, and neither press
    // opened it twice.
    EXPECT_EQ(desktop.dialog_titles.size(), 2u);
}

// The folder is remembered from load_log as well, so a log that never went through the dialog
// still decides where the next dialog starts.
TEST_F(DesktopHabitsTest, OpenDialogStartsInTheFolderOfTheLastLog) {
    app.load_and_plot();
    EXPECT_EQ(desktop.dialog_folders.back(), QString());  // nothing opened yet: the system's choice
    const auto log = write_rows("log.csv", 5);
    app.load_log(log);
    app.load_and_plot();
    EXPECT_EQ(desktop.dialog_folders.back(), QString::fromStdString(log.parent_path().string()));
}

// The chart's toolbar as the window shows it.
QAction* tool(const App& app, const QString& text) {
    // Compares the whole label and gives null when no action bears it. The toolbar exists only
    // once a chart is shown and is replaced by the next load, so the pointer found is good until
    // then.
    for (QAction* action : app.toolbar()->actions())
        if (action->text() == text) return action;
    return nullptr;
}

TEST_F(DesktopHabitsTest, ChartKeysActWhenTheChartHasTheFocusAndNeverTakeTheListsKeys) {
    app.load_log(write_rows("log.csv", 600));
    root.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
    // The empty name matches any child, so this is the first widget directly inside the canvas:
    // the one that takes the chart's keys and mouse.
    QWidget& chart = *app.canvas_widget()->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    QAction& pan = *tool(app, QStringLiteral("Сдвиг"));
    QAction& zoom = *tool(app, QStringLiteral("Масштаб"));
    QAction& back = *tool(app, QStringLiteral("Назад"));
    QTest::mouseMove(app.btn_load());  // the pointer off the chart, wherever an earlier test left it
    // On a real X server the leave event comes back from the server: wait for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chart.underMouse(); }));

    // First the opposite case: with both focus and pointer away from the chart, a plain letter
    // must not switch a tool.
    app.cb_current()->setFocus();
    QTest::keyClick(app.cb_current(), Qt::Key_O);
    EXPECT_FALSE(zoom.isChecked()) << "away from the chart the list keeps its keys";

    chart.setFocus();
    QTest::keyClick(&chart, Qt::Key_O);
    EXPECT_TRUE(zoom.isChecked());
    // Choosing one tool releases the other, and Escape releases the one that is left, so at most
    // one of the two is on.
    QTest::keyClick(&chart, Qt::Key_P);
    EXPECT_TRUE(pan.isChecked());
    EXPECT_FALSE(zoom.isChecked());
    QTest::keyClick(&chart, Qt::Key_Escape);
    EXPECT_FALSE(pan.isChecked());

    // An angle of 120 is one notch of an ordinary wheel, turned forward; the position is halfway
    // across the chart and a quarter of the way down.
    QWheelEvent wheel(QPointF(chart.width() / 2.0, chart.height() / 4.0), chart.mapToGlobal(QPointF(0, 0)), {},
                      {0, 120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&chart, &wheel);
    QApplication::processEvents();  // the toolbar records the view just after
    ASSERT_TRUE(back.isEnabled());
    const QString zoomed_in = app.range_line()->text();
    // The wheel made one step of history. Backspace takes it back, which leaves nothing earlier
    // and disables the action; Right then restores the very same range, and h leaves it again.
    QTest::keyClick(&chart, Qt::Key_Backspace);
    EXPECT_FALSE(back.isEnabled());
    EXPECT_NE(app.range_line()->text(), zoomed_in);
    QTest::keyClick(&chart, Qt::Key_Right);
    EXPECT_EQ(app.range_line()->text(), zoomed_in);
    QTest::keyClick(&chart, Qt::Key_H);
    EXPECT_NE(app.range_line()->text(), zoomed_in);

    // Each key has to be named in the tooltip of some tool. "(p;" and "(o;" stay open because more
    // text follows the key inside those brackets.
    for (const char* keys : {"(h, Home)", "(←, Backspace)", "(→)", "(p;", "(o;", "(Ctrl+S)"}) {
        bool named = false;
        for (QAction* action : app.toolbar()->actions()) named = named || action->toolTip().contains(keys);
        EXPECT_TRUE(named) << keys;
    }
    EXPECT_FALSE(pan.icon().isNull());
    EXPECT_FALSE(zoom.icon().isNull());
}

// With the pointer over the chart its keys win over a focused list or button,
// but a text field and a dialog keep theirs.
TEST_F(DesktopHabitsTest, OverTheChartItsKeysWinOverAFocusedListOrButtonNotOverTextOrADialog) {
    app.load_log(write_rows("log.csv", 600));
    root.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
    QWidget& chart = *app.canvas_widget()->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    QTest::mouseMove(&chart, QPoint(chart.width() / 2, chart.height() / 4));
    // On a real X server the enter event comes back from the server: wait for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return chart.underMouse(); }));
    QAction& zoom = *tool(app, QStringLiteral("Масштаб"));
    QAction& back = *tool(app, QStringLiteral("Назад"));
    // Owned by the window's frame, which deletes it. A child added to a window already on screen
    // stays hidden until shown, and a hidden field could not take the focus.
    auto* text_field = new QLineEdit(app.top_frame());
    text_field->show();
    QDialog dialog(&root);
    auto* dialog_button = new QPushButton(QStringLiteral("OK"), &dialog);
    // Gives each case a view to go back from, since Home in an earlier case may have returned to
    // the first one. The result tells whether the step was recorded.
    const auto zoomed_in = [&] {
        app.canvas_widget()->show_rows(100, 200);
        return back.isEnabled();
    };

    struct Case {
        const char* name;
        QWidget* focus;
        bool chart_wins;
    };
    // Each row names the widget that has the focus while the pointer stays over the chart, and
    // whether the chart should still get the key.
    const Case cases[] = {
        {"temperature colour list", app.cb_temp(), true},
        {"current colour list", app.cb_current(), true},
        {"load button", app.btn_load(), true},
        {"smoothing choice", app.rb_ma_5(), true},
        {"text field", text_field, false},
        {"dialog", dialog_button, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog row has to come last: once shown and active, the dialog would stand between
        // the later rows and the main window.
        if (c.focus == dialog_button) {
            dialog.show();
            dialog.activateWindow();
        }
        c.focus->setFocus();
        // Home would jump a focused list to its first entry, so the colour is noted now to see
        // afterwards that it did not move.
        const QString colour = app.cb_temp()->currentText();
        ASSERT_TRUE(zoomed_in());

        QTest::keyClick(c.focus, Qt::Key_Home);
        // If the chart wins, Home returns to the first view and nothing is left to go back to;
        // otherwise the zoom made above is still there.
        EXPECT_EQ(back.isEnabled(), !c.chart_wins) << "Home goes to the first view";
        EXPECT_EQ(app.cb_temp()->currentText(), colour) << "the list did not take Home";
        QTest::keyClick(c.focus, Qt::Key_O);
        EXPECT_EQ(zoom.isChecked(), c.chart_wins);
        // Leaves no tool on, so that the next row starts with zoom off whichever widget took the
        // key.
        QTest::keyClick(c.focus, Qt::Key_Escape);
        EXPECT_FALSE(zoom.isChecked());
    }
    // Exactly one letter: the field got the O of its own row, and none from the rows where the
    // chart won.
    EXPECT_EQ(text_field->text(), QStringLiteral("o")) << "the text field kept its keys";
    dialog.hide();
    // Takes the pointer off the chart, so that a later test does not begin with the chart's keys
    // in force.
    QTest::mouseMove(app.btn_load());
}

TEST_F(DesktopHabitsTest, CtrlSSavesTheFigureAnywhereStartingInTheLastFolder) {
    const auto log = write_rows("log.csv", 30);
    app.load_log(log);
    root.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
    app.cb_temp()->setFocus();
    // A name and type other than the suggested log.png, so the file found below must come from the
    // path chosen, not from the suggestion.
    desktop.next_save_file = temp_path("figure.svg");
    QTest::keyClick(app.cb_temp(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(desktop.save_dialogs.size(), 1u);
    EXPECT_EQ(desktop.save_dialogs[0].folder, QString::fromStdString(log.parent_path().string()));
    EXPECT_EQ(desktop.save_dialogs[0].name, QStringLiteral("log.png"));
    EXPECT_TRUE(std::filesystem::exists(temp_path("figure.svg")));

    // The next dialog starts where the figure went.
    std::filesystem::create_directory(temp_path("figures"));
    // Saving and opening share one remembered folder: after this save, the dialog for opening a
    // log starts in "figures" and no longer in the log's folder.
    desktop.next_save_file = temp_path("figures") / "figure.png";
    QTest::keyClick(app.cb_temp(), Qt::Key_S, Qt::ControlModifier);
    app.load_and_plot();
    EXPECT_EQ(desktop.dialog_folders.back(), QString::fromStdString(temp_path("figures").string()));
}

// Grabs the window before and after a PDF save and compares the pictures pixel by pixel, each
// taken just after the same redraw.
TEST_F(DesktopHabitsTest, SavingAPdfLeavesTheWindowLookingAsBefore) {
    app.load_log(write_rows("log.csv", 300));
    // A redraw after the save, as in the report: compare redraw with redraw
    // (a redraw draws the zero line over the markers, the first drawing under them).
    const auto redraw = [&] {
        // Two restyles that end in the unsmoothed state the log was loaded with, so the curve is
        // drawn anew but should look the same.
        app.rb_ma_5()->click();
        app.rb_ma_none()->click();
        QApplication::processEvents();
    };
    redraw();
    const QImage before = root.grab().toImage();
    desktop.next_save_file = temp_path("figure.pdf");
    tool(app, QStringLiteral("Сохранить"))->trigger();
    // A size above 1000 bytes rules out a file that was merely created and left empty.
    ASSERT_GT(std::filesystem::file_size(temp_path("figure.pdf")), 1000u);
    redraw();
    EXPECT_EQ(root.grab().toImage(), before) << "the emoji of the button and titles came back changed";
}

}  // namespace
}  // namespace logview::testing
