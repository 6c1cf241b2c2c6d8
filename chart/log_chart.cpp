#include "chart/log_chart.h"

#include <QAction>
#include <QPointer>
#include <QSignalBlocker>
#include <QToolBar>
#include <QVBoxLayout>

#include <QDateTime>

#include <algorithm>
#include <climits>
#include <functional>
#include <cmath>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <variant>

#include "chart_canvas.h"
#include "chart_look.h"
#include "curve_reduction.h"
#include "data_cursor.h"
#include "figure_composition.h"
#include "gap_shading.h"
#include "log/util/load_failure.h"
#include "log/table/log_table.h"
#include "log/index/range_index.h"
#include "log/util/shared_tasks.h"
#include "log/table/row_values.h"
#include "log/util/russian_plural.h"
#include "log/index/stretch_figures.h"
#include "log/index/stretch_sums.h"
#include "log/text/analysis_report.h"
#include "log/text/summary_text.h"
#include "navigation_toolbar.h"
#include "pending_curves.h"
#include "row_placement.h"
#include "segment_lines.h"
#include "time_ticker.h"
#include "stretch_markers.h"

namespace logview::chart {

namespace {

QCPAxis* time_axis(QCPAxisRect* panel) { return panel->axis(QCPAxis::atBottom); }
QCPAxis* value_axis(QCPAxisRect* panel) { return panel->axis(QCPAxis::atLeft); }

QCPRange full_time_range(const RowPlacement& placement) {
    if (placement.rows() == 0) return {0, 1};
    return padded(0, placement.last_x());
}

// What a reduction was made for: the same view and panel size give the same points.
struct ReducedFor {
    // The value range belongs here as well as the time range: a vertical zoom alone changes which
    // points the reduction yields.
    QCPRange time, value;
    QRect rect;
    bool operator==(const ReducedFor&) const = default;
};

// The first largest current above 0 and the first smallest below 0 of the
// unsmoothed current curve: what find_current_extremes finds, from its index.
CurrentExtremes extremes_of(const SeriesIndex& unsmoothed) {
    const SeriesRange all = unsmoothed.range(0, unsmoothed.size());
    CurrentExtremes out;
    if (all.max && all.max->value > 0) out.largest = all.max;
    if (all.min && all.min->value < 0) out.smallest = all.min;
    return out;
}

// Of a temperature's index or the running charge's: none without a value.
template <class Index>
std::optional<CurveExtremes> extremes_over_all_rows(const Index& index) {
    const SeriesRange all = index.range(0, index.size());
    if (!all.min) return std::nullopt;
    return CurveExtremes{*all.min, *all.max};
}

ReducedFor reduced_for(QCPAxisRect* panel) {
    return {time_axis(panel)->range(), value_axis(panel)->range(), panel->rect()};
}

// What a panel draws: a series of the table (the current as the chart's
// series says, a column as it is) or the running charge.
using PanelIndex = std::variant<SeriesIndex, ChargeIndex>;

// One panel of the figure as the chart keeps it, in the canvas's order: the
// series it draws, indexed, the extremes its markers and tags stand at (the
// current's are the raw current's, kept apart), and what it drew.
struct ChartPanel {
    PanelKind kind = PanelKind::current;
    PanelIndex index = {};
    std::optional<CurveExtremes> extremes = std::nullopt;
    QCPAbstractPlottable* curve = nullptr;  // null when there is nothing to draw (no temperature)
    ReducedFor reduced = {};
    GapShading* gaps = nullptr;  // its veil over a time axis's gaps, made with the panel, gone with it
    std::size_t column = 0;      // of a column's panel: its place in State::columns
    // Of a column's panel, the sums of its values for a stretch's mean: made for the first stretch asked for.
    mutable std::unique_ptr<ValueSumIndex> sums = nullptr;

    std::size_t size() const {
        return std::visit([](const auto& series) { return series.size(); }, index);
    }
    SeriesRange range(std::size_t first, std::size_t end) const {
        return std::visit([&](const auto& series) { return series.range(first, end); }, index);
    }
};

}  // namespace

struct LogChart::State {
    std::shared_ptr<const LogTable> table;
    ChartSeries series;
    ChartColors colors;
    // Top to bottom: the current, the temperature, the columns' and the charge while it is shown.
    std::vector<ChartPanel> panels;
    std::vector<ColumnPanel> columns;  // what the column panels draw, in their order
    CurrentExtremes current_extremes;
    std::size_t extremes_rows = 0;  // of the table they were found in
    QCPRange time_range;  // last one told to visible_range_changed
    bool reduction = true;
    mutable std::unique_ptr<StatisticsIndex> statistics;
    mutable std::unique_ptr<EnergyIndex> energy;  // of a log with a voltage, made on first use
    QPointer<NavigationToolbar> toolbar;  // the last one made, told of views set from outside it
    std::size_t position_count = 0;  // of the positions drawn, which append_rows may grow in place
    // The time axis while it is on (its memory is paid only then), and the rows placed by it or by the positions.
    std::shared_ptr<TimeAxis> time_axis;
    RowPlacement placement;
    bool time_available = false;
    std::unique_ptr<StretchMarkers> markers;
    // The raw current's index for a stretch's peak while the curve drawn is smoothed.
    mutable std::unique_ptr<SeriesIndex> raw_current;
    // Between the canvas's beforeReplot and afterReplot: the curves are reduced while it draws.
    bool replotting = false;
    // The reductions of the replot under way, the curve each is for, and whether it has its points.
    std::unique_ptr<PendingCurves> pending;
    std::vector<QCPAbstractPlottable*> pending_curves;
    std::vector<bool> pending_shown;

