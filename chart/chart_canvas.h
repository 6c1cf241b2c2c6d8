#pragma once

#include <qcustomplot.h>

#include <memory>
#include <optional>
#include <vector>

#include "log/index/time_positions.h"
#include "time_ticker.h"

namespace logview::chart {

// What the two panels show: the shared time range and each panel's value range.
struct ChartView {
    QCPRange time;
    QCPRange current;
    QCPRange temperature;
    std::optional<QCPRange> charge;  // none while the charge panel is off
    friend bool operator==(const ChartView& a, const ChartView& b) {
        return a.time == b.time && a.current == b.current && a.temperature == b.temperature && a.charge == b.charge;
    }
};

// What a panel of the figure shows; the chart keeps one entry per panel.
enum class PanelKind { current, temperature, column, charge };

// One panel of the figure: its title row above its plot.
struct PanelFrame {
    PanelKind kind;
    QCPTextElement* title;
    QCPAxisRect* rect;
};

// The canvas and the figure it owns: panels in one column, each a title row
// above its plot: the current, the temperature, on request columns of the log
// and the running charge below. The panels keep one time range (zooming or panning any moves
// all) and equal plot heights; their content is composed by figure_composition.h.
class ChartCanvas : public QCustomPlot {
    Q_OBJECT
public:
    explicit ChartCanvas(QWidget* parent = nullptr);

    // The panels top to bottom, the lowest carrying the time labels.
    const std::vector<PanelFrame>& frames() const noexcept { return frames_; }
    // The panel of a kind, or null while there is none.
    const PanelFrame* frame(PanelKind kind) const noexcept;
    QCPAxisRect* current_panel() const noexcept { return frames_[0].rect; }
    QCPAxisRect* temperature_panel() const noexcept { return frames_[1].rect; }
    QCPTextElement* current_title() const noexcept { return frames_[0].title; }
    QCPTextElement* temperature_title() const noexcept { return frames_[1].title; }
    // The panel under the temperature: the running charge; null while it is off.
    QCPAxisRect* charge_panel() const noexcept;
    QCPTextElement* charge_title() const noexcept;
    // Adds or removes the charge panel and its title row, sharing the time
    // range; every item and curve of the figure must be gone before it is removed.
    void set_charge_panel(bool shown);
    // Makes `count` column panels, under the temperature and above the charge,
    // adding or removing the lowest of them; items and curves must be gone first.
    void set_column_panels(std::size_t count);
    // The panels' plots top to bottom; the lowest carries the time labels.
    std::vector<QCPAxisRect*> panels() const;
    // A line from the bottom to the top of `panel` at a time position (set
    // with point1/point2's x), on `layer`, clipped to the panel; it belongs to the canvas.
    QCPItemStraightLine* add_vertical_line(QCPAxisRect& panel, QCPLayer* layer);
    QCPAxisRect* lowest_panel() const noexcept { return frames_.back().rect; }

    // Labels of the time positions now drawn, which the time axes' ticker writes.
    const std::shared_ptr<const TimeLabels>& time_labels() const noexcept { return time_ticker_->shared_labels(); }
    void set_time_labels(std::shared_ptr<const TimeLabels> labels) { time_ticker_->set_labels(std::move(labels)); }
    // The ticker of both time axes, so that new labels reach both at once.
    const QSharedPointer<TimeTicker>& time_ticker() const noexcept { return time_ticker_; }

    // Lays the figure out at the canvas's size now, shown or not (which also
    // reduces the curves, through afterLayout).
    void lay_out();
    // The same for a drawing of `size` pixels, as for a file of another size;
    // lay_out() or a replot returns to the canvas's own size.
    void lay_out_at(QSize size);

    // The figure at its nominal size (12 x 8 inches at the canvas's resolution), as files are saved.
    QSize nominal_size() const { return sizeHint(); }

    // The name of what the figure shows (the log's file name), for the titles of saved files.
    const QString& document_name() const noexcept { return document_name_; }
    void set_document_name(QString name) { document_name_ = std::move(name); }
    // The smoothing window of the current curve drawn (0 or 1: none), which saved pictures name.
    void set_smoothing_window(int window) noexcept { smoothing_window_ = window; }
    // The first line of a saved picture: "имя.csv · MA10", the smoothing only when on; empty without a name.
    QString saved_caption() const;

    ChartView view() const;
    void set_view(const ChartView& view);

    // Pixels per typographic point on this canvas.
    double px_per_pt() const { return logicalDpiY() / 72.0; }
    QSize sizeHint() const override;

signals:
    // The figure was cleared and composed again (its data may differ).
    void recomposed();

protected:
    // Runs before every drawing, on screen or into a file of another size:
    // equal plot heights, then the layout, then afterLayout (where the curves
    // are reduced for the panels' widths in pixels).
    void updateLayout() override;
    // A resize lays the figure out at once but draws it once before the next
    // paint: while a window is put together, each widget shown beside the
    // chart resizes it again, and the base class drew every curve each time.
    void resizeEvent(QResizeEvent* event) override;
    void customEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void balance_panel_heights();
    // A panel of `kind` put at place `at` of the column (0 the top), sharing the top panel's time range.
    void insert_panel(std::size_t at, PanelKind kind);
    void remove_panel(std::size_t at);

    std::vector<PanelFrame> frames_;
    QSharedPointer<TimeTicker> time_ticker_;
    QCPMarginGroup* edges_ = nullptr;
    QString document_name_;
    int smoothing_window_ = 0;
    bool drawing_owed_ = false;  // resized since the figure was last drawn
};

}  // namespace logview::chart
