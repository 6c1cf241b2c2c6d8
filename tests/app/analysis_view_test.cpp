// The phase analysis in the window: the line on the rows in view and the phases window.
#include "app_fixture.h"

#include "log/read/log_reader.h"
#include "log/stats/stretch_figures.h"
#include "log/text/analysis_report.h"
#include "phases_window.h"
#include "qt_text.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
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

// A log of 2000 rows a second apart by timestamp_ms, with a gap of an hour,
// a step back in time and missing currents: every warning the line can give.
std::string log_with_warnings() {
    std::string text = "elapsed_hms,current_A,temperature_C,timestamp_ms\n";
    long long stamp = 0;
    for (int i = 0; i < 2000; ++i) {
        stamp += i == 700 ? 3'600'000 : i == 1400 ? -5000 : 1000;
        const int seconds = static_cast<int>(stamp / 1000);
        const std::string current = i % 97 == 0 ? "" : (i < 1000 ? "2.3456" : "-11.25");
        text += std::to_string(seconds / 3600) + ":" + (seconds / 60 % 60 < 10 ? "0" : "") +
                std::to_string(seconds / 60 % 60) + ":" + (seconds % 60 < 10 ? "0" : "") + std::to_string(seconds % 60) +
                "," + current + "," + std::to_string(20 + i % 17) + ".25," + std::to_string(stamp) + "\n";
    }
    return text;
}