    ChartPanel* panel(PanelKind kind) {
        const auto it = std::find_if(panels.begin(), panels.end(), [kind](const ChartPanel& p) { return p.kind == kind; });
        return it == panels.end() ? nullptr : &*it;
    }
    const ChartPanel* panel(PanelKind kind) const { return const_cast<State*>(this)->panel(kind); }
    SeriesIndex& current_index() { return std::get<SeriesIndex>(panels[0].index); }
    const SeriesIndex& current_index() const { return std::get<SeriesIndex>(panels[0].index); }
    const SeriesIndex& temperature_index() const { return std::get<SeriesIndex>(panels[1].index); }
    // The charge panel is shown while its index is kept, and only then.
    const ChargeIndex* charge_index() const {
        const ChartPanel* charge = panel(PanelKind::charge);
        return charge ? &std::get<ChargeIndex>(charge->index) : nullptr;
    }
};

std::shared_ptr<TimePositions> time_positions_of(const LogTable& table) {
    const TextColumn* elapsed = table.text(columns::elapsed_hms);
    if (!elapsed) throw LoadFailure(FailureKind::chart, "в журнале нет текстового столбца 'elapsed_hms', по которому строки размещаются во времени");
    if (table.row_count() > static_cast<std::size_t>(INT_MAX))
        throw LoadFailure(FailureKind::chart, "в журнале " + count_of(table.row_count(), rows_noun) +
                                            ", больше, чем вмещает график (" + std::to_string(INT_MAX) + ")");
    return std::make_shared<TimePositions>(compute_time_positions(*elapsed));
}

ChartSeries unsmoothed_series(const LogTable& table) { return {time_positions_of(table), 0}; }

// Uses the aliasing constructor with an empty owner: the result points at `table` but has no
// reference count, so dropping the last copy deletes nothing. It still compares unequal to null
// and so passes the checks for a missing table.
std::shared_ptr<const LogTable> borrowed(const LogTable& table) {
    return std::shared_ptr<const LogTable>(std::shared_ptr<const LogTable>(), &table);
}

LogChart::LogChart(const LogTable& table, ChartSeries series, const ChartColors& colors, QWidget* parent)
    : LogChart(borrowed(table), std::move(series), colors, parent) {}

LogChart::LogChart(std::shared_ptr<const LogTable> table, ChartSeries series, const ChartColors& colors,
                   QWidget* parent)
    : QWidget(parent), canvas_(new ChartCanvas(this)), state_(std::make_unique<State>()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(canvas_);
    // Every drawing, on screen or into a file, lays the figure out first: the
    // curves are reduced then, for the widths the panels have at that moment.
    connect(canvas_, &QCustomPlot::afterLayout, this, [this] { refresh_curves(false); });
    // In a replot each curve takes its points as it is drawn (show_pending); the ones not drawn take them at its end.
    connect(canvas_, &QCustomPlot::beforeReplot, this, [this] { state_->replotting = true; });
    connect(canvas_, &QCustomPlot::afterReplot, this, [this] {
        state_->replotting = false;
        finish_pending();
    });
    // The current's and the temperature's panels, always there; their veils
    // are kept through every composition (clearing the figure leaves them).
    for (const PanelFrame& frame : canvas_->frames())
        state_->panels.push_back({.kind = frame.kind, .index = SeriesIndex(), .gaps = new GapShading(*frame.rect)});
    // The figure's nominal size until a window gives it another.
    resize(canvas_->sizeHint());
    layout->activate();
    StretchMarkers::Rows rows{
        .snap = [this](double x, bool last) { return row_near(x, last); },
        .x_of = [this](std::size_t row) { return state_->placement.x(row); },
    };
    state_->markers = std::make_unique<StretchMarkers>(*canvas_, std::move(rows));
    connect(state_->markers.get(), &StretchMarkers::changed, this, &LogChart::stretch_changed);
    canvas_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(canvas_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        std::size_t column = 0;
        for (const PanelFrame& frame : canvas_->frames()) {
            if (frame.kind != PanelKind::column) continue;
            if (frame.rect->outerRect().contains(at) || (frame.title && frame.title->outerRect().contains(at))) {
                emit column_panel_menu_requested(column, canvas_->mapToGlobal(at));
                return;
            }
            ++column;
        }
    });
    compose(std::move(table), std::move(series), colors, true);
}

LogChart::~LogChart() = default;

ChartCanvas& LogChart::canvas() const noexcept { return *canvas_; }

const ChartSeries& LogChart::series() const noexcept { return state_->series; }

SeriesValues LogChart::current_curve() const noexcept { return state_->current_index().values(); }

const ChartColors& LogChart::colors() const noexcept { return state_->colors; }

const std::shared_ptr<const LogTable>& LogChart::table() const noexcept { return state_->table; }

