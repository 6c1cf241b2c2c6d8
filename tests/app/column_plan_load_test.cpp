/*
 * Loads logs whose headings differ from the expected ones and checks how a column plan turns them
 * into readings. The scripted desktop stands in for the user: next_plan is the answer a dialog
 * gets, no answer means cancel, and plan_dialogs records what was asked. Results are read back
 * from the loaded data, the plan line and the follow action. Remembered plans live in the user
 * settings, which outlast a test, so they are cleared before each one. The last test drives the
 * dialog directly, without a load.
 */
#include "app_fixture.h"
#include "column_plan_dialog.h"

#include "chart/log_chart.h"
#include "log_follower.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QSettings>
#include <QTableWidget>

namespace logview::testing {
namespace {

// A tester's export: a preamble, tabs, a day count, amperes as magnitudes beside a state.
const std::string tester_log =
    "Tester export\tcell 7\nRec#\tTestTime\tAmps\tVolts\tState\n"
    "1\t0d 00:00:00.0\t2.0\t3.60\tC\n2\t0d 00:00:10.0\t2.0\t3.70\tC\n3\t0d 00:00:20.0\t1.0\t4.00\tD\n";

// Each test starts with no plan remembered.
class ColumnPlanLoadTest : public AppFixture {
protected:
    // A plan left by an earlier test would open the same headings without asking, and the tests
    // that count dialogs would fail.
    ColumnPlanLoadTest() {
        QSettings(QSettings::IniFormat, QSettings::UserScope, "tavrel", "tavrel-reader").remove("column_plans");
    }
};

// Copies the column so that whole logs compare with ==. It needs a loaded log, as _last_df() is
// null before one.
std::vector<double> currents(const App& app) {
    const auto values = app._last_df()->current_A();
    return {values.begin(), values.end()};
}

TEST_F(ColumnPlanLoadTest, ALogOfTheDesignsNamesAsksNothing) {
    app.load_log(write_rows("plain.csv", 5));
    EXPECT_TRUE(desktop.plan_dialogs.empty());
    EXPECT_TRUE(app.plan_line()->isHidden());
    EXPECT_EQ(app.shown_plan(), nullptr);
}

TEST_F(ColumnPlanLoadTest, TheDialogShowsThePlanFoundAndTheLogOpensByIt) {
    // An empty answer accepts the plan as found, with nothing overridden.
    desktop.next_plan = ColumnPlanAnswer{};
    app.load_log(write_log("tester.txt", tester_log));
    ASSERT_EQ(desktop.plan_dialogs.size(), 1u);
    EXPECT_EQ(desktop.plan_dialogs[0].plan.current.column.name, "Amps");
    EXPECT_TRUE(desktop.boxes.empty());
    // Amps holds magnitudes 2, 2, 1 and State reads C, C, D, so the last value turns negative.
    EXPECT_EQ(currents(app), (std::vector<double>{2, 2, -1}));
    EXPECT_FALSE(app.plan_line()->isHidden());
    EXPECT_TRUE(app.plan_line()->text().startsWith("Столбцы по плану (строка заголовка 2): время: 'TestTime'"))
        << app.plan_line()->text().toStdString();
    EXPECT_TRUE(app.canvas_widget()->time_axis_on()) << "its time is what it has";
    QAction* follow = app.follower()->follow_action();
    ASSERT_NE(follow, nullptr);
    EXPECT_FALSE(follow->isEnabled());
    EXPECT_FALSE(follow->toolTip().isEmpty());
}

TEST_F(ColumnPlanLoadTest, CancelEndsAsTheMissingColumnsBox) {
    app.load_log(write_log("tester.txt", tester_log));
    ASSERT_EQ(desktop.boxes.size(), 1u);
    EXPECT_EQ(desktop.boxes[0].title, "❌ Ошибка");
    EXPECT_EQ(desktop.boxes[0].text, "Не хватает столбцов: ['elapsed_hms', 'current_A']");
    EXPECT_EQ(app._last_df(), nullptr);
    EXPECT_TRUE(app.plan_line()->isHidden());
}

TEST_F(ColumnPlanLoadTest, ARememberedPlanReadsSuchFilesWithoutTheDialog) {
    // The second member asks for the plan to be remembered.
    desktop.next_plan = ColumnPlanAnswer{{.current_sign = "charge"}, true};
    app.load_log(write_log("first.txt", tester_log));
    desktop.next_plan.reset();  // a dialog now would cancel
    app.load_log(write_log("second.txt", tester_log));
    EXPECT_EQ(desktop.plan_dialogs.size(), 1u);
    EXPECT_TRUE(desktop.boxes.empty());
    // The row in state D stays +1, where the plan as found gave -1.
    EXPECT_EQ(currents(app), (std::vector<double>{2, 2, 1})) << "signed as chosen, not by the state";
    EXPECT_TRUE(app.plan_line()->text().startsWith("Столбцы по запомненному плану"));
}

TEST_F(ColumnPlanLoadTest, TheLineUnderTheChartChangesThePlan) {
    desktop.next_plan = ColumnPlanAnswer{};
    app.load_log(write_log("tester.txt", tester_log));
    // Both overrides act together: 2.0 read as mA is 0.002 A, and plus meaning discharge makes it
    // -0.002.
    desktop.next_plan = ColumnPlanAnswer{{.current_unit = "mA", .current_sign = "discharge"}, false};
    app.change_column_plan();
    EXPECT_EQ(desktop.plan_dialogs.size(), 2u);
    EXPECT_EQ(currents(app), (std::vector<double>{-0.002, -0.002, -0.001}));
    EXPECT_TRUE(app.plan_line()->text().contains("плюс — разряд"));
}

TEST_F(ColumnPlanLoadTest, TheDialogLooksAgainAtEveryChange) {
    const std::filesystem::path log = write_log("tester.txt", tester_log);
    ColumnPlanDialog dialog(&root, log, find_column_plan(log), {});
    EXPECT_EQ(dialog.preview()->rowCount(), 3);
    EXPECT_TRUE(dialog.plan_text()->text().contains("величина, знак по столбцу 'State'"));
    // findData() picks the entry by its stored value, so the test doesn't depend on the caption.
    // The text, choice and preview are read right after, with no event loop in between.
    dialog.current_sign()->setCurrentIndex(dialog.current_sign()->findData("discharge"));
    EXPECT_TRUE(dialog.plan_text()->text().contains("плюс — разряд"));
    EXPECT_EQ(dialog.choice().current_sign, "discharge");
    EXPECT_EQ(dialog.preview()->item(0, 2)->text(), "-2");
    // State holds letters, so no current can be read from it, and the dialog has to say so instead
    // of keeping the earlier plan.
    dialog.current_column()->setCurrentIndex(dialog.current_column()->findData("State"));
    EXPECT_EQ(dialog.shown().outcome, PlanSearch::Outcome::refused) << "a state is no current";
    EXPECT_TRUE(dialog.plan_text()->text().startsWith("Так журнал не прочитать"));
}

}  // namespace
}  // namespace logview::testing
