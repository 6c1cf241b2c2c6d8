// The analysis beside the designed window: the line on the rows in view and the phases window.
#include "app_fixture.h"

#include "phases_window.h"

#include <QAction>
#include <QLabel>
#include <QTableWidget>
#include <QToolBar>

namespace logview::testing {
namespace {

using AnalysisViewTest = AppFixture;

QAction* phases_action(const App& app) {
    return app.toolbar()->findChild<QAction*>(QStringLiteral("phases_action"));
}

// A charge of 100 s at 2 A, then a discharge of 100 s at -1 A, temperatures 20..39.
std::string cycle_log(bool with_hole) {
    std::string text = "elapsed_hms,current_A,temperature_C\n";
    for (int i = 0; i < 200; ++i) {
        const std::string current = with_hole && i == 150 ? "" : (i < 100 ? "2" : "-1");
        text += "0:" + std::string(i / 60 < 10 ? "0" : "") + std::to_string(i / 60) + ":" + (i % 60 < 10 ? "0" : "") +
                std::to_string(i % 60) + "," + current + "," + std::to_string(20 + i / 10) + "\n";
    }
    return text;
}

TEST_F(AnalysisViewTest, RangeLineOfTheWholeViewAgreesWithTheSummary) {
    EXPECT_FALSE(app.range_line()->isVisibleTo(&root)) << "no chart, no line";
    app.load_log(write_log("cycle.csv", cycle_log(false)));
    ASSERT_TRUE(app.range_line()->isVisibleTo(&root));
    const QString line = app.range_line()->text();
    EXPECT_TRUE(line.startsWith(QStringLiteral("Видимый участок: 0:03:19 · получено 0.055 А·ч · отдано 0.028 А·ч")))
        << line.toStdString();
    EXPECT_TRUE(app.label_stats()->text().contains(QStringLiteral("Получено: 0.055 А·ч")));
    EXPECT_FALSE(line.contains(QStringLiteral("⚠")));
}

TEST_F(AnalysisViewTest, RangeLineWarnsOfMissingCurrents) {
    app.load_log(write_log("holes.csv", cycle_log(true)));
    EXPECT_TRUE(app.range_line()->text().endsWith(QStringLiteral("⚠ без тока: 0.5 %")))
        << app.range_line()->text().toStdString();
}

TEST_F(AnalysisViewTest, PhasesWindowOpensFromTheToolbarAndFollowsTheNextLoad) {
    app.load_log(write_log("first.csv", cycle_log(false)));
    ASSERT_NE(phases_action(app), nullptr);
    EXPECT_EQ(phases_action(app)->text(), QStringLiteral("Фазы"));
    phases_action(app)->trigger();
    PhasesWindow* window = app.phases_window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(window->phases_table()->rowCount(), 2);
    EXPECT_EQ(window->cycles_table()->rowCount(), 1) << "the charge and the discharge after it";

    // A double click on the discharge shows its rows, as a step back can undo.
    const QString whole_log = app.range_line()->text();
    emit window->phases_table()->cellDoubleClicked(1, 0);
    EXPECT_TRUE(app.range_line()->text().startsWith(QStringLiteral("Видимый участок: 0:01:40 · получено 0.000 А·ч")))
        << app.range_line()->text().toStdString();
    for (QAction* action : app.toolbar()->actions())
        if (action->text() == QStringLiteral("Назад")) action->trigger();
    EXPECT_EQ(app.range_line()->text(), whole_log);

    app.load_log(write_log("second.csv", "elapsed_hms,current_A\n0:00:01,-1\n0:00:02,-1\n"));
    EXPECT_EQ(app.phases_window(), window);
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral("second.csv")));
    EXPECT_EQ(window->phases_table()->rowCount(), 1);
}

}  // namespace
}  // namespace logview::testing