void LogChart::compose(std::shared_ptr<const LogTable> shared_table, ChartSeries series, const ChartColors& colors,
                       bool first_drawing) {
    if (!shared_table) throw std::invalid_argument("LogChart: no table");
    State& s = *state_;
    const LogTable& table = *shared_table;
    // A restyle of the same log keeps the temperature's index and the raw current's extremes.
    const bool same_table = s.table.get() == &table && s.extremes_rows == table.row_count() &&
                            s.temperature_index().values().same_as(SeriesValues::column(table.temperature_C()));
    if (!series.positions) throw std::invalid_argument("LogChart: no positions");
    if (series.positions->x.size() != table.row_count())
        throw std::invalid_argument("LogChart: " + std::to_string(series.positions->x.size()) +
                                    " positions for a log of " + std::to_string(table.row_count()) + " rows");
    // The current's index and the temperature's (unless kept) at once.
    const int smoothing_window = series.smoothing_window;
    std::optional<SeriesIndex> indexed_current, indexed_temperature;
    run_both(
        !same_table, [&] { indexed_current.emplace(SeriesValues::current(table.current_A(), smoothing_window)); },
        [&] {
            if (!same_table) indexed_temperature.emplace(table.temperature_C());
        });
    SeriesIndex current_index = std::move(*indexed_current);
    CurrentExtremes extremes = s.current_extremes;
    if (!current_index.values().averaged())
        extremes = extremes_of(current_index);
    else if (!same_table)
        extremes = find_current_extremes(table.current_A());

    // The same log drawn again (a restyle) keeps the time range in view; another one shows all of itself.
    const bool same_positions =
        !first_drawing && s.series.positions &&
        (s.series.positions == series.positions || s.series.positions->x == series.positions->x);
    const QCPRange kept_time = time_axis(canvas_->current_panel())->range();
    const bool was_on = s.time_axis != nullptr, was_available = s.time_available;
    const bool same_rows = same_positions && s.table.get() == &table;

    s.table = std::move(shared_table);
    s.series = std::move(series);
    // A restyle keeps the time axis; another log's rows get their own, or none when it has no step.
    s.time_available = has_positive_time_step(table, *s.series.positions);
    if (!s.time_available)
        s.time_axis.reset();
    else if (s.time_axis && !same_rows)
        s.time_axis = std::make_shared<TimeAxis>(compute_time_axis(table, s.series.positions));
    s.placement = RowPlacement(s.series.positions, s.time_axis);
    s.colors = colors;
    canvas_->set_smoothing_window(s.series.smoothing_window);
    s.statistics.reset();
    s.energy.reset();
    s.raw_current.reset();
    if (ChartPanel* charge = s.panel(PanelKind::charge); charge && !same_table) charge->index = ChargeIndex(table);
    // Markers stand at rows of the log they were set on: another log (drawn
    // into this figure after its own chart failed) takes them away.
    if (!same_table) {
        s.markers->clear();
        // The columns' values are those of the log they were read from.
        if (!s.columns.empty()) {
            s.columns.clear();
            take_column_panels();
        }
    }
    s.panels[0].index = std::move(current_index);
    if (!same_table) s.panels[1].index = std::move(*indexed_temperature);
    s.current_extremes = extremes;
    s.extremes_rows = table.row_count();
    // A restyle of a view zoomed or panned keeps every panel's value range too:
    // only a view of the whole log fits them to the new curves.
    std::vector<QCPRange> kept_values;
    const QCPRange full_time = full_time_range(s.placement);
    const bool whole_view = std::abs(kept_time.lower - full_time.lower) <= 1e-9 * std::max(1.0, full_time.size()) &&
                            std::abs(kept_time.upper - full_time.upper) <= 1e-9 * std::max(1.0, full_time.size());
    if (same_positions && !whole_view)
        for (QCPAxisRect* panel : canvas_->panels()) kept_values.push_back(value_axis(panel)->range());
    const QCPRange time = same_positions ? kept_time : full_time;
    draw_panels(first_drawing, time.lower, time.upper);
    if (const std::vector<QCPAxisRect*> panels = canvas_->panels(); kept_values.size() == panels.size())
        for (std::size_t i = 0; i < panels.size(); ++i) value_axis(panels[i])->setRange(kept_values[i]);
    if (!first_drawing && (was_on != (s.time_axis != nullptr) || was_available != s.time_available))
        emit time_axis_changed(s.time_axis != nullptr, s.time_available);
}

