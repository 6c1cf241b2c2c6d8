#pragma once

#include "app/palette.h"
#include "app/view_hooks.h"
#include "chart/log_chart.h"
#include "log/log_table.h"
#include "log/smoothing.h"

#include <QPointer>
#include <QString>

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSplitter;
class QWidget;

namespace logview {

class Desktop;

// The viewer's window: every widget, the palette and the state of the running
// program (the last log loaded, the chart shown, the smoothing choice), with
// the load workflow and the restyling handlers as operations. Builds its
// layout inside `root`, which must outlive it.
class App {
public:
    // The real dialogs, browser, statistics and chart.
    explicit App(QWidget& root);
    // `desktop` (kept by reference) answers the dialogs; `hooks` run the presentation steps.
    App(QWidget& root, Desktop& desktop, ViewHooks hooks = default_view_hooks());
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The load button: asks for a log file, then loads it; cancelling changes nothing.
    void load_and_plot();
    // Loads the log at `path`, shows it, and reports every failure in a box of
    // its own; the progress bar is gone when it returns. Never throws.
    void load_log(const std::filesystem::path& path);
    // Puts `figure` (and a new navigation toolbar for it) into
    // canvas_container in place of the chart shown before.
    void install_chart(std::unique_ptr<chart::LogChart> figure);

    // A colour was chosen in either list: redraws the chart if a log is loaded.
    void on_color_change();
    // Redraws the chart of the remembered log with the smoothing var_ma_type
    // selects and the colours the lists show; nothing without a log. Never throws.
    void apply_ma_filter();

    // The #rrggbb value of a palette name; "#000000" for a name not in color_map.
    QString get_color_hex(const QString& name) const;

    // Sets var_ma_type and selects its radio button.
    void set_ma_type(SmoothingMode mode);
    // Sets progress_var (clamped to 0..100) and the bar that shows it, whose
    // range is 0..progress_steps so that it moves smoothly.
    static constexpr int progress_steps = 1000;
    void set_progress(double percent);

    // The state, in the order the constructor creates it.
    QWidget* root;
    QLabel* link_label = nullptr;
    QPushButton* btn_load = nullptr;
    const Palette color_map;
    QComboBox* cb_current = nullptr;
    QComboBox* cb_temp = nullptr;
    double progress_var = 0.0;
    QProgressBar* progress_bar = nullptr;
    QFrame* stats_frame = nullptr;
    QLabel* label_stats = nullptr;
    QFrame* ma_frame = nullptr;
    SmoothingMode var_ma_type = SmoothingMode::Off;
    QRadioButton* rb_ma_none = nullptr;
    QRadioButton* rb_ma_5 = nullptr;
    QRadioButton* rb_ma_10 = nullptr;
    QFrame* plot_frame = nullptr;
    QFrame* canvas_container = nullptr;
    chart::LogChart* canvas_widget = nullptr;  // owned by canvas_container; none until the first chart
    QWidget* toolbar = nullptr;        // likewise
    std::optional<LogTable> _last_df;

    // The rows of the window, top to bottom.
    QFrame* header_frame = nullptr;
    QFrame* top_frame = nullptr;
    QSplitter* main_frame = nullptr;

private:
    App(QWidget& root, std::unique_ptr<Desktop> owned, Desktop* borrowed, ViewHooks hooks);
    void build_header_row();
    void build_control_row();
    void build_main_area();
    void connect_events();
    void accept_dropped_files();

    // Step 3 of a load: read, check, remember, summary phase, chart phase. Throws.
    void load_in_failure_scope(const std::filesystem::path& path);
    chart::ChartColors selected_colors() const;
    void _redraw_with_ma(const LogTable& table, const chart::ChartSeries& plot_current);
    void run_hook(ViewStep step) const;
    // The time positions and unsmoothed current of _last_df, made once per load and reused by every restyle.
    const chart::ChartSeries& unsmoothed();

    std::unique_ptr<Desktop> owned_desktop_;
    Desktop* desktop_;  // owned_desktop_ or the one given
    ViewHooks hooks_;
    chart::ChartSeries unsmoothed_;  // beside _last_df; empty until the chart phase makes it
    std::vector<QPointer<QWidget>> rows_;  // deleted with App, unless root went first
    QString last_folder_;                  // of the last log opened: where the next dialog starts
    bool loading_ = false;
};

}  // namespace logview
