#pragma once

#include "app/palette.h"
#include "app/view_hooks.h"
#include "chart/compare_chart.h"
#include "chart/log_chart.h"
#include "log/analysis/log_analysis.h"
#include "log/stats/compared_figures.h"
#include "log/plan/column_plan.h"
#include "log/stats/energy_sums.h"
#include "log/table/log_table.h"
#include "log/table/smoothing.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QBoxLayout;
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
class CompareWindow;
class LogDocument;
class ColumnsMenu;
class LogFollower;
class PhasesWindow;
struct SkipBadRows;

// The viewer's window: every widget, the palette and the state of the running
// program (the last log loaded, the chart shown, the smoothing choice), with
// the load workflow and the restyling handlers as operations. Builds its
// layout inside `root`, whose children the widgets become (Qt deletes them
// with it); `root` and `desktop` must outlive the App.
class ReadAhead;

class App {
public:
    // `desktop` answers the dialogs and opens the browser; `hooks` let tests
    // make a presentation step fail.
    App(QWidget& root, Desktop& desktop, ViewHooks hooks = default_view_hooks());
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    ~App();

    // The load button: asks for a log file, then loads it; cancelling changes nothing.
    void load_and_plot();
    // Loads the log at `path`, shows it, and reports every failure in a box of
    // its own; the progress bar is gone when it returns. Never throws.
    void load_log(const std::filesystem::path& path);
    // The next load of the file `ahead` reads takes its table instead of
    // reading the file again, unless it skips bad rows; any next load drops it.
    void set_read_ahead(std::unique_ptr<ReadAhead> ahead);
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
    // range is 0..progress_steps so that it moves smoothly; forward, the bar
    // moves by a fiftieth of it at least, or to its end.
    static constexpr int progress_steps = 1000;
    void set_progress(double percent);

    // The state, read-only, in the order the constructor creates it.
    QWidget* root() const noexcept { return root_; }
    QLabel* link_label() const noexcept { return link_label_; }
    QPushButton* btn_load() const noexcept { return btn_load_; }
    const Palette& color_map() const noexcept { return color_map_; }
    QComboBox* cb_current() const noexcept { return cb_current_; }
    QComboBox* cb_temp() const noexcept { return cb_temp_; }
    double progress_var() const noexcept { return progress_var_; }
    QProgressBar* progress_bar() const noexcept { return progress_bar_; }
    QFrame* stats_frame() const noexcept { return stats_frame_; }
    QLabel* label_stats() const noexcept { return label_stats_; }
    // Under label_stats, shown only for a log with a voltage: its energy and mean voltages.
    QLabel* label_energy() const noexcept { return label_energy_; }
    // Under those, shown only for a log with gaps: how many, how long, and the
    // charge the summary counts over them; a click opens the phases window and its quality report.
    QLabel* label_gaps() const noexcept { return label_gaps_; }
    QFrame* ma_frame() const noexcept { return ma_frame_; }
    SmoothingMode var_ma_type() const noexcept { return var_ma_type_; }
    QRadioButton* rb_ma_none() const noexcept { return rb_ma_none_; }
    QRadioButton* rb_ma_5() const noexcept { return rb_ma_5_; }
    QRadioButton* rb_ma_10() const noexcept { return rb_ma_10_; }
    QFrame* plot_frame() const noexcept { return plot_frame_; }
    QFrame* canvas_container() const noexcept { return canvas_container_; }
    chart::LogChart* canvas_widget() const noexcept { return canvas_widget_; }
    chart::ChartToolbar* toolbar() const noexcept { return toolbar_; }
    // The log loaded last, shared with the chart drawn from it; null before the first load.
    std::shared_ptr<const LogTable> _last_df() const noexcept;
    // Its document (the table, its positions, analysis and sums), which following
    // grows; null before the first load.
    LogDocument* document() const noexcept { return document_.get(); }
    // The rows of the window, top to bottom.
    // Above the chart: "имя.csv — 374.3 МБ, 10 000 000 строк" of the log it shows.
    QLabel* caption_line() const noexcept { return caption_line_; }
    // Below the chart's toolbar: the data cursor's readout, on a line of its own.
    QLabel* readout_line() const noexcept { return readout_line_; }
    // Below that: figures of the rows in view, and a warning when the log's time or current has holes.
    QLabel* range_line() const noexcept { return range_line_; }
    // Below that, while markers A and B are both set: the figures of the rows
    // from A to B; its context menu copies the line, zooms to the rows and saves them.
    QLabel* stretch_line() const noexcept { return stretch_line_; }
    // The menu's "Сохранить строки A–B…": asks where, then writes the log's
    // header line and rows A..B as the file holds them; when the file changed
    // since it was read, says so and writes nothing.
    void save_stretch_rows();
    // The phase and quality analysis of _last_df, made at each load that shows its chart.
    const std::optional<LogAnalysis>& analysis() const noexcept;
    // The phases window, once opened.
    PhasesWindow* phases_window() const noexcept { return phases_window_; }
    // Opens (or brings up) the phases window of the log shown.
    void show_phases();
    // "Сравнить…" of the toolbar: asks for logs, then compares them with the one shown.
    void ask_and_compare_logs();
    // The log shown (when there is one and `beside_shown`) and the logs at
    // `paths`, each read as a load reads it, side by side in a comparison
    // window; a log that fails is left out with a line saying why. The
    // window's own log stays as it was.
    void compare_logs(const std::vector<std::filesystem::path>& paths, bool beside_shown = true);
    // Several files dropped on the window: asks whether to compare them, then does.
    void ask_and_compare_dropped(const std::vector<std::filesystem::path>& paths);
    // Cycles `indexes` (0-based) of the log shown side by side, each from its first row.
    void compare_cycles(const std::vector<std::size_t>& indexes);
    // The comparison window opened last, while it is open.
    CompareWindow* compare_window() const noexcept;
    // The document grew from row `first_changed` on: the summary and the chart show its rows now.
    void show_appended_rows(std::size_t first_changed);
    // Analyses the document's rows again: the phases window and the range line's warning tell the result.
    void reanalyse();
    // The figures of the rows in view and the quality warning, on the range line.
    void update_range_line();
    // Under those, for a log read through a column plan (a tester's header
    // without the design's names): which plan read it, and "изменить…", which
    // opens "Столбцы журнала" again and reloads the log by what is chosen there.
    QLabel* plan_line() const noexcept { return plan_line_; }
    // The plan that read the log shown; null for a log of the design's names.
    const ColumnPlan* shown_plan() const noexcept { return shown_plan_ ? &shown_plan_->plan : nullptr; }
    // The plan line's "изменить…": the dialog for the log shown, then a load by its answer.
    void change_column_plan();
    // The column names of the log shown, joined by commas: what its nominal capacity is remembered for.
    QString log_header() const;