void LogChart::draw_panels(bool first_drawing, double lower, double upper) {
    State& s = *state_;
    const TimePositions& positions = *s.series.positions;
    s.position_count = positions.labels->size();
    canvas_->set_time_labels(positions.labels);
    clear_figure(*canvas_);
    // The canvas's panels follow the chart's: the charge's comes and goes with its entry.
    canvas_->set_charge_panel(s.panel(PanelKind::charge) != nullptr);
    canvas_->set_column_panels(s.columns.size());
    const DrawingOrder order = first_drawing ? DrawingOrder::first_drawing : DrawingOrder::redraw;
    for (std::size_t i = 0; i < s.panels.size(); ++i) {
        ChartPanel& panel = s.panels[i];
        const PanelFrame& frame = canvas_->frames()[i];
        if (!panel.gaps) panel.gaps = new GapShading(*frame.rect);
        panel.gaps->set_axis(s.time_axis);
        panel.reduced = ReducedFor{};
        switch (panel.kind) {
        case PanelKind::current:
            panel.curve = draw_current_panel(*canvas_, s.placement, s.current_extremes, s.colors.current, order);
            break;
        case PanelKind::temperature:
            panel.extremes = extremes_over_all_rows(std::get<SeriesIndex>(panel.index));
            panel.curve = draw_curve_panel(*canvas_, frame, s.placement, temperature_panel_look(), panel.extremes,
                                           s.colors.temperature);
            break;
        case PanelKind::charge:
            panel.extremes = extremes_over_all_rows(std::get<ChargeIndex>(panel.index));
            panel.curve =
                draw_curve_panel(*canvas_, frame, s.placement, charge_panel_look(), panel.extremes, look::charge_color);
            break;
        case PanelKind::column: {
            const ColumnPanel& column = s.columns[panel.column];
            panel.extremes = extremes_over_all_rows(std::get<SeriesIndex>(panel.index));
            panel.curve = draw_curve_panel(*canvas_, frame, s.placement, column_panel_look(column.name),
                                           panel.extremes, column.color);
            break;
        }
        }
    }
    label_time_axis(*canvas_, s.placement);
    time_axis(canvas_->current_panel())->setRange(lower, upper);
    fit_value_ranges();
    for (QCPAxisRect* panel : canvas_->panels()) style_time_axis(*canvas_, *panel, s.placement);
    s.markers->redraw_lines();
    // A chart on screen is reduced for its size now; one not shown yet (a
    // new figure) at its first drawing, when it has the size it is shown at.
    if (canvas_->isVisible()) canvas_->lay_out();
}

void LogChart::redraw(const LogTable& table, ChartSeries series, const ChartColors& colors) {
    redraw(borrowed(table), std::move(series), colors);
}

void LogChart::redraw(std::shared_ptr<const LogTable> table, ChartSeries series, const ChartColors& colors) {
    compose(std::move(table), std::move(series), colors, false);
    emit canvas_->recomposed();
    canvas_->replot();
}

void LogChart::append_rows(const LogTable& table, ChartSeries series, std::size_t first_changed) {
    append_rows(borrowed(table), std::move(series), first_changed);
}

void LogChart::append_rows(std::shared_ptr<const LogTable> shared_table, ChartSeries series,
                           std::size_t first_changed) {
    if (!shared_table || !series.positions || series.positions->x.size() != shared_table->row_count())
        throw std::invalid_argument("LogChart::append_rows: positions do not fit the table");
    const LogTable& table = *shared_table;
    State& s = *state_;
    const std::size_t old_rows = s.current_index().size();
    first_changed = std::min(first_changed, old_rows);
    const QCPRange time = time_axis(canvas_->current_panel())->range();
    const double old_last = s.time_axis ? s.time_axis->last_x() : static_cast<double>(s.position_count) - 1;
    const bool showed_end = time.upper >= old_last && s.position_count > 0;

    const bool was_graph = s.placement.non_decreasing();
    const bool was_available = s.time_available;
    const CurrentExtremes old_current_extremes = s.current_extremes;
    std::vector<std::optional<CurveExtremes>> old_extremes;
    for (const ChartPanel& panel : s.panels) old_extremes.push_back(panel.extremes);
    s.table = std::move(shared_table);
    s.series = std::move(series);
    if (s.time_axis) extend_time_axis(*s.time_axis, table, s.series.positions);
    s.time_available = s.time_axis || has_positive_time_step(table, *s.series.positions);
    s.placement = RowPlacement(s.series.positions, s.time_axis);
    for (ChartPanel& panel : s.panels) {
        switch (panel.kind) {
        case PanelKind::current: {
            SeriesIndex& index = std::get<SeriesIndex>(panel.index);
            const SeriesValues current = SeriesValues::current(table.current_A(), s.series.smoothing_window);
            if (current.window() == index.values().window())
                index.extend(current, current.first_changed_by(first_changed));
            else
                index = SeriesIndex(current);
            break;
        }
        case PanelKind::temperature:
            std::get<SeriesIndex>(panel.index).extend(SeriesValues::column(table.temperature_C()), first_changed);
            panel.extremes = extremes_over_all_rows(std::get<SeriesIndex>(panel.index));
            break;
        case PanelKind::charge:
            std::get<ChargeIndex>(panel.index).extend(table, first_changed);
            panel.extremes = extremes_over_all_rows(std::get<ChargeIndex>(panel.index));
            break;
        case PanelKind::column:
            std::get<SeriesIndex>(panel.index).extend(SeriesValues::column(*s.columns[panel.column].values), first_changed);
            panel.extremes = extremes_over_all_rows(std::get<SeriesIndex>(panel.index));
            if (panel.sums) panel.sums->extend(*s.columns[panel.column].values, first_changed);
            break;
        }
    }
    s.extremes_rows = table.row_count();
    if (s.statistics) s.statistics->extend(table, first_changed);
    if (s.energy) s.energy->extend(table, first_changed);
    if (s.raw_current) {
        const SeriesValues raw = SeriesValues::current(table.current_A(), 0);
        s.raw_current->extend(raw, raw.first_changed_by(first_changed));
    }

    const std::span<const double> raw = table.current_A();
    const auto stale = [first_changed](const std::optional<RowValue>& extreme) {
        return extreme && extreme->row >= first_changed;
    };
    if (stale(s.current_extremes.largest) || stale(s.current_extremes.smallest)) {
        s.current_extremes = find_current_extremes(raw);
    } else {
        CurrentExtremes added = find_current_extremes(raw.subspan(first_changed));
        if (added.largest && (!s.current_extremes.largest || added.largest->value > s.current_extremes.largest->value))
            s.current_extremes.largest = RowValue{added.largest->row + first_changed, added.largest->value};
        if (added.smallest &&
            (!s.current_extremes.smallest || added.smallest->value < s.current_extremes.smallest->value))
            s.current_extremes.smallest = RowValue{added.smallest->row + first_changed, added.smallest->value};
    }
    const double new_last = s.placement.last_x();
    const double slide = showed_end ? new_last - old_last : 0;  // a view of the end follows it
    // Most appends add rows without reading any again and change neither an
    // extreme nor the kind of curve: the figure stays, its time axes write the
    // labels given, its curves are reduced again at the next layout.
    const TimePositions& positions = *s.series.positions;
    bool same_extremes = s.current_extremes == old_current_extremes;
    for (std::size_t i = 0; i < s.panels.size(); ++i) same_extremes = same_extremes && s.panels[i].extremes == old_extremes[i];
    const bool same_figure =
        first_changed == old_rows && same_extremes && s.placement.non_decreasing() == was_graph;
    if (same_figure) {
        s.position_count = positions.labels->size();
        canvas_->set_time_labels(positions.labels);
        time_axis(canvas_->current_panel())->setRange(time.lower + slide, time.upper + slide);
        fit_value_ranges();
        // The markers' lines stay: the rows they stand on kept their x.
        for (ChartPanel& panel : s.panels) panel.reduced = ReducedFor{};
    } else {
        draw_panels(false, time.lower + slide, time.upper + slide);
    }
    // Queued: appends that come faster than the screen repaints are painted once.
    canvas_->replot(QCustomPlot::rpQueuedReplot);
    if (was_available != s.time_available) emit time_axis_changed(s.time_axis != nullptr, s.time_available);
}