// At the window's own size every readout is there in full: the toolbar hides
// no tool behind its overflow button, the data cursor's readout has a line of
// its own, and the range line wraps between its items rather than being cut.
TEST_F(AnalysisViewTest, EveryReadoutReadableInFullAtTheWindowsOwnSize) {
    ASSERT_EQ(root.size(), QSize(1400, 900));
    app.load_log(write_log("warnings.csv", log_with_warnings()));
    QApplication::processEvents();
    QToolBar& tools = *static_cast<QToolBar*>(app.toolbar());
    for (QAction* action : tools.actions()) {
        if (action->isSeparator()) continue;
        const QWidget* shown = tools.widgetForAction(action);
        EXPECT_TRUE(shown && shown->isVisible()) << action->text().toStdString();
    }
    const auto* overflow = tools.findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button"));
    EXPECT_TRUE(overflow == nullptr || !overflow->isVisible()) << "nothing behind »";

    QWidget& chart = *app.canvas_widget()->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    QTest::mouseMove(&chart, QPoint(chart.width() / 2, chart.height() / 4));
    const QLabel& readout = *app.readout_line();
    ASSERT_TRUE(readout.isVisible());
    EXPECT_TRUE(readout.text().startsWith(QStringLiteral("Время: "))) << readout.text().toStdString();
    EXPECT_TRUE(readout.text().contains(QStringLiteral("Темп.: "))) << readout.text().toStdString();
    EXPECT_LE(readout.fontMetrics().horizontalAdvance(readout.text()), readout.contentsRect().width());
    EXPECT_GE(readout.contentsRect().height(), readout.fontMetrics().height());
    EXPECT_GT(readout.geometry().top(), app.canvas_container()->geometry().top()) << "under the chart";

    const QLabel& range = *app.range_line();
    const QString line = plain_text(range);
    for (const char* warning : {"разрывов: 1", "шагов назад: 1", "без тока: "})
        EXPECT_TRUE(line.contains(QString::fromUtf8(warning))) << warning << " in " << line.toStdString();
    EXPECT_GE(range.height(), range.heightForWidth(range.width())) << "room for every line it wraps to";
    // Every item (the text between breaks) fits on a line: none is cut inside.
    for (const QString& item : range.text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        EXPECT_LE(range.fontMetrics().horizontalAdvance(item), range.contentsRect().width()) << item.toStdString();
    for (const QString& item : {QStringLiteral("получено\u00A0"), QStringLiteral("макс\u00A0(+)\u00A0")})
        EXPECT_TRUE(range.text().contains(item)) << "a figure stays beside its name: " << item.toStdString();

    app.canvas_widget()->show_rows(10, 20);
    QTest::mouseMove(&chart, QPoint(1, 1));  // off the panels
    EXPECT_EQ(readout.text(), QString());
    QTest::mouseMove(app.btn_load());
}

TEST_F(AnalysisViewTest, RangeLineOfTheWholeViewAgreesWithTheSummary) {
    EXPECT_FALSE(app.range_line()->isVisibleTo(&root)) << "no chart, no line";
    app.load_log(write_log("cycle.csv", cycle_log(false)));
    ASSERT_TRUE(app.range_line()->isVisibleTo(&root));
    const QString line = plain_text(*app.range_line());
    EXPECT_TRUE(line.startsWith(QStringLiteral("Видимый участок: 0:03:19 · получено 0.055 А·ч · отдано 0.028 А·ч")))
        << line.toStdString();
    EXPECT_TRUE(app.label_stats()->text().contains(QStringLiteral("Получено: 0.055 А·ч")));
    EXPECT_FALSE(line.contains(QStringLiteral("⚠")));
}

// With a voltage the line adds the energy of the rows in view; without one it reads as it did.
TEST_F(AnalysisViewTest, RangeLineAddsTheEnergyOfTheRowsInViewOfALogWithAVoltage) {
    app.load_log(write_log("cycle.csv", cycle_log(false)));
    EXPECT_TRUE(plain_text(*app.range_line()).endsWith(QStringLiteral("· темп. 20.0…39.0 °C")))
        << plain_text(*app.range_line()).toStdString();

    // The cycle at 4 V while charging and 3.5 V after, one voltage missing.
    std::string text = "elapsed_hms,current_A,voltage_V\n";
    for (int i = 0; i < 200; ++i)
        text += "0:0" + std::to_string(i / 60) + ":" + (i % 60 < 10 ? "0" : "") + std::to_string(i % 60) +
                (i < 100 ? ",2," : ",-1,") + (i == 150 ? "" : i < 100 ? "4" : "3.5") + "\n";
    const auto path = write_log("volts.csv", text);
    app.load_log(path);
    const LogTable table = read_log(path, {});
    for (const auto& [first, last] : {std::pair<std::size_t, std::size_t>{0, 199}, {90, 120}}) {
        SCOPED_TRACE(last);
        if (first > 0) app.canvas_widget()->show_rows(first, last);
        ASSERT_EQ(app.canvas_widget()->visible_rows(), (std::vector<RowRange>{{first, last + 1}}));
        const std::optional<StretchEnergy> energy = compute_stretch_figures(table, first, last + 1).energy;
        ASSERT_TRUE(energy);
        EXPECT_TRUE(plain_text(*app.range_line()).endsWith(qt_text(" · " + energy_items(*energy))))
            << plain_text(*app.range_line()).toStdString();
    }
    EXPECT_TRUE(plain_text(*app.range_line()).endsWith(
        QStringLiteral("получено 0.022 Вт·ч · отдано 0.020 Вт·ч · ср. напряжение 3.661 В")))
        << "10 s at 2 A and 4 V, 21 s at -1 A and 3.5 V: "
        << plain_text(*app.range_line()).toStdString();
}

TEST_F(AnalysisViewTest, RangeLineWarnsOfMissingCurrents) {
    app.load_log(write_log("holes.csv", cycle_log(true)));
    EXPECT_TRUE(plain_text(*app.range_line()).endsWith(QStringLiteral("⚠ без тока: 0.5 %")))
        << plain_text(*app.range_line()).toStdString();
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
    const QString whole_log = plain_text(*app.range_line());
    emit window->phases_table()->cellDoubleClicked(1, 0);
    EXPECT_TRUE(plain_text(*app.range_line()).startsWith(QStringLiteral("Видимый участок: 0:01:40 · получено 0.000 А·ч")))
        << plain_text(*app.range_line()).toStdString();
    for (QAction* action : app.toolbar()->actions())
        if (action->text() == QStringLiteral("Назад")) action->trigger();
    EXPECT_EQ(plain_text(*app.range_line()), whole_log);

    app.load_log(write_log("second.csv", "elapsed_hms,current_A\n0:00:01,-1\n0:00:02,-1\n"));
    EXPECT_EQ(app.phases_window(), window);
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral("second.csv")));
    EXPECT_EQ(window->phases_table()->rowCount(), 1);
}

