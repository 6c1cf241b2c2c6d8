// The phases window: its tables, copying and saving them, and a double click asking for a phase.
#include "app_fixture.h"

#include "log/text/analysis_report.h"
#include "chart/fade_chart.h"
#include "phases_window.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTableWidget>

#include <fstream>
#include <sstream>

namespace logview::testing {
namespace {

// One charge phase and one discharge phase joined into a cycle, which refers to them by their
// index in phases. The values are picked to show formatting: 0.0275 needs rounding at three
// decimals, 7201 seconds just passes two hours, and the second phase has no temperatures, so its
// cells have nothing to show. The efficiency agrees with the charges: 0.025 / 0.0275 is 90.9 %.
LogAnalysis two_phases() {
    LogAnalysis analysis;
    analysis.phases = {
        {.state = RowState::charge, .first_row = 0, .last_row = 99, .start = "0:00:00", .end = "0:01:39",
         .duration_s = 99, .ah_in = 0.0275, .mean_a = 1, .peak_a = 1, .temp_start = 20.5},
        {.state = RowState::discharge, .first_row = 100, .last_row = 199, .start = "0:01:40", .end = "0:03:19",
         .duration_s = 100, .gap_s = 7201, .ah_out = 0.025, .mean_a = -0.9, .peak_a = -1.25},
    };
    analysis.cycles = {{.charge_phases = {0}, .discharge_phase = 1, .efficiency_pct = 90.9}};
    analysis.quality.rows = 200;
    analysis.quality.gaps = 1;
    analysis.quality.gap_seconds = 7201;
    analysis.quality.gap_ah_out = 10.0014;
    return analysis;
}

// The window keeps using folder after construction and writes the last save folder back into it,
// so desktop and folder are declared before window: they are built first and destroyed last.
class PhasesWindowTest : public ::testing::Test {
protected:
    ScriptedDesktop desktop;
    QString folder;
    PhasesWindow window{desktop, folder};
};

TEST_F(PhasesWindowTest, ShowsReadableNumbersRightAlignedAndCopiesWhatItShows) {
    window.show_analysis(two_phases(), QStringLiteral("cycle.csv"));
    const QTableWidget& phases = *window.phases_table();
    EXPECT_EQ(phases.rowCount(), 2);
    EXPECT_EQ(phases.item(1, 1)->text(), QStringLiteral("разряд"));
    EXPECT_EQ(phases.item(0, 6)->text(), QStringLiteral("0:01:39"));
    EXPECT_EQ(phases.horizontalHeaderItem(7)->text(), QStringLiteral("Время в разрывах"));
    EXPECT_EQ(phases.item(0, 7)->text(), QStringLiteral("0:00:00"));
    // 7201 s is 2 h 0 min 1 s; the phase without a gap shows 0:00:00 above, not a dash. The dash
    // is kept for values that are unset, such as the start temperature of the second phase below.
    EXPECT_EQ(phases.item(1, 7)->text(), QStringLiteral("2:00:01"));
    EXPECT_EQ(phases.item(0, 8)->text(), QStringLiteral("0.028"));
    EXPECT_EQ(phases.item(1, 10)->text(), QStringLiteral("-0.90"));
    EXPECT_EQ(phases.item(0, 12)->text(), QStringLiteral("20.5"));
    EXPECT_EQ(phases.item(1, 12)->text(), QStringLiteral("—"));
    EXPECT_EQ(window.cycles_table()->item(0, 3)->text(), QStringLiteral("90.9"));
    const QTableWidget& quality = *window.quality_table();
    EXPECT_EQ(quality.columnCount(), 2);
    // The gap rows are found by their label, so the test does not depend on where they stand in
    // the quality table. A charge of zero is still a measured value and shows as 0.000.
    QStringList gap_charge;
    for (int row = 0; row < quality.rowCount(); ++row)
        if (quality.item(row, 0)->text().contains(QStringLiteral("в разрывах (вне фаз)")))
            gap_charge << quality.item(row, 0)->text() + QStringLiteral(" = ") + quality.item(row, 1)->text();
    EXPECT_EQ(gap_charge, (QStringList{QStringLiteral("Получено в разрывах (вне фаз), А·ч = 0.000"),
                                       QStringLiteral("Отдано в разрывах (вне фаз), А·ч = 10.001")}));
    EXPECT_TRUE(window.windowTitle().endsWith(QStringLiteral("cycle.csv")));
    // An item's alignment also carries vertical flags, so only the horizontal part is compared.
    const auto horizontal = [](const QTableWidgetItem* item) {
        return Qt::Alignment(item->textAlignment()) & Qt::AlignHorizontal_Mask;
    };
    // Columns 13 and 14 have no value in this phase, yet they must align right like the other
    // number columns.
    for (const int number_column : {0, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14})
        EXPECT_EQ(horizontal(phases.item(0, number_column)), Qt::AlignRight) << number_column;
    for (const int text_column : {1, 4, 5}) EXPECT_EQ(horizontal(phases.item(0, text_column)), Qt::AlignLeft);

    window.copy_tables();
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_EQ(copied, QString::fromStdString(analysis_tables(two_phases(), '\t', TableNumbers::shown)));
    const QStringList first_phase = copied.split(QLatin1Char('\n'))[1].split(QLatin1Char('\t'));
    ASSERT_EQ(first_phase.size(), phases.columnCount());
    for (int column = 0; column < phases.columnCount(); ++column)
        EXPECT_EQ(first_phase[column], phases.item(0, column)->text()) << "copied as shown, column " << column;
}

TEST_F(PhasesWindowTest, SavesCommaSeparatedTablesWhereTheUserSays) {
    window.show_analysis(two_phases(), QStringLiteral("cycle.csv"));
    const test_support::TempFolder temp;
    const std::filesystem::path path = temp / "phases_window_test.csv";
    // Scripts the answer of the next save dialog: the window gets this path as if the user had
    // picked it.
    desktop.next_save_file = path;
    window.save_tables();
    ASSERT_EQ(desktop.save_dialogs.size(), 1u);
    EXPECT_EQ(desktop.save_dialogs[0].name, QStringLiteral("cycle_фазы.csv"));
    // Read in binary so that the byte-order mark and the line ends are compared exactly as
    // written.
    std::stringstream written;
    written << std::ifstream(path, std::ios::binary).rdbuf();
    EXPECT_EQ(written.str(), "\xEF\xBB\xBF" + analysis_tables(two_phases(), ',', TableNumbers::exact))
        << "a byte-order mark first, for spreadsheets";
    EXPECT_EQ(written.str().rfind("\xEF\xBB\xBF№,Состояние,Первая строка (от 0),", 0), 0u) << "the header says rows count from 0";
    // Unlike the copied text, the file keeps 0.0275 unrounded and the gap as plain seconds. The
    // two empty fields at the end are the temperatures this phase lacks; the second phase lacks
    // all three and ends in three.
    EXPECT_NE(written.str().find(",99,0,0.0275,0,1,1,20.5,,\n"), std::string::npos) << "full precision: " << written.str();
    EXPECT_NE(written.str().find(",100,7201,0,0.025,-0.9,-1.25,,,\n"), std::string::npos) << written.str();
    // The label holds a comma itself, so it must be quoted to stay one field.
    EXPECT_NE(written.str().find("\n\"Отдано в разрывах (вне фаз), А·ч\",10.0014\n"), std::string::npos) << written.str();
    EXPECT_EQ(folder, QString::fromStdString(path.parent_path().string())) << "the next dialog starts there";

    // A folder that does not exist makes the write fail, which must end in a single message box
    // naming the path.
    desktop.next_save_file = "/no/such/folder/phases.csv";
    window.save_tables();
    ASSERT_EQ(desktop.boxes.size(), 1u);
    EXPECT_TRUE(desktop.boxes[0].text.contains(QStringLiteral("/no/such/folder/phases.csv")));
}

TEST_F(PhasesWindowTest, DoubleClickOnAPhaseAsksForItsRows) {
    window.show_analysis(two_phases(), QStringLiteral("cycle.csv"));
    QSignalSpy chosen(&window, &PhasesWindow::phase_chosen);
    // The signal is emitted directly, so no shown window or cell coordinates are needed. Table row
    // 1 is the second phase, and the signal passes on its first and last log rows, 100 and 199,
    // both inclusive.
    emit window.phases_table()->cellDoubleClicked(1, 4);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].value<std::size_t>(), 100u);
    EXPECT_EQ(chosen[0][1].value<std::size_t>(), 199u);
}