void LogChart::fit_value_ranges() {
    State& s = *state_;
    const QCPRange time = time_axis(canvas_->current_panel())->range();
    const std::vector<RowRange> rows = s.placement.rows_between(time.lower, time.upper);
    const auto in_view = [&](const std::optional<RowValue>& extreme) {
        const double x = s.placement.x(extreme->row);
        return x >= time.lower && x <= time.upper;
    };
    const auto visible_extent = [&](const ChartPanel& panel, double& low, double& high) {
        for (const RowRange& range : rows) {
            const SeriesRange part = panel.range(range.first, range.end);
            if (!part.min) continue;
            low = std::min(low, part.min->value);
            high = std::max(high, part.max->value);
        }
    };

    // The zero line counts towards the view, so 0 is always in it; so do the
    // tags of the raw extremes in view, which stand off a smoothed curve.
    double low = 0, high = 0;
    visible_extent(s.panels[0], low, high);
    if (s.current_extremes.largest && in_view(s.current_extremes.largest))
        high = std::max(high, s.current_extremes.largest->value);
    if (s.current_extremes.smallest && in_view(s.current_extremes.smallest))
        low = std::min(low, s.current_extremes.smallest->value);
    value_axis(canvas_->current_panel())->setRange(padded(low, high));

    // The other panels fit what they show, or the whole log's extremes when they show nothing.
    for (std::size_t i = 1; i < s.panels.size() && i < canvas_->frames().size(); ++i) {
        const ChartPanel& panel = s.panels[i];
        if (!panel.extremes) continue;
        double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
        visible_extent(panel, lowest, highest);
        if (lowest > highest) lowest = panel.extremes->lowest.value, highest = panel.extremes->highest.value;
        value_axis(canvas_->frames()[i].rect)->setRange(padded(lowest, highest));
    }
}

void LogChart::refresh_curves(bool force) {
    State& s = *state_;
    if (!s.series.positions) return;
    const RowPlacement& placement = s.placement;
    // The points of a curve whose view or size changed; nothing when it is drawn as it stands.
    const auto reduction_of = [&](ChartPanel& panel) -> std::function<std::vector<CurvePoint>()> {
        QCPAbstractPlottable* curve = panel.curve;
        if (!curve) return {};
        const ReducedFor now = reduced_for(curve->keyAxis()->axisRect());
        if (!force && now == panel.reduced) return {};
        panel.reduced = now;
        return [&placement, &panel, curve, reduction = s.reduction] {
            return std::visit(
                [&](const auto& index) {
                    if (!reduction) return every_row(placement, index, look::value_limit);
                    return reduce_curve(placement, index, *curve->keyAxis(), *curve->valueAxis(), look::value_limit);
                },
                panel.index);
        };
    };
    if (s.table) {
        finish_pending();  // a replot's points are shown before others are worked out
        std::vector<PendingCurves::Reduction> reductions;
        for (ChartPanel& panel : s.panels)
            if (PendingCurves::Reduction reduction = reduction_of(panel)) {
                reductions.push_back(std::move(reduction));
                s.pending_curves.push_back(panel.curve);
            }
        if (!reductions.empty()) {
            // The reductions read only the indexes and the axes, which stay as
            // they are meanwhile: the drawing reads them too, and sets nothing there.
            const bool parallel = reductions.size() > 1;
            s.pending = std::make_unique<PendingCurves>(std::move(reductions), parallel);
            s.pending_shown.assign(s.pending_curves.size(), false);
            for (std::size_t k = 0; k < s.pending_curves.size(); ++k)
                if (auto* drawn = dynamic_cast<BeforeDraw*>(s.pending_curves[k]))
                    drawn->set_before_draw([this, k] { show_pending(k); });
            if (!s.replotting) finish_pending();
        }
    }

    const QCPRange time = time_axis(canvas_->current_panel())->range();
    if (time != s.time_range) {
        s.time_range = time;
        emit visible_range_changed();
    }
}