    // Following the log shown while it is written: the toggle, the notice when it stops.
    LogFollower* follower() const noexcept { return follower_; }
    // The chart toolbar's "Столбцы": panels of more columns of the log.
    ColumnsMenu* columns_menu() const noexcept { return columns_menu_; }

    QFrame* header_frame() const noexcept { return header_frame_; }
    QFrame* top_frame() const noexcept { return top_frame_; }
    QSplitter* main_frame() const noexcept { return main_frame_; }

private:
    void build_header_row();
    void build_control_row();
    void build_main_area();
    void build_gap_label(QBoxLayout& column);
    void connect_events();

    // Step 3 of a load: read, check, remember, summary phase, chart phase.
    // True when the new chart is shown. Throws.
    bool load_in_failure_scope(const std::filesystem::path& path, bool skip_bad_rows);
    // One load of load_log; true when its failure box was answered "Загрузить без плохих строк".
    bool load_once(const std::filesystem::path& path, bool skip_bad_rows);
    // "Пропущено строк: 1 (строка 959)" of the rows the log shown was read without (without
    // the title: "1 (строка 959)"); empty when none.
    QString skipped_rows_text(bool with_title = true) const;
    // After a chart is shown: the follow toggle in its toolbar; a failure shows under the chart.
    void set_up_following(const std::filesystem::path& path);
    chart::ChartColors selected_colors() const;
    void _redraw_with_ma(std::shared_ptr<const LogTable> table, const chart::ChartSeries& plot_current);
    void run_hook(ViewStep step) const;
    // The chart toolbar's Save asks through the desktop, starting in the last folder.
    chart::SaveDialogs save_dialogs();
    // After a chart is installed: the analysis, the range line, the phases window.
    // A failed analysis is told on the range line and in the phases window. Never throws.
    void analyse_shown_log();
    void make_stretch_line();
    // The caption of the log the chart shows, as it is now.
    void update_caption();
    // "Сравнить…" in the toolbar of the chart just installed.
    void add_compare_tool();
    // The extra columns the chart shows, which a comparison draws too.
    std::vector<chart::ColumnPanel> shown_columns() const;
    // Opens a comparison window of `logs` (their figures in `figures`), naming what was `left_out`.
    void show_comparison(std::vector<chart::ComparedLog> logs, const std::vector<ComparedFigures>& figures,
                         const QStringList& left_out);
    void make_plan_line();
    // Reads the log as the design reads it, or, when its header lacks the
    // design's names, through the plan found, remembered or chosen in the
    // dialog; nothing when the dialog is cancelled (the missing-columns box
    // is shown then). Throws LoadFailure.
    std::optional<LogTable> read_for_window(const std::filesystem::path& path, RowPlaces& places,
                                            SkipBadRows* skip = nullptr);
    // After a chart is shown: the plan line, the time axis, the follow tool of a plan log.
    void show_plan_use();
    void update_stretch_line();
    // The energy label: its lines, or hidden without a voltage.
    void show_energy(const std::optional<EnergyStatistics>& energy);
    // The gap label: from the analysis, or hidden without one or without gaps.
    void show_gap_warning();
    // "⚠ в разрывах …" of the gaps rows [first, end) hold; empty without them.
    QString gap_warning_of(std::size_t first, std::size_t end) const;
    // What the chart draws of _last_df: its time positions and the smoothing selected.
    chart::ChartSeries shown_series() const;

