#pragma once

#include <QPointer>

#include <functional>
#include <vector>

#include "chart/chart_types.h"
#include "chart_canvas.h"
#include "data_cursor.h"
#include "stretch_markers.h"

class QAction;
class QMouseEvent;
class QResizeEvent;
class QWheelEvent;

namespace logview::chart {

// Home, Back and Forward through the view history, Pan, Zoom to a rectangle,
// the stretch tool with markers A and B, the charge panel's toggle, the time
// axis ("Ось: время", the chart's own switch), Save, and a readout of the
// time and values under the mouse pointer, which
// it tells (readout_changed) for the window to show where it has room. The
// mouse wheel zooms the time axis in any mode. The toolbar outlives its canvas
// safely: once the canvas is gone every tool does nothing.
class NavigationToolbar : public ChartToolbar {
    Q_OBJECT
public:
    enum class Mode { none, pan, zoom, stretch };

    // The chart's own tools: the charge panel's switch and the stretch markers.
    struct ChartTools {
        std::function<void(bool shown)> show_charge;
        StretchMarkers* markers = nullptr;  // the chart's; may go before the toolbar
        // Fits every panel's value range to the time range shown, for a
        // panel that a view of the history holds no range for.
        std::function<void()> fit_value_ranges;
    };

    // The dialogs of Save, replaceable so that the window and tests answer them.
    using SaveDialogs = chart::SaveDialogs;

    explicit NavigationToolbar(ChartCanvas& canvas, QWidget* parent = nullptr);

    void set_save_dialogs(SaveDialogs dialogs) { dialogs_ = std::move(dialogs); }
    void set_chart_tools(ChartTools tools);

    // The chart's own tools are added in the constructor, the window's after them.
    QAction* add_tool(const ChartTool& tool) override;

    void home();
    void back();
    void forward();
    void set_mode(Mode mode);
    Mode mode() const noexcept { return mode_; }
    void save();
    // Writes the figure by the path's suffix: PNG at twice the screen's pixels
    // (the default, added when the path has another suffix or none), PDF on a
    // page of the figure's nominal size, SVG as on screen; false when it could
    // not be written.
    bool save_figure(QString path);

    // Records the view now shown unless it is the current history entry;
    // `merge_with_last` folds a run of wheel steps into one entry.
    void record_view(bool merge_with_last = false);
    std::size_t history_size() const noexcept { return history_.size(); }
    std::size_t history_index() const noexcept { return index_; }

    QAction* home_action() const noexcept { return home_; }
    QAction* back_action() const noexcept { return back_; }
    QAction* forward_action() const noexcept { return forward_; }
    QAction* pan_action() const noexcept { return pan_; }
    QAction* zoom_action() const noexcept { return zoom_; }
    QAction* save_action() const noexcept { return save_; }
    // "Заряд": the charge panel on or off (q).
    QAction* charge_action() const noexcept { return charge_; }
    // "Участок": clicks on the chart set markers A and B (m; Esc clears them).
    QAction* stretch_action() const noexcept { return stretch_; }
    QAction* time_axis_action() const noexcept { return time_axis_; }
    // What the time-axis tool asks for when it is toggled (the chart's switch).
    void set_time_axis_switch(std::function<void(bool on)> handler) { time_axis_switch_ = std::move(handler); }
    // The chart's time axis is now `on` (or not), offered or not: the tool shows
    // it, and after a switch the view history starts afresh at the view now shown.
    void show_time_axis(bool on, bool available);
    // The data cursor's text; empty while the pointer is off the panels.
    QString readout() const { return readout_; }
    // Where the data cursor's readings come from (the chart's full data).
    void set_reader(std::function<std::optional<CursorReading>(double x)> reader) { reader_ = std::move(reader); }
    // The data cursor at a canvas pixel position: the line at the nearest time
    // position and the readout of its first row; nothing outside the panels.
    void show_readout_at(QPointF canvas_position);
    bool cursor_visible() const { return cursor_.visible(); }
    double cursor_position() const { return cursor_.position(); }

    // The keys of the tools (h or Home, Left or Backspace, Right, p, o, m for
    // the stretch tool, q for the charge panel, t for the time axis, and those of the tools the
    // window adds) and Escape, which with the stretch tool on clears the
    // markers first and otherwise leaves a mode. True when `key` is one of
    // them and was taken.
    bool handle_key(int key);

    // Whether the tools show their texts beside their icons: they do while
    // the toolbar is wide enough for all of them so, else icons alone (their
    // tooltips name them) rather than tools hidden behind the overflow button.
    bool texts_shown() const noexcept { return texts_shown_; }

signals:
    void readout_changed(const QString& text);

protected:
    // The keys act while the chart has the focus, or while the pointer is over
    // it and the focus is not in a text field: over the chart they win over a
    // focused list or button. Never in a dialog or another window.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A key the toolbar acts on over the chart; `act` tells whether it took the key.
    struct KeyBinding {
        int key;
        std::function<bool()> act;
    };

    void go_to(std::size_t index);
    void update_actions();
    // Texts beside the icons when they fit in the toolbar's width, else icons alone.
    void fit_texts();
    void show_texts(bool shown);

    QPointer<ChartCanvas> canvas_;
    std::vector<ChartView> history_;
    std::size_t index_ = 0;
    bool last_was_wheel_ = false;
    Mode mode_ = Mode::none;
    SaveDialogs dialogs_;
    std::function<std::optional<CursorReading>(double x)> reader_;
    CursorLines cursor_;

    QAction* home_ = nullptr;
    QAction* back_ = nullptr;
    QAction* forward_ = nullptr;
    QAction* pan_ = nullptr;
    QAction* zoom_ = nullptr;
    QAction* save_ = nullptr;
    QAction* tools_end_ = nullptr;  // the space after the tools, which the window's go before
    // Every key the toolbar acts on, one row a key: a tool's come with it (add_tool).
    std::vector<KeyBinding> keys_;
    QAction* charge_ = nullptr;
    QAction* stretch_ = nullptr;
    std::function<void(bool)> show_charge_;
    std::function<void()> fit_value_ranges_;
    QPointer<StretchMarkers> markers_;
    QAction* time_axis_ = nullptr;
    bool time_axis_shown_ = false;
    std::function<void(bool on)> time_axis_switch_;
    QString readout_;
    bool texts_shown_ = true;
    int width_with_texts_ = 0;  // the toolbar's width hint with the texts shown, measured last
};

}  // namespace logview::chart