void LogChart::show_pending(std::size_t k) {
    State& s = *state_;
    if (!s.pending || s.pending_shown[k]) return;
    s.pending_shown[k] = true;
    QCPAbstractPlottable* curve = s.pending_curves[k];
    const std::vector<CurvePoint>* points = s.pending->points(k);
    if (!points) return;  // finish_pending tells its failure
    // With more points than pixel columns the curve is strokes up and down
    // each column, which antialiasing leaves looking the same but paints
    // at half the speed; fewer points are joined by slanted lines, which it smooths.
    const int columns = std::max(curve->keyAxis()->axisRect()->width(), 0);
    curve->setAntialiased(points->size() <= static_cast<std::size_t>(columns));
    set_curve_points(*curve, *points);
}

void LogChart::finish_pending() {
    State& s = *state_;
    if (!s.pending) return;
    for (std::size_t k = 0; k < s.pending_curves.size(); ++k) {
        show_pending(k);
        if (auto* drawn = dynamic_cast<BeforeDraw*>(s.pending_curves[k])) drawn->set_before_draw({});
    }
    const std::exception_ptr failure = s.pending->finish();
    s.pending.reset();
    s.pending_curves.clear();
    s.pending_shown.clear();
    if (failure) std::rethrow_exception(failure);
}

std::optional<double> LogChart::axis_seconds(RowRange rows) const {
    const RowPlacement& placement = state_->placement;
    if (!placement.in_time() || rows.first >= rows.end || rows.end > placement.rows()) return std::nullopt;
    return placement.x(rows.end - 1) - placement.x(rows.first);
}

bool LogChart::charge_counts_a_second_a_row() const noexcept {
    const TimeAxis* time = state_->placement.time();
    return time && time->steps() == TimeAxisSteps::labels;
}

void LogChart::show_rows(std::size_t first, std::size_t last) {
    const State& s = *state_;
    if (!s.series.positions || first > last || last >= s.series.positions->x.size()) return;
    // Half a step either side: the rows in view are exactly these.
    const auto [low, high] = s.placement.range_of_rows(first, last);
    time_axis(canvas_->current_panel())->setRange(low, high);
    fit_value_ranges();
    canvas_->replot();
    if (s.toolbar) s.toolbar->record_view();
}

std::vector<RowRange> LogChart::visible_rows() const {
    if (!state_->series.positions) return {};
    const QCPRange time = time_axis(canvas_->current_panel())->range();
    return state_->placement.rows_between(time.lower, time.upper);
}

void LogChart::make_range_indexes() const {
    const State& s = *state_;
    if (!s.table) return;
    // Each reads its blocks on two cores; side by side they gained little on
    // fifteen cores and lost on two.
    if (!s.statistics) s.statistics = std::make_unique<StatisticsIndex>(*s.table);
    if (s.table->has_voltage() && !s.energy) s.energy = std::make_unique<EnergyIndex>(*s.table);
}

RangeStatistics LogChart::range_statistics(std::size_t first, std::size_t end) const {
    const State& s = *state_;
    if (!s.table) return {};
    make_range_indexes();
    return s.statistics->statistics(first, end);
}

const EnergyIndex* LogChart::energy_index() const {
    const State& s = *state_;
    if (!s.table || !s.table->has_voltage()) return nullptr;
    make_range_indexes();
    return s.energy.get();
}

std::optional<StretchEnergy> LogChart::energy_of(const std::vector<RowRange>& rows) const {
    const EnergyIndex* energy = energy_index();
    if (!energy) return std::nullopt;
    EnergySums sums;
    for (const RowRange& range : rows) sums = EnergySums::join(sums, energy->sums(range.first, range.end));
    return stretch_energy_of(sums);
}

void LogChart::set_reduction(bool enabled) {
    state_->reduction = enabled;
    // Forced, because the view and size are the same as before and only the way the points are
    // made has changed.
    refresh_curves(true);
    canvas_->replot();
}

