// The chart's time-axis tool in the window: off after every load, kept by a restyle.
#include "app_fixture.h"

#include <QAction>
#include <QRadioButton>

#include "chart/log_chart.h"

namespace logview::testing {
namespace {

using TimeAxisAcrossLoadsTest = AppFixture;

// `rows` rows stamped a second apart with a pause of ten minutes half-way.
std::string stamped_rows(int rows) {
    std::string content = "elapsed_hms,current_A,temperature_C,timestamp_ms\n";
    for (int i = 0; i < rows; ++i) {
        const long long stamp = 1704183201000LL + 1000LL * i + (i >= rows / 2 ? 600'000 : 0);
        content += "0:00:" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "," + std::to_string(i % 5 - 2) +
                   ".5,25," + std::to_string(stamp) + "\n";
    }
    return content;
}

QAction* time_axis_tool(const App& app) {
    return app.toolbar() ? app.toolbar()->findChild<QAction*>(QStringLiteral("time_axis_action")) : nullptr;
}

TEST_F(TimeAxisAcrossLoadsTest, OffAfterEveryLoadKeptByARestyle) {
    app.load_log(write_log("first.csv", stamped_rows(40)));
    QAction* tool = time_axis_tool(app);
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->isEnabled());
    EXPECT_FALSE(tool->isChecked());
    tool->trigger();
    ASSERT_TRUE(app.canvas_widget()->time_axis_on());

    app.rb_ma_5()->click();
    EXPECT_TRUE(app.canvas_widget()->time_axis_on()) << "a restyle keeps the axis";
    EXPECT_TRUE(time_axis_tool(app)->isChecked());

    app.load_log(write_log("second.csv", stamped_rows(30)));
    QAction* next = time_axis_tool(app);
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(next->isChecked()) << "a load shows the rows first";
    EXPECT_FALSE(app.canvas_widget()->time_axis_on());
    EXPECT_TRUE(next->isEnabled());

    // The same file loaded again starts off too.
    next->trigger();
    app.load_log(write_log("second.csv", stamped_rows(30)));
    EXPECT_FALSE(time_axis_tool(app)->isChecked());
    EXPECT_FALSE(app.canvas_widget()->time_axis_on());
}

}  // namespace
}  // namespace logview::testing
