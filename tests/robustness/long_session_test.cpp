// A long session: twenty loads of good and bad logs with restyles in between.
// Nothing may pile up: after the last load the window holds the same objects
// as after the first, one canvas with one toolbar, and memory is back where it was.
#include "robustness_fixture.h"

#include <QComboBox>

#include <malloc.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace logview::testing {
namespace {

class LongSession : public LoadedWindow {
protected:
    // Resident size with the allocator's free memory handed back, so that it tracks what is alive.
    static long settled_rss_kb() {
        QApplication::processEvents();
        ::malloc_trim(0);
        return rss_kb();
    }

    void restyle(int step) {
        app.cb_current()->setCurrentIndex(step % app.cb_current()->count());
        emit app.cb_current()->activated(app.cb_current()->currentIndex());
        app.cb_temp()->setCurrentIndex((step + 3) % app.cb_temp()->count());
        emit app.cb_temp()->activated(app.cb_temp()->currentIndex());
        QRadioButton* choices[] = {app.rb_ma_5(), app.rb_ma_10(), app.rb_ma_none()};
        choices[step % 3]->click();
        QApplication::processEvents();
    }
};

TEST_F(LongSession, TwentyLoadsWithRestylesLeaveNothingBehind) {
    constexpr int rows = 100'000;
    struct Step {
        std::string name;
        std::string bytes;
        bool good;
    };
    const std::vector<Step> files = {
        {"good_a.csv", good_log(rows, 0), true},
        {"empty.csv", "", false},
        {"header_only.csv", "elapsed_hms,current_A\n", false},
        {"good_b.csv", good_log(rows, 5), true},
        {"extra_field.csv", "elapsed_hms,current_A\n0:00:01,1,2\n", false},
        {"latin1.csv", "elapsed_hms,current_A\n0:00:01,caf\xE9\n", false},
        {"missing_columns.csv", "time;amps\n1;2\n", false},
        {"unterminated.csv", "elapsed_hms,current_A\n\"0:00:01,1\n", false},
    };
    std::vector<std::filesystem::path> paths;
    for (const Step& file : files) {
        paths.push_back(folder / file.name);
        write_file(paths.back(), file.bytes);
    }
    paths.push_back(folder / "a_folder.csv");
    std::filesystem::create_directory(paths.back());

    // Load 1 is good; loads 2..20 cycle through the good and bad files above.
    ASSERT_TRUE(load(paths[0]).empty());
    restyle(0);
    const long rss_after_first = settled_rss_kb();
    const int objects_after_first = object_count(root);
    const auto widgets_after_first = QApplication::allWidgets().size();

    std::size_t boxes = 0;
    std::size_t bad_loads = 0;
    for (int load_number = 2; load_number <= 20; ++load_number) {
        // The last load is a good one, so the end state is comparable with the first.
        const std::size_t index = load_number == 20 ? 3 : static_cast<std::size_t>(load_number - 1) % paths.size();
        boxes += load(paths[index]).size();
        bad_loads += index >= files.size() || !files[index].good;
        restyle(load_number);
        ASSERT_EQ(chart_area_widgets(app), 2) << "after load " << load_number;
    }
    EXPECT_EQ(boxes, bad_loads) << "every bad file answered with one box, every good one with none";

    const long rss_at_end = settled_rss_kb();
    std::printf("[ memory ] resident after the first load %ld KiB, after twenty %ld KiB\n", rss_after_first,
                rss_at_end);
    EXPECT_EQ(object_count(root), objects_after_first) << "objects in the window";
    EXPECT_EQ(QApplication::allWidgets().size(), widgets_after_first) << "widgets in the program";
    EXPECT_EQ(chart_area_widgets(app), 2);
    EXPECT_TRUE(app.canvas_widget() && app.canvas_widget()->parent() == app.canvas_container());
    EXPECT_TRUE(app.toolbar() && app.toolbar()->parent() == app.canvas_container());
    ASSERT_TRUE(app._last_df());
    EXPECT_EQ(app._last_df()->row_count(), static_cast<std::size_t>(rows));
    // One log of 100 000 rows and its chart take several MiB; twenty kept would show.
    if (memory_is_measurable) {
        EXPECT_LE(rss_at_end, rss_after_first + 16 * 1024) << "KiB";
    }
}

}  // namespace
}  // namespace logview::testing