std::optional<CursorReading> LogChart::reading_at(double x) const {
    const State& s = *state_;
    if (!s.table || s.placement.empty() || !std::isfinite(x)) return std::nullopt;
    const RowPlacement& placement = s.placement;
    if (const TimeAxis* seconds = placement.time()) {
        if (const std::optional<std::size_t> gap = seconds->gap_around(x)) {
            CursorReading reading;
            reading.position = x;
            reading.in_gap = true;
            reading.label = reading_duration_text(seconds->step_into(*gap)).toStdString();
            return reading;
        }
    }
    const std::optional<std::size_t> row = placement.row_near(x);
    if (!row) return std::nullopt;
    CursorReading reading;
    reading.position = placement.x(*row);
    reading.label = placement.in_time() ? reading_duration_text(reading.position).toStdString()
                                        : placement.positions().labels->label_near(reading.position);
    if (const std::span<const double> stamps = s.table->numeric(columns::timestamp_ms); !stamps.empty())
        if (const double stamp = stamps[*row]; stamp >= first_dated_stamp_ms && stamp < 1e15)
            reading.local_time = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(stamp)), Qt::LocalTime)
                                     .toString(look::start_format)
                                     .toStdString();
    reading.current = s.table->current_A()[*row];
    reading.temperature = s.table->temperature_C()[*row];
    if (s.current_index().values().averaged()) reading.smoothed = s.current_index().values()[*row];
    if (const ChargeIndex* charge = s.charge_index()) reading.charge = charge->charge_at(*row);
    for (const ColumnPanel& column : s.columns) reading.columns.emplace_back(column.name.toStdString(), (*column.values)[*row]);
    reading.column_decimals.assign(s.columns.size(), 3);
    for (const ChartPanel& panel : s.panels)
        if (panel.kind == PanelKind::column && panel.extremes)
            reading.column_decimals[panel.column] = decimals_apart(panel.extremes->lowest.value, panel.extremes->highest.value);
    return reading;
}

std::optional<std::size_t> LogChart::row_near(double x, bool last) const {
    const RowPlacement& placement = state_->placement;
    if (placement.empty()) return std::nullopt;
    // Inside a gap there is no row: A takes the first after it, B the last before it,
    // so that the stretch holds the rows on the side the user pointed into.
    if (placement.in_time())
        if (const std::optional<std::size_t> gap = placement.time()->gap_around(x)) return last ? *gap - 1 : *gap;
    return placement.row_near(x, last);
}

void LogChart::set_charge_shown(bool shown) {
    State& s = *state_;
    if (shown == (s.charge_index() != nullptr) || !s.table) return;
    // Its memory is paid only while the panel is shown.
    if (shown) {
        s.panels.push_back({.kind = PanelKind::charge, .index = ChargeIndex(*s.table)});
    } else {
        delete s.panels.back().gaps;  // before its panel goes
        s.panels.pop_back();
    }
    if (s.toolbar) {
        // Switched from outside the toolbar: its toggle shows it, without switching again.
        const QSignalBlocker quiet(s.toolbar->charge_action());
        s.toolbar->charge_action()->setChecked(shown);
    }
    const QCPRange time = time_axis(canvas_->current_panel())->range();
    draw_panels(false, time.lower, time.upper);
    emit canvas_->recomposed();
    canvas_->replot();
}

bool LogChart::charge_shown() const noexcept { return state_->charge_index() != nullptr; }

void LogChart::set_column_panels(std::vector<ColumnPanel> columns) {
    State& s = *state_;
    if (!s.table) return;
    for (const ColumnPanel& column : columns)
        if (!column.values || column.values->size() != s.table->row_count())
            throw std::invalid_argument("LogChart: the values of panel '" + column.name.toStdString() +
                                        "' do not fit the table");
    s.columns = std::move(columns);
    take_column_panels();
    draw_panels(false, time_axis(canvas_->current_panel())->range().lower,
                time_axis(canvas_->current_panel())->range().upper);
    emit canvas_->recomposed();
    canvas_->replot();
    if (stretch_rows()) emit stretch_changed();  // its line reads the columns shown
}

void LogChart::take_column_panels() {
    State& s = *state_;
    // The entries of the columns' panels are made again for s.columns; a
    // column shown before keeps its index, and a place of the column keeps the
    // veil of the panel that stands there.
    std::optional<ChartPanel> charge;
    if (s.panels.back().kind == PanelKind::charge) {
        charge = std::move(s.panels.back());
        s.panels.pop_back();
    }
    std::vector<ChartPanel> before(std::make_move_iterator(s.panels.begin() + 2), std::make_move_iterator(s.panels.end()));
    s.panels.resize(2);
    for (std::size_t i = 0; i < s.columns.size(); ++i) {
        const SeriesValues values = SeriesValues::column(*s.columns[i].values);
        ChartPanel panel{.kind = PanelKind::column, .column = i};
        const auto shown = std::find_if(before.begin(), before.end(), [&](const ChartPanel& p) {
            return std::get<SeriesIndex>(p.index).values().same_as(values);
        });
        if (shown != before.end()) {
            panel.index = std::move(shown->index);
            panel.sums = std::move(shown->sums);
        } else {
            panel.index = PanelIndex(SeriesIndex(values));
        }
        s.panels.push_back(std::move(panel));
    }
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (2 + i < s.panels.size())
            s.panels[2 + i].gaps = before[i].gaps;
        else
            delete before[i].gaps;  // before its panel goes
    }
    if (charge) s.panels.push_back(std::move(*charge));
}

const std::vector<ColumnPanel>& LogChart::column_panels() const noexcept { return state_->columns; }

