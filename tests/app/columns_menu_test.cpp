// The toolbar's "Столбцы": every column but the time label, a panel for each
// one checked, the power of a log with a voltage, off after every load and
// brought back by "Как в прошлый раз".
#include "app_fixture.h"

#include "chart/log_chart.h"
#include "columns_menu.h"
#include "log_follower.h"

#include <QAction>
#include <QMenu>
#include <QProgressBar>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <fstream>
#include <functional>
#include <utility>

namespace logview::testing {
namespace {

std::string rows_with_columns(int first, int count) {
    std::string out;
    for (int i = first; i < first + count; ++i) {
        out += "0:" + std::to_string(10 + i / 60) + ":" + std::to_string(10 + i % 60 / 10) + std::to_string(i % 10);
        out += "," + std::to_string(i % 5 - 2) + "," + std::to_string(3 + i % 2) + ",note " + std::to_string(i) + ",";
        out += (i == 1003 ? std::string("high") : std::to_string(100 + i)) + "," + std::to_string(20 + i % 3);
        for (int k = 0; k < 6; ++k) out += "," + std::to_string(k * i);
        out += "\n";
    }
    return out;
}

const std::string header = "elapsed_hms,current_A,voltage_V,note,pressure,temperature_C,k0,k1,k2,k3,k4,k5\n";

// Calls `painted` after each paint of a widget.
class PaintCounter final : public QObject {
public:
    PaintCounter(QWidget& widget, std::function<void()> painted) : painted_(std::move(painted)) {
        widget.installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted_();
        return false;
    }

private:
    std::function<void()> painted_;
};

class ColumnsMenuTest : public AppFixture {
protected:
    // Each test starts with no columns remembered (the run's own settings folder).
    ColumnsMenuTest() { settings().remove("columns_shown"); }
    static QSettings settings() { return QSettings(QSettings::IniFormat, QSettings::UserScope, "tavrel", "tavrel-reader"); }

