#pragma once
// A window loaded with a good log, whose dialogs the test answers, plus what
// the robustness tests measure around a load: what the window shows (to tell
// whether a bad load touched it), peak memory, and Qt objects alive.

#include "app_fixture.h"  // ScriptedDesktop, from the window's own tests
#include "support/temp_folder.h"

#include "app/app.h"
#include "log/table/log_table.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace logview::testing {

// ---- memory -------------------------------------------------------------------

// A line "Name:   123 kB" of /proc/self/status, in KiB; 0 when not found.
inline long status_kb(const char* name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(name) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    return 0;
}
inline long rss_kb() { return status_kb("VmRSS"); }
inline long peak_rss_kb() { return status_kb("VmHWM"); }
// Starts a new peak at the present resident size (Linux 4.0 and later).
inline bool reset_peak_rss() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5\n"); }

// ASan keeps freed memory in quarantine and adds shadow memory, so resident
// sizes say nothing about the code's own use there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool memory_is_measurable = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool memory_is_measurable = false;
#else
inline constexpr bool memory_is_measurable = true;
#endif
#else
inline constexpr bool memory_is_measurable = true;
#endif

// ---- temporary files ----------------------------------------------------------------

using test_support::TempFolder;
using test_support::write_file;

// A valid log of `rows` rows, one a second, currents changing sign, temperatures climbing.
inline std::string good_log(int rows, int seed = 0) {
    std::string text = "elapsed_hms,current_A,temperature_C,timestamp_ms\n";
    text.reserve(static_cast<std::size_t>(rows) * 40 + 64);
    for (int i = 0; i < rows; ++i) {
        const int t = i + 1;
        text += std::to_string(t / 3600) + ":" + std::to_string(t / 60 % 60 / 10) + std::to_string(t / 60 % 10) +
                ":" + std::to_string(t % 60 / 10) + std::to_string(t % 10) + ",";
        text += std::to_string(((i + seed) % 9) - 4) + "." + std::to_string((i * 7 + seed) % 10) + ",";
        text += std::to_string(20 + (i + seed) % 13) + ".5," + std::to_string(1000LL * t) + "\n";
    }
    return text;
}

// ---- what the window shows ------------------------------------------------------------

struct Shown {
    std::size_t rows = 0;
    std::vector<double> current;
    QString stats;
    QPointer<QWidget> canvas;
    QPointer<QWidget> toolbar;
    QImage picture;
    SmoothingMode smoothing = SmoothingMode::Off;
    bool ma10_checked = false;

    static Shown of(const App& app) {
        Shown shown;
        if (app._last_df()) {
            shown.rows = app._last_df()->row_count();
            const auto current = app._last_df()->current_A();
            shown.current.assign(current.begin(), current.end());
        }
        shown.stats = app.label_stats()->text();
        shown.canvas = app.canvas_widget();
        shown.toolbar = app.toolbar();
        if (app.canvas_widget()) shown.picture = app.canvas_widget()->grab().toImage();
        shown.smoothing = app.var_ma_type();
        shown.ma10_checked = app.rb_ma_10()->isChecked();
        return shown;
    }
};

// Same table (NaN equal to NaN), same summary, the same chart widgets showing the same picture.
inline void expect_untouched(const Shown& before, const App& app) {
    const Shown now = Shown::of(app);
    EXPECT_EQ(now.rows, before.rows);
    ASSERT_EQ(now.current.size(), before.current.size());
    for (std::size_t i = 0; i < now.current.size(); ++i) {
        const bool same = now.current[i] == before.current[i] || (now.current[i] != now.current[i] &&
                                                                   before.current[i] != before.current[i]);
        if (!same) {
            ADD_FAILURE() << "current of row " << i << " changed";
            break;
        }
    }
    EXPECT_EQ(now.stats, before.stats);
    EXPECT_TRUE(before.canvas && now.canvas == before.canvas) << "the chart was replaced or removed";
    EXPECT_TRUE(before.toolbar && now.toolbar == before.toolbar) << "the toolbar was replaced or removed";
    EXPECT_TRUE(now.picture == before.picture) << "the chart shows something else";
    EXPECT_EQ(now.smoothing, before.smoothing);
    EXPECT_EQ(now.ma10_checked, before.ma10_checked);
}

// Widgets directly inside the chart area: a canvas and its toolbar once a chart is shown.
inline int chart_area_widgets(const App& app) {
    int count = 0;
    for (QObject* child : app.canvas_container()->children())
        if (child->isWidgetType()) ++count;
    return count;
}

// Every QObject reachable from `root`, itself included.
inline int object_count(const QObject& root) {
    int count = 1;
    for (const QObject* child : root.children()) count += object_count(*child);
    return count;
}

// A window showing a good log with "MA = 10" selected, so that a load that
// must change nothing has something to keep.
class LoadedWindow : public ::testing::Test {
protected:
    LoadedWindow() : app(root, desktop) {
        desktop.bar = app.progress_bar();
        root.resize(1000, 700);
        root.show();
        QApplication::processEvents();
    }

    // The user picks `path` in the file dialog; returns the boxes this load showed.
    std::vector<ShownBox> load(const std::filesystem::path& path) {
        const std::size_t before = desktop.boxes.size();
        desktop.next_file = path;
        app.load_and_plot();
        QApplication::processEvents();
        return {desktop.boxes.begin() + static_cast<std::ptrdiff_t>(before), desktop.boxes.end()};
    }

    void load_good_log_and_smooth() {
        const auto path = folder / "good.csv";
        write_file(path, good_log(12000));
        ASSERT_TRUE(load(path).empty());
        ASSERT_TRUE(app.canvas_widget() && app.toolbar());
        app.rb_ma_10()->click();
        QApplication::processEvents();
        ASSERT_EQ(app.var_ma_type(), SmoothingMode::MA10);
    }

    TempFolder folder;
    ScriptedDesktop desktop;
    QWidget root;
    App app;
};

}  // namespace logview::testing