std::optional<RowRange> LogChart::stretch_rows() const {
    const StretchMarkers& markers = *state_->markers;
    const auto a = markers.row(StretchMarkers::Marker::a), b = markers.row(StretchMarkers::Marker::b);
    if (!a || !b) return std::nullopt;
    return RowRange{std::min(*a, *b), std::max(*a, *b) + 1};
}

QString LogChart::stretch_text() const {
    const State& s = *state_;
    const std::optional<RowRange> rows = stretch_rows();
    if (!rows || !s.table) return {};
    make_range_indexes();
    const SeriesIndex* current = &s.current_index();
    if (current->values().averaged()) {
        if (!s.raw_current) s.raw_current = std::make_unique<SeriesIndex>(SeriesValues::current(s.table->current_A(), 0));
        current = s.raw_current.get();
    }
    StretchFigures figures =
        stretch_figures(*s.statistics, *current, s.temperature_index(), energy_index(), rows->first, rows->end);
    // On the time axis the duration is the one the axis shows between the markers' rows.
    if (const std::optional<double> seconds = axis_seconds(*rows)) figures.duration_s = *seconds;
    std::vector<ColumnStretch> columns;
    for (const ChartPanel& panel : s.panels) {
        if (panel.kind != PanelKind::column) continue;
        const ColumnPanel& column = s.columns[panel.column];
        if (!panel.sums) panel.sums = std::make_unique<ValueSumIndex>(*column.values);
        columns.push_back(column_stretch(column.name.toStdString(), std::get<SeriesIndex>(panel.index), *panel.sums,
                                         rows->first, rows->end));
    }
    return QString::fromStdString(stretch_line(figures, columns));
}

void LogChart::place_marker(bool b, double x) {
    state_->markers->place(b ? StretchMarkers::Marker::b : StretchMarkers::Marker::a, x);
}

void LogChart::clear_markers() { state_->markers->clear(); }

void LogChart::zoom_to_stretch() {
    if (const std::optional<RowRange> rows = stretch_rows()) show_rows(rows->first, rows->end - 1);
}

bool LogChart::time_axis_available() const noexcept { return state_->time_available; }

bool LogChart::time_axis_on() const noexcept { return state_->time_axis != nullptr; }

const RowPlacement& LogChart::placement() const noexcept { return state_->placement; }

void LogChart::set_time_axis(bool on) {
    State& s = *state_;
    if (on == time_axis_on() || (on && !s.time_available) || !s.table) {
        emit time_axis_changed(time_axis_on(), s.time_available);
        return;
    }
    // The rows in view stay in view; a view of the whole log shows the whole log again.
    std::size_t first = s.placement.rows(), end = 0;
    for (const RowRange& range : visible_rows()) first = std::min(first, range.first), end = std::max(end, range.end);
    const bool whole_log = first == 0 && end == s.placement.rows();
    if (on)
        s.time_axis = std::make_shared<TimeAxis>(compute_time_axis(*s.table, s.series.positions));
    else
        s.time_axis.reset();
    s.placement = RowPlacement(s.series.positions, s.time_axis);
    QCPRange time = full_time_range(s.placement);
    if (!whole_log && first < end) std::tie(time.lower, time.upper) = s.placement.range_of_rows(first, end - 1);
    draw_panels(false, time.lower, time.upper);
    emit canvas_->recomposed();
    canvas_->replot();
    emit time_axis_changed(on, s.time_available);
}

std::unique_ptr<ChartToolbar> LogChart::make_toolbar(SaveDialogs dialogs) {
    auto toolbar = std::make_unique<NavigationToolbar>(*canvas_);
    state_->toolbar = toolbar.get();
    toolbar->set_reader([this](double x) { return reading_at(x); });
    toolbar->set_chart_tools({.show_charge = [this](bool shown) { set_charge_shown(shown); },
                              .markers = state_->markers.get(),
                              .fit_value_ranges = [this] { fit_value_ranges(); }});
    toolbar->show_time_axis(time_axis_on(), time_axis_available());
    toolbar->set_time_axis_switch([chart = QPointer<LogChart>(this)](bool on) {
        if (chart) chart->set_time_axis(on);
    });
    // A switch starts the view history afresh, at the view it shows.
    connect(this, &LogChart::time_axis_changed, toolbar.get(), &NavigationToolbar::show_time_axis);
    connect(toolbar.get(), &NavigationToolbar::readout_changed, this, &LogChart::readout_changed);
    if (dialogs.choose_path) toolbar->set_save_dialogs(std::move(dialogs));
    return toolbar;
}

void LogChart::set_document_name(const QString& name) { canvas_->set_document_name(name); }

std::unique_ptr<LogChart> build_chart(const LogTable& table, ChartSeries series, const ChartColors& colors) {
    return build_chart(borrowed(table), std::move(series), colors);
}

std::unique_ptr<LogChart> build_chart(std::shared_ptr<const LogTable> table, ChartSeries series,
                                      const ChartColors& colors) {
    const std::size_t rows = table ? table->row_count() : 0;
    try {
        return std::make_unique<LogChart>(std::move(table), std::move(series), colors);
    } catch (const std::bad_alloc&) {
        throw LoadFailure(FailureKind::memory,
                          "не хватает памяти, чтобы нарисовать график из " + count_of(rows, rows_genitive_noun));
    }
}

}  // namespace logview::chart