TEST_F(PhasesWindowTest, AClickOnACycleOfTheFadeChartChoosesIt) {
    LogAnalysis analysis = two_phases();
    analysis.cycles[0].first_row = 0;
    analysis.cycles[0].last_row = 199;
    analysis.cycles[0].charge_out_ah = 0.025;
    analysis.cycles[0].complete = false;
    // The second cycle starts as a copy of the first and so shares its charge; only its rows and
    // its complete flag are then changed. The differing row ranges let the test tell which cycle
    // was chosen.
    analysis.cycles.push_back(analysis.cycles[0]);
    analysis.cycles[1].first_row = 200;
    analysis.cycles[1].last_row = 399;
    analysis.cycles[1].complete = true;
    window.resize(1300, 760);
    window.show();
    window.show_analysis(analysis, QStringLiteral("cycle.csv"));
    // The layout must have run before a point is asked for, since the place of a cycle on the
    // chart depends on the size of the plot.
    QApplication::processEvents();
    chart::FadeChart& fade = *window.fade_chart();
    ASSERT_EQ(fade.cycle_count(), 2u);

    QSignalSpy chosen(&window, &PhasesWindow::phase_chosen);
    const auto point = fade.point_of(1);
    ASSERT_TRUE(point);
    auto* plot = fade.findChild<QWidget*>("fade_plot");
    // The point is given in the coordinates of the whole chart, but the click goes to the plot
    // inside it, so it is mapped first.
    QTest::mouseClick(plot, Qt::LeftButton, {}, plot->mapFrom(&fade, *point));
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].value<std::size_t>(), 200u);
    EXPECT_EQ(chosen[0][1].value<std::size_t>(), 399u);
    EXPECT_EQ(window.cycles_table()->currentRow(), 1);

    const test_support::TempFolder temp;
    // The dialog suggests a .png name, but the user may answer with .svg, and the file must appear
    // under the chosen name.
    desktop.next_save_file = temp / "fade.svg";
    window.save_fade_chart();
    ASSERT_EQ(desktop.save_dialogs.size(), 1u);
    EXPECT_EQ(desktop.save_dialogs[0].name, QStringLiteral("cycle_циклы.png"));
    EXPECT_TRUE(std::filesystem::exists(temp / "fade.svg"));
    EXPECT_TRUE(desktop.boxes.empty());
}