// Half an hour at +5 A, a pause of 2:00:01, half an hour at -5 A, stamped every second.
std::string pause_log() {
    std::string text = "elapsed_hms,current_A,timestamp_ms\n";
    long long seconds = 0;
    for (int i = 0; i < 3600; ++i) {
        seconds += i == 1800 ? 7201 : i == 0 ? 0 : 1;
        const auto two = [](long long n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
        text += std::to_string(seconds / 3600) + ":" + two(seconds / 60 % 60) + ":" + two(seconds % 60) + "," +
                (i < 1800 ? "5" : "-5") + "," + std::to_string(1'700'000'000'000 + seconds * 1000) + "\n";
    }
    return text;
}

TEST_F(AnalysisViewTest, PausesAreToldUnderTheSummaryAndOnTheLinesOfRowsThatHoldThem) {
    app.load_log(write_log("pause.csv", pause_log()));
    ASSERT_TRUE(app.label_gaps()->isVisible());
    EXPECT_EQ(app.label_gaps()->text(), QStringLiteral("⚠ Разрывов: 1 (2:00:01 всего) — в них отдано 10.001 А·ч"));
    EXPECT_EQ(app.label_stats()->text().count(QLatin1Char('\n')), 14) << "the summary keeps its fifteen lines";
    const QString gap = QStringLiteral("⚠ в разрывах 2:00:01: отдано 10.001 А·ч");
    EXPECT_TRUE(plain_text(*app.range_line()).contains(gap)) << plain_text(*app.range_line()).toStdString();
    app.canvas_widget()->show_rows(0, 1799);
    EXPECT_FALSE(plain_text(*app.range_line()).contains(gap)) << "no gap among the rows in view";
    app.canvas_widget()->place_marker(false, 1790);
    app.canvas_widget()->place_marker(true, 1810);
    EXPECT_TRUE(plain_text(*app.stretch_line()).endsWith(gap)) << plain_text(*app.stretch_line()).toStdString();

    // A click on it opens the quality report.
    QTest::mouseClick(app.label_gaps(), Qt::LeftButton);
    ASSERT_TRUE(app.phases_window());
    EXPECT_TRUE(app.phases_window()->isVisible());

    app.load_log(write_log("cycle.csv", cycle_log(false)));
    EXPECT_FALSE(app.label_gaps()->isVisible()) << "a log without gaps";
}

TEST_F(AnalysisViewTest, RangeLineSaysWhenTheChargeCountsOtherSecondsThanTheAxis) {
    // No stamps: the axis steps ten seconds a row by the labels, the charge one.
    std::string text = "elapsed_hms,current_A\n";
    for (int i = 0; i < 30; ++i) text += "0:0" + std::to_string(i / 6) + ":" + std::to_string(i % 6) + "0,1\n";
    app.load_log(write_log("tens.csv", text));
    const QString note = QStringLiteral("(заряд: 1 с на строку)");
    EXPECT_FALSE(plain_text(*app.range_line()).contains(note));
    app.canvas_widget()->set_time_axis(true);
    const QString line = plain_text(*app.range_line());
    EXPECT_TRUE(line.startsWith(QStringLiteral("Видимый участок: 0:04:50 · получено 0.008 А·ч"))) << line.toStdString();
    EXPECT_TRUE(line.contains(note)) << line.toStdString();
}

}  // namespace
}  // namespace logview::testing