    QWidget* root_;
    QLabel* link_label_ = nullptr;
    QPushButton* btn_load_ = nullptr;
    const Palette color_map_;
    QComboBox* cb_current_ = nullptr;
    QComboBox* cb_temp_ = nullptr;
    double progress_var_ = 0.0;
    QProgressBar* progress_bar_ = nullptr;
    QFrame* stats_frame_ = nullptr;
    QLabel* label_stats_ = nullptr;
    QLabel* label_energy_ = nullptr;
    QLabel* label_gaps_ = nullptr;
    QBoxLayout* stats_column_ = nullptr;  // label_stats, label_energy, label_gaps, ma_frame
    QFrame* ma_frame_ = nullptr;
    SmoothingMode var_ma_type_ = SmoothingMode::Off;
    QRadioButton* rb_ma_none_ = nullptr;
    QRadioButton* rb_ma_5_ = nullptr;
    QRadioButton* rb_ma_10_ = nullptr;
    QFrame* plot_frame_ = nullptr;
    QFrame* canvas_container_ = nullptr;
    chart::LogChart* canvas_widget_ = nullptr;  // a child of canvas_container; none until the first chart
    chart::ChartToolbar* toolbar_ = nullptr;    // likewise
    std::unique_ptr<ReadAhead> read_ahead_;  // the log named on the command line, read from the start
    std::unique_ptr<LogDocument> document_;  // _last_df and what is worked out from it
    QFrame* header_frame_ = nullptr;
    QFrame* top_frame_ = nullptr;
    QSplitter* main_frame_ = nullptr;

    Desktop& desktop_;
    ViewHooks hooks_;
    QLabel* caption_line_ = nullptr;
    QLabel* readout_line_ = nullptr;
    QLabel* range_line_ = nullptr;
    QLabel* stretch_line_ = nullptr;
    QString quality_warning_;
    // The lines of the rows the log shown was read without (loaded without bad rows), and those following skipped.
    std::vector<std::uint64_t> skipped_lines_;
    bool skip_bad_rows_ = false;  // the log shown was loaded so: following skips them too
    PhasesWindow* phases_window_ = nullptr;
    QPointer<CompareWindow> compare_window_;  // deletes itself when closed  // a child window of root, made when first asked for
    QString last_folder_;            // of the last log opened or file saved: where the next dialog starts
    QString log_name_;               // the path of _last_df's file, for titles
    bool loading_ = false;
    LogFollower* follower_ = nullptr;  // a child of root
    ColumnsMenu* columns_menu_ = nullptr;  // a child of root
    // How the log shown was read through a column plan, and the choice a plan change asks for.
    struct PlanUse {
        ColumnPlan plan;
        std::size_t rows_left_out = 0;
        PlanChoice choice;
        bool remembered = false;
        std::filesystem::path path;
    };
    std::optional<PlanUse> shown_plan_;
    std::optional<PlanUse> loaded_plan_;  // of the load under way, the shown one once its chart is
    std::optional<PlanChoice> next_plan_choice_;  // the next load reads by it, without asking
    QLabel* plan_line_ = nullptr;
};

}  // namespace logview