    ColumnsMenu& columns() { return *app.columns_menu(); }
    QStringList entry_texts() {
        QStringList texts;
        for (QAction* action : columns().menu()->actions())
            if (!action->isSeparator()) texts << action->text();
        return texts;
    }
    QStringList shown() {
        QStringList names;
        for (const chart::ColumnPanel& panel : app.canvas_widget()->column_panels()) names << panel.name;
        return names;
    }
};

TEST_F(ColumnsMenuTest, EveryColumnButTheTimeLabelAndThePowerInHeaderOrder) {
    const auto path = write_log("columns.csv", header + rows_with_columns(0, 1010));
    app.load_log(path);
    EXPECT_EQ(entry_texts(), (QStringList{"current_A", "voltage_V", "note", "pressure", "temperature_C", "k0", "k1",
                                          "k2", "k3", "k4", "k5", "Мощность (Вт)", "Как в прошлый раз"}));
    EXPECT_FALSE(columns().entry("note")->isEnabled()) << "text is no curve";
    EXPECT_TRUE(columns().entry("pressure")->isEnabled());
    EXPECT_FALSE(columns().same_as_last_time()->isEnabled()) << "nothing shown yet for this header";
    columns().tool()->trigger();  // c over the chart does the same: the menu pops up, no modal loop
    EXPECT_TRUE(columns().menu()->isVisible());
    columns().menu()->hide();

    columns().entry("pressure")->setChecked(true);
    columns().entry("Мощность (Вт)")->setChecked(true);
    ASSERT_EQ(shown(), (QStringList{"pressure", "Мощность (Вт)"}));
    const auto& panels = app.canvas_widget()->column_panels();
    EXPECT_TRUE(std::isnan((*panels[0].values)[1003])) << "a cell past the first thousand that is no number breaks the curve";
    EXPECT_EQ((*panels[0].values)[8], 108.0);
    EXPECT_EQ(columns().entry("pressure")->toolTip(), QStringLiteral("Не числа в строках: 1"));
    EXPECT_EQ((*panels[1].values)[3], 4.0 * 1);  // v·c: 4 V, 1 A
    const chart::ChartColors colors = app.canvas_widget()->colors();
    for (const auto& panel : panels) {
        EXPECT_NE(panel.color, colors.current);
        EXPECT_NE(panel.color, colors.temperature);
    }
    EXPECT_NE(panels[0].color, panels[1].color);

    // At most six panels: the other entries are greyed then.
    for (const char* name : {"k0", "k1", "k2", "k3"}) columns().entry(name)->setChecked(true);
    EXPECT_EQ(shown().size(), 6);
    EXPECT_FALSE(columns().entry("k4")->isEnabled());
    columns().entry("k0")->setChecked(false);
    EXPECT_TRUE(columns().entry("k4")->isEnabled());

    // Following grows the panels with the log.
    QAction* follow = app.follower()->follow_action();
    follow->trigger();
    std::ofstream(path, std::ios::binary | std::ios::app) << rows_with_columns(1010, 25);
    app.follower()->look_now();
    follow->trigger();
    ASSERT_EQ(app._last_df()->row_count(), 1035u);
    for (const auto& panel : app.canvas_widget()->column_panels()) EXPECT_EQ(panel.values->size(), 1035u);
    EXPECT_EQ((*app.canvas_widget()->column_panels()[0].values)[1020], 1120.0);

    // Off after a load; the same header brings the same columns back.
    const QStringList before = shown();
    app.load_log(path);
    EXPECT_TRUE(shown().isEmpty());
    ASSERT_TRUE(columns().same_as_last_time()->isEnabled());
    columns().same_as_last_time()->trigger();
    EXPECT_EQ(shown(), before);
    EXPECT_TRUE(columns().entry("k1")->isChecked());

    app.load_log(write_rows("plain.csv", 20));
    EXPECT_FALSE(columns().same_as_last_time()->isEnabled()) << "another header";
    EXPECT_EQ(columns().entry("Мощность (Вт)"), nullptr) << "no voltage, no power";
}

// "Как в прошлый раз" is kept in the user's settings: a window of a later run
// (a fresh menu, fresh settings objects) brings back the columns last shown
// for the header; switching every panel off forgets none of them.
TEST_F(ColumnsMenuTest, SameAsLastTimeIsKeptInTheUsersSettingsByHeader) {
    const auto path = write_log("columns.csv", header + rows_with_columns(0, 50));
    app.load_log(path);
    columns().entry("k2")->setChecked(true);
    columns().entry("Мощность (Вт)")->setChecked(true);
    columns().entry("pressure")->setChecked(true);
    columns().entry("k2")->setChecked(false);
    columns().entry("Мощность (Вт)")->setChecked(false);
    columns().entry("pressure")->setChecked(false);
    EXPECT_FALSE(settings().childGroups().isEmpty()) << "written to the settings file";

    QWidget later_root;
    ScriptedDesktop later_desktop;
    RecordingHooks later_hooks;
    App later(later_root, later_desktop, later_hooks.hooks());
    later.load_log(path);
    ColumnsMenu& menu = *later.columns_menu();
    ASSERT_TRUE(menu.same_as_last_time()->isEnabled());
    menu.same_as_last_time()->trigger();
    QStringList names;
    for (const chart::ColumnPanel& panel : later.canvas_widget()->column_panels()) names << panel.name;
    EXPECT_EQ(names, (QStringList{"pressure"})) << "the last set shown, not an empty one";

    later.load_log(write_rows("plain.csv", 20));
    EXPECT_FALSE(later.columns_menu()->same_as_last_time()->isEnabled()) << "nothing kept for another header";
}

// A column's first read from a long log shows the progress bar, moving, as a
// load does; a column read before, or a short log, shows none.
TEST_F(ColumnsMenuTest, FirstReadOfALongColumnShowsTheProgressBar) {
    const auto path = write_log("columns.csv", header + rows_with_columns(0, 12'000));
    app.load_log(path);
    columns().set_progress_rows(1);  // "long" for this log however many cores there are
    std::vector<int> values;
    QObject::connect(app.progress_bar(), &QProgressBar::valueChanged, app.progress_bar(),
                     [&](int value) { values.push_back(value); });
    const ShowWatcher bar(*app.progress_bar());
    int painted_steps = 0;
    PaintCounter paints(*app.progress_bar(), [&] { painted_steps += app.progress_bar()->value() > 0; });
    columns().entry("pressure")->setChecked(true);
    EXPECT_EQ(bar.values_at_show, (std::vector<int>{0}));
    EXPECT_FALSE(app.progress_bar()->isVisible()) << "gone with the read";
    ASSERT_GE(values.size(), 2u) << "it moved, then went back to 0";
    EXPECT_EQ(values[values.size() - 2], app.progress_bar()->maximum()) << "to the end";
    EXPECT_EQ(app.canvas_widget()->column_panels().size(), 1u);

    // The bar is painted at each step of the read, without running the event loop.
    EXPECT_GE(painted_steps, 1);

    columns().entry("pressure")->setChecked(false);
    columns().entry("pressure")->setChecked(true);  // read already
    columns().set_progress_rows(12'001);
    columns().entry("k1")->setChecked(true);  // fewer rows than "long" on a single core
    EXPECT_EQ(bar.values_at_show.size(), 1u);
    EXPECT_EQ(app.canvas_widget()->column_panels().size(), 2u);
}

// A followed log's appended rows come before a long first read of a column or
// after it, never in between: the panel fits the log however they fall.
TEST_F(ColumnsMenuTest, AFollowedLogGrowsAroundALongFirstRead) {
    const auto path = write_log("columns.csv", header + rows_with_columns(0, 12'000));
    app.load_log(path);
    columns().set_progress_rows(1);
    app.follower()->follow_action()->trigger();
    std::ofstream(path, std::ios::binary | std::ios::app) << rows_with_columns(12'000, 40);
    // The follower takes the rows in at the first chance the event loop gives
    // once the read has begun (its bar has moved): none may come before the read ends.
    bool armed = false;
    QObject::connect(app.progress_bar(), &QProgressBar::valueChanged, app.progress_bar(), [&](int value) {
        if (value == 0 || std::exchange(armed, true)) return;
        QTimer::singleShot(0, app.follower(), [&] { app.follower()->look_now(); });
    });
    columns().entry("pressure")->setChecked(true);
    ASSERT_TRUE(armed);
    QApplication::processEvents();
    app.follower()->look_now();
    ASSERT_EQ(app._last_df()->row_count(), 12'040u);
    const auto& panels = app.canvas_widget()->column_panels();
    ASSERT_EQ(panels.size(), 1u);
    ASSERT_EQ(panels[0].values->size(), 12'040u);
    EXPECT_EQ((*panels[0].values)[12'020], 12'120.0);
    app.follower()->follow_action()->trigger();
}

// A right-click on a column panel offers the palette; the colour chosen stays
// through a restyle and other panels coming and going, and goes with its
// panel switched off or a load.
TEST_F(ColumnsMenuTest, PanelsColourFromItsMenuKeptWhileItIsShown) {
    const auto path = write_log("columns.csv", header + rows_with_columns(0, 50));
    app.load_log(path);
    columns().entry("pressure")->setChecked(true);
    columns().entry("k1")->setChecked(true);
    const auto colour_of = [&](std::size_t panel) { return app.canvas_widget()->column_panels().at(panel).color; };
    const QColor first_pressure = colour_of(0);
    const auto choose = [&](std::size_t panel, const QString& name) {
        columns().show_color_menu(panel, QPoint());
        QMenu& menu = *columns().color_menu();
        EXPECT_TRUE(menu.isVisible()) << "a popup, no modal loop";
        QAction* wanted = nullptr;
        for (QAction* choice : menu.actions())
            if (choice->text() == name) wanted = choice;
        EXPECT_NE(wanted, nullptr) << name.toStdString();
        if (wanted) wanted->trigger();
        menu.hide();
    };
    columns().show_color_menu(1, QPoint());
    EXPECT_EQ(columns().color_menu()->title(), QStringLiteral("k1"));
    const auto entries = columns().color_menu()->actions();
    ASSERT_EQ(entries.size(), 8);
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](QAction* a) { return a->isChecked(); }), 1);
    columns().color_menu()->hide();

    choose(1, QStringLiteral("Серый"));
    EXPECT_EQ(colour_of(1), QColor("#9E9E9E"));
    EXPECT_EQ(colour_of(0), first_pressure) << "the other panel keeps its colour";
    columns().entry("k3")->setChecked(true);
    app.apply_ma_filter();  // a restyle
    EXPECT_EQ(colour_of(1), QColor("#9E9E9E"));
    columns().show_color_menu(1, QPoint());
    for (QAction* choice : columns().color_menu()->actions())
        EXPECT_EQ(choice->isChecked(), choice->text() == QStringLiteral("Серый")) << choice->text().toStdString();
    columns().color_menu()->hide();

    // Switched off, the panel takes a colour of the palette again.
    choose(0, QStringLiteral("Чёрный"));
    EXPECT_EQ(colour_of(0), QColor("#000000"));
    columns().entry("pressure")->setChecked(false);
    columns().entry("pressure")->setChecked(true);
    EXPECT_NE(colour_of(0), QColor("#000000"));
    // After a load, too.
    choose(0, QStringLiteral("Жёлтый"));
    app.load_log(path);
    columns().entry("pressure")->setChecked(true);
    EXPECT_NE(colour_of(0), QColor("#FFEB3B"));
}

}  // namespace
}  // namespace logview::testing
