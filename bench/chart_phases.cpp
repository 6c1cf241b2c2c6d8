/*
 * Builds, shows and redraws log charts step by step so that the cost of each step can be timed.
 * ChartPhaseRunner keeps one chart between calls, and its methods that need a shown chart build
 * one first when there is none. measure_chart_phases runs its phases in a fixed order through
 * median_ms, each starting from the figure the last one left. FollowPhaseRunner and
 * resident_left_by_log_mb drive a whole App window, with SilentDesktop turning its messages into
 * exceptions, while ComparePhaseRunner drives a comparison chart. Nothing here runs an event loop,
 * so the code pumps Qt's events itself with processEvents.
 */
#include "chart_phases.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <stdexcept>

#include "app/app.h"
#include "app/desktop.h"
#include "chart/log_chart.h"
#include "chart_canvas.h"
#include "log/read/column_numbers.h"
#include "log/read/log_reader.h"
#include "log/table/smoothing.h"
#include "log/index/range_index.h"
#include "log/index/time_positions.h"
#include "log_follower.h"

#include <QAction>
#include <cmath>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace logview::bench {

namespace {

volatile double sink_value = 0.0;  // keeps results alive so no phase is optimised away

const chart::ChartColors bench_colors{QColor("#1976D2"), QColor("#FF9800")};

// The two clocks count from different origins, so only the difference of two readings of the same
// clock means anything. CPU time adds up all threads of the process and leaves out time spent
// asleep.
double now_ms(PhaseClock clock) {
    if (clock == PhaseClock::process_cpu) {
        timespec cpu{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        // Seconds and nanoseconds both become milliseconds: 2 s and 500,000,000 ns give 2500.
        return static_cast<double>(cpu.tv_sec) * 1e3 + static_cast<double>(cpu.tv_nsec) / 1e6;
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Alternately zooms the time axis in by a wheel-sized step and back out, so
// every run changes the view and still covers most of the rows.
void zoom_step(chart::LogChart& chart, bool& zoomed) {
    QCPAxis* time = chart.canvas().temperature_panel()->axis(QCPAxis::atBottom);
    constexpr double step = 0.85;
    // A factor below 1 narrows the range about its centre and the inverse undoes it: a view 1000
    // wide becomes 850, then 1000 again.
    time->scaleRange(zoomed ? 1 / step : step, time->range().center());
    zoomed = !zoomed;
}

// The median time of `run`; `before`, untimed, runs ahead of each.
double median_ms(int repetitions, PhaseClock clock, const std::function<void()>& run,
                 const std::function<void()>& before = {}) {
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        // An empty std::function tests false, so phases without preparation skip this; it stays
        // ahead of the first clock reading to keep its cost out.
        if (before) before();
        const double start = now_ms(clock);
        run();
        times.push_back(now_ms(clock) - start);
    }
    std::sort(times.begin(), times.end());
    // For 5 runs this is index 2, the middle time; for 4 it is also index 2, the upper of the two
    // middle ones. `repetitions` must be at least 1, or there is no element to read.
    return times[times.size() / 2];
}

}  // namespace

// The table is kept by reference and must outlive the runner. The positions are found here once,
// so the build phases don't pay for them.
ChartPhaseRunner::ChartPhaseRunner(const LogTable& table, std::shared_ptr<const TimePositions> positions)
    : table_(table), series_{positions ? std::move(positions) : chart::time_positions_of(table), 0} {
    const std::vector<std::string>& names = table.column_names();
    // Collects the columns panel_show and repaint_panels draw: names the log format doesn't know,
    // plus voltage_V, which passes even when it is a known name, each only if its content starts
    // with numbers.
    for (std::size_t column = 0; column < names.size(); ++column)
        if (!LogTable::is_known_name(names[column]) || names[column] == columns::voltage_V)
            if (starts_with_numbers(table, column)) extra_columns_.push_back(column);
}

ChartPhaseRunner::~ChartPhaseRunner() = default;

// Finds the positions afresh and drops them; series_ stays as it was, so the other phases don't
// depend on this call.
void ChartPhaseRunner::positions() {
    sink_value = static_cast<double>(chart::time_positions_of(table_)->labels->size());
}

void ChartPhaseRunner::build() {
    canvas_.reset();  // one figure at a time, as in the window
    // As a load does: the chart draws by the positions found beside the summary.
    canvas_ = chart::build_chart(table_, {series_.positions, 0}, bench_colors);
}

// The immediate refresh paints within the replot instead of queueing it, so the paint falls inside
// the timed call; processEvents then delivers whatever else is waiting.
void ChartPhaseRunner::paint() {
    canvas_->canvas().replot(QCustomPlot::rpImmediateRefresh);
    QApplication::processEvents();
}

void ChartPhaseRunner::build_and_paint() {
    build();
    canvas_->resize(1200, 800);
    canvas_->show();  // its resize event lays the figure out
    QApplication::processEvents();  // and its first paint draws it on screen
    // The new chart has not been zoomed yet, so the next zoom_step must go in, not out.
    zoomed_ = false;
}

void ChartPhaseRunner::zoom_and_repaint() {
    // build() leaves a chart that was never shown, so a non-null canvas_ is not enough: the
    // visibility is tested too. The same guard opens the other phases that need a painted chart.
    if (!canvas_ || !canvas_->isVisible()) build_and_paint();
    zoom_step(*canvas_, zoomed_);
    paint();
}

void ChartPhaseRunner::restyle_ma10() {
    if (!canvas_ || !canvas_->isVisible()) build_and_paint();
    // Restyles the existing chart rather than building a new one; the window size takes the place
    // of the 0 that build() passes.
    canvas_->redraw(table_, {series_.positions, window_size(SmoothingMode::MA10)}, bench_colors);
    paint();
}

void ChartPhaseRunner::charge_off() {
    if (!canvas_ || !canvas_->isVisible()) build_and_paint();
    canvas_->set_charge_shown(false);
    paint();
}

void ChartPhaseRunner::charge_panel() {
    if (!canvas_ || !canvas_->isVisible()) build_and_paint();
    canvas_->set_charge_shown(true);
    paint();
}

void ChartPhaseRunner::repaint_three_panels() {
    if (!canvas_ || !canvas_->isVisible()) build_and_paint();
    if (!canvas_->charge_shown()) canvas_->set_charge_shown(true);
    zoom_step(*canvas_, zoomed_);
    paint();
}

std::shared_ptr<const NumberColumn> ChartPhaseRunner::values_of(std::size_t column) const {
    // As the window does: a numeric column drawn where the table holds it, another one read.
    if (const NumberColumn* numeric = table_.number_column(table_.column_names()[column]))
        return std::shared_ptr<const NumberColumn>(std::shared_ptr<const NumberColumn>(), numeric);
    auto numbers = std::make_shared<ColumnNumbers>();
    read_column_numbers(table_, column, 0, *numbers);
    // Points at the values inside `numbers` while sharing ownership of the whole object, so it
    // lives as long as the panel holds the pointer.
    return std::shared_ptr<const NumberColumn>(numbers, &numbers->values);
}

void ChartPhaseRunner::panels_off() {
    if (!canvas_ || !canvas_->isVisible()) build_and_paint();
    canvas_->set_time_axis(false);  // in rows, as the other chart phases draw
    canvas_->set_charge_shown(false);
    canvas_->set_column_panels({});
    // Makes the next repaint_panels put its full set of panels back.
    all_panels_ = false;
    paint();
}

void ChartPhaseRunner::panel_show() {
    // Also keeps the modulo below from dividing by zero.
    if (extra_columns_.empty()) return;
    if (!canvas_ || !canvas_->isVisible()) build_and_paint();
    // Takes the columns round robin: with three of them the calls pick places 0, 1, 2, then 0
    // again.
    const std::size_t column = extra_columns_[next_extra_++ % extra_columns_.size()];
    canvas_->set_column_panels({{.name = QString::fromStdString(table_.column_names()[column]),
                                 .values = values_of(column),
                                 .color = QColor("#4CAF50")}});
    paint();
}

void ChartPhaseRunner::repaint_panels() {
    if (!canvas_ || !canvas_->isVisible()) build_and_paint();
    // The panels are made on the first call only; later calls cost just the zoom and the paint.
    if (!all_panels_) {
        canvas_->set_time_axis(false);
        std::vector<chart::ColumnPanel> panels;
        for (const std::size_t column : extra_columns_)
            panels.push_back({.name = QString::fromStdString(table_.column_names()[column]),
                              .values = values_of(column),
                              .color = QColor("#4CAF50")});
        if (table_.has_voltage()) {
            auto power = std::make_shared<NumberColumn>(table_.row_count());
            const auto current = table_.current_A(), voltage = table_.voltage_V();
            // Row by row, 48 V at 2 A gives 96 W. Both columns are read up to the table's row
            // count.
            for (std::size_t row = 0; row < power->size(); ++row) (*power)[row] = voltage[row] * current[row];
            panels.push_back({.name = QStringLiteral("Мощность (Вт)"), .values = power, .color = QColor("#9C27B0")});
        }
        canvas_->set_column_panels(std::move(panels));
        all_panels_ = true;
    }
    zoom_step(*canvas_, zoomed_);
    paint();
}

void ChartPhaseRunner::marker_move() {
    if (!canvas_ || !canvas_->isVisible()) build_and_paint();
    const QCPRange time = canvas_->canvas().current_panel()->axis(QCPAxis::atBottom)->range();
    // A is placed only while no stretch exists. In a view from 0 to 1000 it goes to 100, and B
    // then alternates between 600 and 900.
    if (!canvas_->stretch_rows()) canvas_->place_marker(false, time.lower + time.size() * 0.1);
    // B between two places far apart, so that every move spans millions of rows.
    canvas_->place_marker(true, time.lower + time.size() * (marker_right_ ? 0.9 : 0.6));
    marker_right_ = !marker_right_;
    sink_value = static_cast<double>(canvas_->stretch_text().size());
    QApplication::processEvents();  // the overlay's repaint on screen
}

// Builds a separate index from the table just to ask its size; the chart on screen is not touched.
std::size_t ChartPhaseRunner::charge_memory_bytes() const { return ChargeIndex(table_).memory_bytes(); }

void ChartPhaseRunner::axis_rows() {
    if (!canvas_ || !canvas_->isVisible()) build_and_paint();
    // The figure restyle_ma10 switches: two panels, no markers (the phases
    // before leave the charge panel and markers A and B on).
    const bool figure_as_restyled = !canvas_->charge_shown() && !canvas_->stretch_rows();
    // Nothing to undo, so no repaint. After axis_time the time axis is on, and the lines below
    // switch the figure back.
    if (!canvas_->time_axis_on() && figure_as_restyled) return;
    canvas_->clear_markers();
    canvas_->set_charge_shown(false);
    canvas_->set_time_axis(false);
    paint();
}

// Call axis_rows before each run: without it the time axis is already on and the switch itself is
// not measured.
void ChartPhaseRunner::axis_time() {
    if (!canvas_ || !canvas_->isVisible()) build_and_paint();
    canvas_->set_time_axis(true);
    paint();
}

namespace {

// Answers no dialog: the bench loads by path, and a failure is thrown instead.
class SilentDesktop final : public Desktop {
public:
    // An empty answer stands for a dialog the user cancelled.
    std::optional<std::filesystem::path> ask_open_file(QWidget*, const QString&, const std::vector<FileFilter>&,
                                                        const QString&) override {
        return std::nullopt;
    }
    std::optional<std::filesystem::path> ask_save_file(QWidget*, const QString&, const std::vector<FileFilter>&,
                                                        const QString&, const QString&) override {
        return std::nullopt;
    }
    void show_error(QWidget*, const QString&, const QString& text) override {
        throw std::runtime_error(text.toStdString());
    }
    // Warnings end the run as errors do, so a load that only warned is not measured either.
    void show_warning(QWidget*, const QString&, const QString& text) override {
        throw std::runtime_error(text.toStdString());
    }
    void open_url(const QUrl&) override {}
};

}  // namespace

namespace {

// VmRSS of this process, in KiB.
long resident_kb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

}  // namespace

double resident_left_by_log_mb(const std::filesystem::path& log) {
    // The process id in the name keeps runs going on at the same time from sharing a file.
    const std::filesystem::path small =
        std::filesystem::temp_directory_path() / ("small_bench_" + std::to_string(::getpid()) + ".csv");
    {
        // The inner block closes both streams, so the small log is fully written before it is
        // loaded. Binary mode leaves a '\r' at a line's end as it was.
        std::ifstream in(log, std::ios::binary);
        std::ofstream out(small, std::ios::binary);
        std::string line;
        // Counts from 0 to 100 inclusive: 101 lines, the header and 100 rows; a shorter log just
        // ends sooner.
        for (int i = 0; i <= 100 && std::getline(in, line); ++i) out << line << '\n';
    }
    QWidget root;
    SilentDesktop desktop;
    App app(root, desktop);
    root.show();
    const auto load = [&](const std::filesystem::path& path) {
        app.load_log(path);
        QApplication::processEvents();
    };
    // The first load of the small log sets the baseline, window and all, so the difference below
    // holds only what the big log left.
    load(small);
    const long small_alone = resident_kb();
    load(log);
    load(small);
    const long small_after = resident_kb();
    std::filesystem::remove(small);
    // KiB to MiB: 20480 KiB more gives 20. The result is negative when the process ends up smaller
    // than it began.
    return static_cast<double>(small_after - small_alone) / 1024.0;
}

ComparePhaseRunner::ComparePhaseRunner(const std::filesystem::path& log, int copies) {
    std::vector<chart::ComparedLog> logs;
    // Each copy is read into a table of its own, so memory and load time grow with `copies`. The
    // hues are spread round the colour circle: three logs get 0, 120 and 240.
    for (int i = 0; i < copies; ++i)
        logs.push_back({QStringLiteral("log %1").arg(i + 1), std::make_shared<const LogTable>(read_log(log, [](double) {})),
                        QColor::fromHsv(i * 360 / std::max(copies, 1), 200, 200)});
    chart_ = std::make_unique<chart::CompareChart>(std::move(logs), false);
    chart_->resize(1200, 800);
    chart_->show();
    QApplication::processEvents();
}

ComparePhaseRunner::~ComparePhaseRunner() = default;

void ComparePhaseRunner::pan_zoom_and_repaint() {
    // In turn: a wheel-sized step in (as zoom_step does on the main chart), a
    // drag of a tenth of the view to the right, one back, and the step back out.
    constexpr double step = 0.85;
    auto [lower, upper] = chart_->time_range();
    const double width = upper - lower;
    // From a view of 0 to 1000 the four steps ask for 75 to 925, 160 to 1010, 75 to 925, and 0 to
    // 1000 again, so a full round ends where it began.
    switch (next_step_) {
    case 0:
    case 3: {
        const double centre = (lower + upper) / 2, half = width / 2 * (next_step_ == 0 ? step : 1 / step);
        lower = centre - half;
        upper = centre + half;
        break;
    }
    case 1:
    case 2: {
        const double shift = width / 10 * (next_step_ == 1 ? 1 : -1);
        lower += shift;
        upper += shift;
        break;
    }
    }
    next_step_ = (next_step_ + 1) % 4;
    chart_->set_time_range(lower, upper);  // replots at once
    QApplication::processEvents();
}

FollowPhaseRunner::FollowPhaseRunner(const std::filesystem::path& log)
    : copy_(std::filesystem::temp_directory_path() / ("follow_bench_" + std::to_string(::getpid()) + ".csv")),
      root_(std::make_unique<QWidget>()),
      desktop_(std::make_unique<SilentDesktop>()) {
    // Rows are appended to this copy, so the log passed in is never written to.
    std::filesystem::copy_file(log, copy_, std::filesystem::copy_options::overwrite_existing);
    app_ = std::make_unique<App>(*root_, *desktop_);
    root_->show();
    app_->load_log(copy_);
    if (!app_->_last_df()) throw std::runtime_error("the log to follow did not load");
    const LogTable& table = *app_->_last_df();
    // Appended rows are written as the log writes its own: its columns in its
    // order, its line ends, its labels' style, counting on from its last label and stamp.
    const TextColumn& elapsed = *table.text(columns::elapsed_hms);
    const std::string_view last_label = elapsed[table.row_count() - 1];
    // The new rows go on one second after the last label: after 01:02:03, which is 3723 s, comes
    // 3724. The log needs at least one row for this.
    next_second_ = hms_seconds(last_label) + 1;
    // "01:02:03" counts as padded, "1:02:03" does not. "12:00:00" does not either, but from ten
    // hours on both formats print the same.
    padded_hours_ = last_label.find(':') >= 2 && last_label.front() == '0';
    const auto stamps = table.numeric(columns::timestamp_ms);
    // Stamps go on 1000 ms after the last one, or start from 0 when the column is empty or its
    // last value is NaN.
    next_stamp_ = stamps.empty() || std::isnan(stamps.back()) ? 0 : static_cast<std::uint64_t>(stamps.back()) + 1000;
    // Copied as strings, so that next_rows, which may run on the writer thread, reads only the
    // runner's own members and not the App's table.
    for (const std::string& name : table.column_names()) columns_.push_back(name);
    std::string first_line;
    std::getline(std::ifstream(copy_, std::ios::binary), first_line);
    // getline drops the '\n' but keeps a '\r' before it, which tells the two line ends apart.
    line_end_ = !first_line.empty() && first_line.back() == '\r' ? "\r\n" : "\n";
    app_->follower()->follow_action()->trigger();
    QApplication::processEvents();
}

FollowPhaseRunner::~FollowPhaseRunner() {
    // Assigning an empty jthread asks the running one to stop and joins it, so no append can
    // create the file again after its removal.
    writer_ = {};  // stopped and joined before the file goes
    // The App was given references to the root widget and the desktop, so it goes before both.
    app_.reset();
    root_.reset();
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove(copy_, ignored);
}

std::string FollowPhaseRunner::next_rows(int rows) {
    std::string text;
    // The second and stamp counters are members and go on from call to call, while `i` starts at 0
    // each time.
    for (int i = 0; i < rows; ++i, ++next_second_, next_stamp_ += 1000) {
        // A column without a branch below gets an empty field, but its comma is still written, so
        // every row keeps the header's column count.
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            if (c > 0) text += ',';
            const std::string& name = columns_[c];
            if (name == columns::elapsed_hms) {
                char label[32];
                // 3725 s splits into 1 h, 62 % 60 = 2 min and 5 s: "01:02:05" padded, "1:02:05"
                // not.
                std::snprintf(label, sizeof label, padded_hours_ ? "%02lld:%02d:%02d" : "%lld:%02d:%02d",
                              static_cast<long long>(next_second_ / 3600), static_cast<int>(next_second_ / 60 % 60),
                              static_cast<int>(next_second_ % 60));
                text += label;
            } else if (name == columns::current_A) {
                // Cycles through -2.125, -1.125, 0.125, 1.125 and 2.125, so the current changes
                // sign within a batch of five rows.
                text += std::to_string(i % 5 - 2) + ".125";
            } else if (name == columns::temperature_C) {
                text += "25.5";
            } else if (name == columns::timestamp_ms) {
                text += std::to_string(next_stamp_);
            }
        }
        text += line_end_;
    }
    return text;
}

void FollowPhaseRunner::append_and_show(int rows) {
    // The temporary stream is closed at the end of this statement, so the rows are in the file
    // before the follower looks.
    std::ofstream(copy_, std::ios::binary | std::ios::app) << next_rows(rows);
    app_->follower()->look_now();
    // The chart's queued repaint, as the window's event loop would run it.
    QApplication::processEvents();
}

void FollowPhaseRunner::start_writer(int rows, std::chrono::milliseconds every) {
    writer_ = std::jthread([this, rows, every](std::stop_token stop) {
        // `due` moves by a fixed step, not from the time the write ended, so slow writes don't
        // shift the schedule: a late round sleeps less or not at all. A stop request is seen only
        // after the sleep, so stopping can take up to about `every`.
        for (auto due = std::chrono::steady_clock::now(); !stop.stop_requested(); due += every) {
            std::ofstream(copy_, std::ios::binary | std::ios::app) << next_rows(rows);
            std::this_thread::sleep_until(due + every);
        }
    });
}

void FollowPhaseRunner::run_events_for(std::chrono::milliseconds time) {
    const auto until = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < until) {
        // Handles events for at most about 5 ms at a time so that the deadline is checked often;
        // the short sleep below keeps an idle wait from spinning.
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void FollowPhaseRunner::zoom_and_repaint() {
    // Asked of the App on each call instead of being kept, so the zoom goes to the chart the
    // window has now.
    chart::LogChart* chart = app_->canvas_widget();
    zoom_step(*chart, zoomed_);
    chart->canvas().replot(QCustomPlot::rpImmediateRefresh);
    QApplication::processEvents();
}

// The order matters: build leaves an unshown chart, build_and_paint replaces it with a shown one,
// and the later phases work on that, so their times hold no building. Setting up the runner is not
// timed.
std::vector<std::pair<std::string, double>> measure_chart_phases(const LogTable& table, int repetitions,
                                                                 PhaseClock clock) {
    ChartPhaseRunner runner(table);
    std::vector<std::pair<std::string, double>> out;
    out.emplace_back("positions", median_ms(repetitions, clock, [&] { runner.positions(); }));
    out.emplace_back("chart_build", median_ms(repetitions, clock, [&] { runner.build(); }));
    out.emplace_back("chart_first_paint", median_ms(repetitions, clock, [&] { runner.build_and_paint(); }));
    out.emplace_back("chart_repaint", median_ms(repetitions, clock, [&] { runner.zoom_and_repaint(); }));
    out.emplace_back("restyle_ma10", median_ms(repetitions, clock, [&] { runner.restyle_ma10(); }));
    out.emplace_back("axis_time",
                     median_ms(repetitions, clock, [&] { runner.axis_time(); }, [&] { runner.axis_rows(); }));
    return out;
}

}  // namespace logview::bench