TEST_F(PhasesWindowTest, EscapeClosesItFromItsTables) {
    window.show_analysis(two_phases(), QStringLiteral("cycle.csv"));
    window.show();
    ASSERT_TRUE(window.isVisible());
    // The key is sent to a table rather than to the window, as happens when the user has just
    // clicked a cell, so it has to work from a child widget.
    QTest::keyClick(window.cycles_table(), Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(PhasesWindowTest, EveryTableGrowsWithTheWindow) {
    LogAnalysis analysis = two_phases();
    analysis.cycles.assign(6, analysis.cycles[0]);
    window.show_analysis(analysis, QStringLiteral("cycle.csv"));
    window.resize(1100, 700);
    window.show();
    QApplication::processEvents();
    const QTableWidget& cycles = *window.cycles_table();
    // The viewport leaves out the header, so its height must hold six rows of the default height
    // without scrolling.
    EXPECT_GE(cycles.viewport()->height(), 6 * cycles.verticalHeader()->defaultSectionSize()) << "all six cycles in view";
    std::vector<int> small;
    for (const QTableWidget* table : {window.phases_table(), window.cycles_table(), window.quality_table()})
        small.push_back(table->height());
    window.resize(1100, 1400);
    QApplication::processEvents();
    int index = 0;
    // Doubling the window height must give each table more than 50 pixels, so the extra room
    // cannot all go to one of them. The index has already advanced when a failure prints it, so
    // the message counts tables from 1.
    for (const QTableWidget* table : {window.phases_table(), window.cycles_table(), window.quality_table()})
        EXPECT_GT(table->height(), small[static_cast<std::size_t>(index++)] + 50) << index;
}

TEST_F(PhasesWindowTest, ANominalCapacityRatesTheCyclesAndIsRememberedForTheHeader) {
    LogAnalysis analysis = two_phases();
    analysis.cycles[0].throughput_ah = 0.0525;
    analysis.cycles[0].mean_charge_a = 1.0;
    analysis.cycles[0].mean_discharge_a = -0.9;
    const QString header = QStringLiteral("elapsed_hms,current_A,rated_window_test");
    // Finds the three rate columns by their header text and returns the cells of the first cycle
    // in table order.
    const auto rates = [](const PhasesWindow& shown) {
        const QTableWidget& cycles = *shown.cycles_table();
        QStringList cells;
        for (int column = 0; column < cycles.columnCount(); ++column)
            for (const QString name : {"Эквивалентных полных циклов", "C заряда", "C разряда"})
                if (cycles.horizontalHeaderItem(column)->text() == name) cells << cycles.item(0, column)->text();
        return cells;
    };
    window.show_analysis(analysis, QStringLiteral("cycle.csv"), header);
    EXPECT_EQ(window.capacity_field()->text(), QString());
    EXPECT_EQ(rates(window), (QStringList{"—", "—", "—"}));

    window.capacity_field()->setText(QStringLiteral("0,5"));  // a decimal comma reads as a point
    // Setting the text from code does not emit editingFinished, so the test does it to stand for
    // the user leaving the field.
    emit window.capacity_field()->editingFinished();
    // With a capacity of 0.5: the throughput counts charge and discharge, so 0.0525 / (2 × 0.5) is
    // 0.0525, shown as 0.05; the currents give 1.0 / 0.5 = 2.00 and -0.9 / 0.5 = -1.80, the
    // discharge keeping its sign.
    EXPECT_EQ(rates(window), (QStringList{"0.05", "2.00", "-1.80"}));
    EXPECT_NE(analysis_tables(window.analysis(), ',', TableNumbers::exact).find(",0.0525,2,-1.8\n"), std::string::npos);

    // A separate window picks the capacity up, so it is remembered outside the window object, by
    // header and not by file name, and as typed, with its comma. One more column makes a different
    // header, which gets nothing.
    PhasesWindow same_header{desktop, folder};
    same_header.show_analysis(analysis, QStringLiteral("next.csv"), header);
    EXPECT_EQ(same_header.capacity_field()->text(), QStringLiteral("0,5"));
    EXPECT_EQ(rates(same_header), (QStringList{"0.05", "2.00", "-1.80"}));
    PhasesWindow other_header{desktop, folder};
    other_header.show_analysis(analysis, QStringLiteral("other.csv"), header + QStringLiteral(",x"));
    EXPECT_EQ(other_header.capacity_field()->text(), QString());

    // Zero, a word and an empty field each count as no capacity and bring the dashes back, so
    // nothing is divided by zero. The empty text comes last, and the window opened afterwards
    // shows that the stored value is gone too.
    for (const QString& none : {QStringLiteral("0"), QStringLiteral("ёмкость"), QString()}) {
        window.capacity_field()->setText(none);
        emit window.capacity_field()->editingFinished();
        EXPECT_EQ(rates(window), (QStringList{"—", "—", "—"})) << none.toStdString();
    }
    PhasesWindow forgotten{desktop, folder};
    forgotten.show_analysis(analysis, QStringLiteral("next.csv"), header);
    EXPECT_EQ(forgotten.capacity_field()->text(), QString());
}

}  // namespace
}  // namespace logview::testing
