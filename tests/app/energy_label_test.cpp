// The energy label under the statistics panel: shown for a log with a
// voltage, with the figures of the rows shown, growing as the log is followed.
#include "app_fixture.h"

#include "log/read/log_reader.h"
#include "log/stats/log_statistics.h"
#include "log/text/summary_text.h"
#include "log_follower.h"

#include <QAction>
#include <QLabel>

#include <fstream>

namespace logview::testing {
namespace {

// The current changes sign every 40 rows and each 17th row has no voltage. Row 45 gives current
// -2.5 and voltage 3.0. Numbering goes by the row, so voltage_rows(60, 90) carries on exactly
// where voltage_rows(0, 60) ended.
std::string voltage_rows(int first, int count) {
    std::string out;
    for (int i = first; i < first + count; ++i) {
        out += "0:" + std::to_string(10 + i / 60) + ":" + std::to_string(10 + i % 60 / 10) + std::to_string(i % 10);
        out += std::string(i / 40 % 2 == 0 ? ",2." : ",-2.") + std::to_string(i % 10);
        out += i % 17 == 0 ? ",N/A\n" : ",3." + std::to_string(i % 9) + "\n";
    }
    return out;
}

class EnergyLabelTest : public AppFixture {
protected:
    // Reads the file afresh and takes all its rows, independently of the window. The energy is
    // dereferenced unchecked, so the log must have a voltage.
    QString energy_text_of(const std::filesystem::path& path) {
        const LogTable table = read_log(path, {});
        return QString::fromStdString(join_lines(format_energy(*compute_energy(table, 0, table.row_count()))));
    }
};

TEST_F(EnergyLabelTest, ShownUnderTheSummaryForALogWithAVoltageAndGrowsWhileFollowing) {
    EXPECT_FALSE(app.label_energy()->isVisibleTo(&root)) << "nothing before a load";
    app.load_log(write_rows("plain.csv", 50));
    EXPECT_FALSE(app.label_energy()->isVisibleTo(&root)) << "no voltage, no energy";

    const std::string header = "elapsed_hms,current_A,voltage_V\n";
    const auto path = write_log("volts.csv", header + voltage_rows(0, 60));
    app.load_log(path);
    // Lets the layout settle before positions are read from it.
    QApplication::processEvents();
    QLabel& energy = *app.label_energy();
    ASSERT_TRUE(energy.isVisibleTo(&root));
    EXPECT_EQ(energy.text(), energy_text_of(path));
    EXPECT_TRUE(energy.text().startsWith(QStringLiteral("🔋 Энергия:\n  • Получено: ")));
    EXPECT_EQ(energy.font(), app.label_stats()->font());
    // Right under the summary's fifteen lines, not at the foot of the pane.
    EXPECT_EQ(energy.geometry().top(), app.label_stats()->geometry().bottom() + 1);
    EXPECT_LE(app.label_stats()->geometry().height(), app.label_stats()->sizeHint().height());

    QAction* toggle = app.follower()->follow_action();
    ASSERT_NE(toggle, nullptr);
    toggle->trigger();
    // The temporary stream closes at the end of this statement, so the rows are in the file before
    // the follower looks.
    std::ofstream(path, std::ios::binary | std::ios::app) << voltage_rows(60, 90);
    app.follower()->look_now();
    // The text grown by following must equal that of a full read of all 150 rows.
    EXPECT_EQ(energy.text(), energy_text_of(path));
    toggle->trigger();

    app.load_log(write_rows("plain_again.csv", 20));
    EXPECT_FALSE(energy.isVisibleTo(&root));
    QApplication::processEvents();
    // QRect's bottom() is one less than top plus height, hence the 1; the 10 is the gap that
    // remains once the energy label is hidden.
    EXPECT_EQ(app.label_stats()->geometry().bottom() + 1 + 10, app.ma_frame()->geometry().top());
}

}  // namespace
}  // namespace logview::testing
