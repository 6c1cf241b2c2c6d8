/*
 * Draws several logs one above another in panels, one for each quantity, with a curve per log in
 * each panel and one time range for them all. The constructor moves the logs in, builds their time
 * axes and value indexes, lays out the panels and ends by showing everything. After that, each
 * layout pass of the plot runs the curve reduction again for the present ranges and pixel sizes,
 * so a changed range needs just a replot. All shared state sits in State, where panels, each
 * item's graphs and the cursor and marker lines keep the same panel order and are matched by
 * position. Mouse handlers move the cursor, place the two stretch markers and emit the signals
 * that report them.
 */
#include "chart/compare_chart.h"

#include "chart/chart_types.h"
#include "chart_look.h"
#include "curve_reduction.h"
#include "figure_composition.h"
#include "figure_files.h"
#include "widget_font.h"
#include "row_placement.h"
#include "segment_lines.h"
#include "time_ticker.h"

#include "log/index/range_index.h"
#include "log/index/time_axis.h"
#include "log/table/log_table.h"
#include "log/table/row_values.h"
#include "log/table/series_values.h"
#include "log/stats/compared_figures.h"
#include "log/text/summary_text.h"
#include "log/util/hms_text.h"
#include "log/util/shared_tasks.h"

#include <qcustomplot.h>

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace logview::chart {
namespace {

// One item's rows placed on its own time axis, and its curves' indexes.
struct Item {
    ComparedLog log;
    RowPlacement placement;
    SeriesIndex current;
    SeriesIndex temperature;
    // Filled only when the chart shows charge. A charge panel is added under the same flag, so
    // with_index may dereference this without a check.
    std::optional<ChargeIndex> charge;
    std::vector<std::optional<SeriesIndex>> columns;  // by the chart's column names; none where it lacks one
    std::vector<QCPGraph*> graphs;  // one per panel, top to bottom
};

// Tells with_index which of an item's indexes a panel draws. A new value needs a case there and an
// entry in the constructor's list of panels.
enum class Quantity { current, temperature, column, charge };

struct Panel {
    Quantity quantity;
    QCPAxisRect* rect;
    std::size_t column = 0;  // of Quantity::column: its place among the column names
};

// An item's index of what `panel` draws; null where the item has none.
template <class Visit>
void with_index(const Item& item, const Panel& panel, Visit&& visit) {
    // `visit` runs at most once, and with a SeriesIndex or a ChargeIndex, so callers pass a
    // generic lambda.
    switch (panel.quantity) {
    case Quantity::current:
        visit(item.current);
        return;
    case Quantity::temperature:
        visit(item.temperature);
        return;
    case Quantity::column:
        // An item without this column gets no call at all, so a caller must start from a result
        // that means "nothing": an empty span in show_all, an empty CurvePart in reduce_curves.
        if (item.columns[panel.column]) visit(*item.columns[panel.column]);
        return;
    case Quantity::charge:
        visit(*item.charge);
        return;
    }
}

// The lowest and highest value of a range, or nothing when either is absent, so that such a range
// leaves the panel's limits alone.
std::optional<std::pair<double, double>> extent(const SeriesRange& range) {
    if (!range.min || !range.max) return std::nullopt;
    return std::pair{range.min->value, range.max->value};
}

QString value_text(double value, int decimals, const QString& unit) {
    if (std::isnan(value)) return QStringLiteral("—");
    return QString::fromStdString(format_fixed(value, decimals)) + unit;
}

}  // namespace

// The plot, rects, lines and graphs held here belong to Qt's parent or to the plot; these pointers
// free nothing.
struct CompareChart::State {
    QCustomPlot* plot = nullptr;
    std::vector<Panel> panels;
    std::vector<Item> items;
    std::vector<QCPItemStraightLine*> cursor_lines;
    std::vector<QCPItemStraightLine*> marker_lines[2];  // A's and B's, one per panel
    // Seconds on the time axis. Once both are set the first is not after the second, as
    // place_marker swaps them.
    std::optional<double> marker[2];
    bool stretch_tool = false;
    // Which marker the next click sets: it flips after each placed click and goes back to A when
    // the tool is switched or the markers are cleared.
    bool next_is_b = false;
    QPointF pressed_at;
    // The last time of the longest item, 0 without items; show_all takes it as the right end of
    // the view.
    double longest_s = 0;
};

CompareChart::CompareChart(std::vector<ComparedLog> logs, bool charge_shown, QWidget* parent)
    : QWidget(parent), state_(std::make_unique<State>()) {
    setObjectName("compare_chart");
    State& s = *state_;
    std::shared_ptr<const TimeAxis> longest_axis;
    // The extra columns' panels, by name in the order the items first name them.
    std::vector<QString> column_names;
    // Runs before the loop below, which moves the logs away and needs the full list of names to
    // size each item's columns. Logs with columns P, Q and Q, R give P, Q, R, and the second log's
    // place 0 stays empty.
    for (const ComparedLog& log : logs)
        for (const ColumnPanel& column : log.columns)
            if (std::find(column_names.begin(), column_names.end(), column.name) == column_names.end())
                column_names.push_back(column.name);
    for (ComparedLog& log : logs) {
        Item item;
        // `log` is moved from after this, so everything further on reads item.log.
        item.log = std::move(log);
        const LogTable& table = *item.log.table;
        auto positions = time_positions_of(table);
        // The axis is computed from the positions and compared with the longest so far before both
        // are moved into the placement below. On a tie the earlier item's axis is kept.
        auto axis = std::make_shared<const TimeAxis>(compute_time_axis(table, positions));
        if (!longest_axis || axis->last_x() > longest_axis->last_x()) longest_axis = axis;
        item.placement = RowPlacement(std::move(positions), std::move(axis));
        item.current.extend(SeriesValues::current(table.current_A(), 1));
        item.temperature.extend(SeriesValues::column(table.temperature_C()));
        if (charge_shown) item.charge.emplace(table);
        item.columns.resize(column_names.size());
        for (const ColumnPanel& column : item.log.columns) {
            const auto at = std::find(column_names.begin(), column_names.end(), column.name) - column_names.begin();
            // Columns without values, or with another length than the table, are left out, since
            // one row number must serve both. The panel stays, without a curve for this item.
            if (column.values && column.values->size() == table.row_count())
                item.columns[static_cast<std::size_t>(at)].emplace(SeriesValues::column(*column.values));
        }
        s.items.push_back(std::move(item));
    }
    s.longest_s = longest_axis ? longest_axis->last_x() : 0.0;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QCustomPlot& plot = *(s.plot = new QCustomPlot(this));
    plot.setObjectName("compare_plot");
    plot.setBackground(look::figure_background);
    // The cursor follows the mouse with no button held, and Qt sends such moves only to widgets
    // with tracking on.
    plot.setMouseTracking(true);
    // As the main chart: thin solid lines as one polyline, no antialiasing while dragging.
    plot.setPlottingHint(QCP::phFastPolylines, true);
    plot.setNoAntialiasingOnDrag(true);
    layout->addWidget(&plot);

    struct PanelText {
        Quantity quantity;
        QString title, axis_label;
        std::size_t column = 0;
    };
    // This order becomes the order of s.panels, and so of each item's graphs and of the curve
    // numbers in reduce_curves. The first two entries are there even without logs, so
    // panels.front() and panels.back() exist.
    std::vector<PanelText> shown{{Quantity::current, look::current_title, look::current_axis_label},
                                 {Quantity::temperature, look::temperature_title, look::temperature_axis_label}};
    for (std::size_t c = 0; c < column_names.size(); ++c)
        shown.push_back({Quantity::column, column_names[c], column_names[c], c});
    if (charge_shown) shown.push_back({Quantity::charge, look::charge_title, look::charge_axis_label});

    // Removes the axis rect that a new QCustomPlot starts with. Each panel then takes two rows,
    // its title and its rect: panel 1 has rows 2 and 3.
    plot.plotLayout()->clear();
    auto* edges = new QCPMarginGroup(&plot);
    int row = 0;
    for (const PanelText& text : shown) {
        plot.plotLayout()->addElement(row++, 0,
                                      new QCPTextElement(&plot, text.title, font_of_size(*this, look::title_font_pt)));
        auto* rect = new QCPAxisRect(&plot);
        plot.plotLayout()->addElement(row++, 0, rect);
        // Gives the panels the same left and right edges, so that a time falls on the same pixel
        // in each and reduce_curves can find an item's columns once.
        rect->setMarginGroup(QCP::msLeft | QCP::msRight, edges);
        // The user moves and zooms time only; the value axes keep the range that show_all gives
        // them.
        rect->setRangeDrag(Qt::Horizontal);
        rect->setRangeZoom(Qt::Horizontal);
        QCPAxis& values = *rect->axis(QCPAxis::atLeft);
        values.setLabel(text.axis_label);
        values.setLabelFont(font_of_size(*this, look::axis_label_font_pt));
        QCPAxis& time = *rect->axis(QCPAxis::atBottom);
        time.setTicker(QSharedPointer<DurationTicker>::create(longest_axis));
        time.setTickLabelFont(font_of_size(*this, look::tick_label_font_pt));
        for (QCPAxis* axis : {&values, &time})
            axis->grid()->setPen(QPen(look::grid_color, 0.8, Qt::DashLine));
        s.panels.push_back({text.quantity, rect, text.column});
        // Hidden lines across the panel at a time: the cursor's, A's and B's.
        const auto across = [&](const QPen& pen) {
            auto* line = new QCPItemStraightLine(&plot);
            // Keeps the line inside its own panel; a straight line would otherwise run on over the
            // others.
            line->setClipAxisRect(rect);
            line->point1->setAxes(&time, &values);
            line->point2->setAxes(&time, &values);
            line->setPen(pen);
            line->setVisible(false);
            return line;
        };
        s.cursor_lines.push_back(across(QPen(look::cursor_color, look::cursor_width_px)));
        for (auto& lines : s.marker_lines)
            lines.push_back(across(QPen(look::stretch_marker_color, look::stretch_marker_width_px)));
    }
    QCPAxis& lowest_time = *s.panels.back().rect->axis(QCPAxis::atBottom);
    lowest_time.setLabel(look::elapsed_axis_label);
    lowest_time.setLabelFont(font_of_size(*this, look::axis_label_font_pt));
    // Tick labels stay on the lowest panel only, which stands for the shared time range. Writing i
    // + 1 on the left avoids subtracting from an unsigned size.
    for (std::size_t i = 0; i + 1 < s.panels.size(); ++i)
        s.panels[i].rect->axis(QCPAxis::atBottom)->setTickLabels(false);

    // Every panel keeps the time range of the one the user moved.
    for (const Panel& panel : s.panels)
        connect(panel.rect->axis(QCPAxis::atBottom), qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
                [this](const QCPRange& range) {
                    // Each setRange here emits rangeChanged again and comes back to this handler.
                    // The comparison ends that: once the panels agree, nothing more is set.
                    for (const Panel& other : state_->panels)
                        if (other.rect->axis(QCPAxis::atBottom)->range() != range)
                            other.rect->axis(QCPAxis::atBottom)->setRange(range);
                });

    auto* legend = new QCPLegend;
    // The legend must be in the layout before setLayer below, which looks the layer up by name in
    // the parent plot, and the legend gets its plot only on being added.
    s.panels.front().rect->insetLayout()->addElement(legend, Qt::AlignTop | Qt::AlignRight);
    legend->setLayer(QStringLiteral("legend"));
    legend->setFont(font_of_size(*this, look::tick_label_font_pt));
    legend->setBrush(QColor(255, 255, 255, 220));
    for (Item& item : s.items)
        for (const Panel& panel : s.panels) {
            // Drawn as the main chart draws its curves: the points are a
            // reduction for the screen already, and a pen of a pixel at least
            // with square ends covers the pixels between a column's lowest and
            // highest point, as the reduction takes it to.
            auto* graph = new SegmentGraph(panel.rect->axis(QCPAxis::atBottom), panel.rect->axis(QCPAxis::atLeft));
            graph->setAdaptiveSampling(false);
            // Points become pixels at 1/72 inch each: at 96 dpi, 1.5 pt is 2 px, while 0.5 pt
            // would be 0.67 px and is raised to 1.
            QPen pen(item.log.color, std::max(look::curve_width_pt * logicalDpiY() / 72.0, 1.0));
            pen.setCapStyle(Qt::SquareCap);
            graph->setPen(pen);
            graph->setName(item.log.name);
            graph->removeFromLegend();
            // One entry per log: its curves share name and colour in every panel, so only the top
            // panel's graph is listed.
            if (panel.rect == s.panels.front().rect) graph->addToLegend(legend);
            // Pushed in panel order, which lets reduce_curves find a graph by its panel's number.
            item.graphs.push_back(graph);
        }
    plot.setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);

    // The signal comes inside a replot, after the layout is settled and before drawing. The axis
    // rects then have their final pixels, and the new points appear in that same replot.
    connect(&plot, &QCustomPlot::afterLayout, this, [this] { reduce_curves(); });
    // A click (a press and release without a drag between) sets a marker while the tool is on.
    connect(&plot, &QCustomPlot::mousePress, this, [this](QMouseEvent* event) { state_->pressed_at = event->position(); });
    connect(&plot, &QCustomPlot::mouseRelease, this, [this](QMouseEvent* event) {
        State& st = *state_;
        if (!st.stretch_tool || event->button() != Qt::LeftButton) return;
        const QPointF moved = event->position() - st.pressed_at;
        // The straight distance in pixels between press and release: 3 across and 4 down count as
        // 5.
        if (std::hypot(moved.x(), moved.y()) > look::stretch_drag_px) return;
        // Only a release inside a panel's axis rect places a marker. One on a title or an axis
        // label sets nothing and leaves next_is_b as it was.
        for (const Panel& panel : st.panels)
            if (panel.rect->rect().contains(event->position().toPoint())) {
                place_marker(st.next_is_b, panel.rect->axis(QCPAxis::atBottom)->pixelToCoord(event->position().x()));
                st.next_is_b = !st.next_is_b;
                return;
            }
    });
    connect(&plot, &QCustomPlot::mouseMove, this, [this](QMouseEvent* event) {
        const QPointF at = event->position();
        for (const Panel& panel : state_->panels)
            if (panel.rect->rect().contains(at.toPoint())) {
                const double seconds = panel.rect->axis(QCPAxis::atBottom)->pixelToCoord(at.x());
                for (QCPItemStraightLine* line : state_->cursor_lines) {
                    // Two points at one time with different values make the line vertical; it
                    // crosses the whole panel whatever the value range is.
                    line->point1->setCoords(seconds, 0);
                    line->point2->setCoords(seconds, 1);
                    line->setVisible(true);
                }
                // Queued, so that a burst of mouse moves is drawn once instead of once per event.
                state_->plot->replot(QCustomPlot::rpQueuedReplot);
                emit readout_changed(reading_at(seconds));
                return;
            }
        // The pointer is over no panel: the cursor goes and an empty text clears the reading.
        for (QCPItemStraightLine* line : state_->cursor_lines) line->setVisible(false);
        state_->plot->replot(QCustomPlot::rpQueuedReplot);
        emit readout_changed({});
    });
    // Comes last, as it needs the items, the panels and longest_s. Its replot also brings the
    // first reduction.
    show_all();
}

// Defined here because state_ can only be destroyed where State is a complete type.
CompareChart::~CompareChart() = default;

// Works in passes: rows to pixel columns, columns to points in parts, parts joined to curves, and
// last the points handed to the graphs. In the shared passes each task writes only its own slot of
// a vector sized beforehand, so they need no lock. Curves are numbered item by item: with 3
// panels, curve 4 is item 1, panel 1.
void CompareChart::reduce_curves() {
    State& s = *state_;
    const std::size_t panels = s.panels.size(), items = s.items.size();
    // The panels' time axes share their range and, as their edges are one
    // margin group's, their pixel columns: an item's rows then fall into the
    // same columns in each, found once.
    const auto time_of = [&](std::size_t panel) -> const QCPAxis& { return *s.panels[panel].rect->axis(QCPAxis::atBottom); };
    const auto same_columns = [&](std::size_t panel) {
        const QCPAxis &first = time_of(0), &other = time_of(panel);
        return other.range() == first.range() && other.axisRect()->left() == first.axisRect()->left() &&
               other.axisRect()->right() == first.axisRect()->right();
    };
    // How many sets of columns each item needs: one when all panels match the top one in range and
    // edges, otherwise one per panel.
    std::size_t frames = 1;
    for (std::size_t panel = 1; panel < panels; ++panel)
        if (!same_columns(panel)) frames = panels;
    // The place in `columns` of a curve's set. With 3 panels, curve 4 uses set 1 (its item's) when
    // frames is 1, and set 4 when frames is 3.
    const auto frame_of = [&](std::size_t curve) { return curve / panels * frames + (frames > 1 ? curve % panels : 0); };
    // A curve in parts, so that eight items' dozen curves keep every core busy to the end.
    const std::size_t parts = 4;
    std::vector<std::vector<ColumnRows>> columns(items * frames);
    share_tasks(true, columns.size(), [&](std::size_t f) {
        columns[f] = split_columns(column_rows(s.items[f / frames].placement, time_of(f % frames)), parts);
    });
    // The reductions read only the indexes and the axes, which stay as they are meanwhile.
    std::vector<std::vector<CurvePart>> curves(items * panels, std::vector<CurvePart>(parts));
    share_tasks(true, curves.size() * parts, [&](std::size_t task) {
        // Tasks run part by part within a curve: task 13 is part 1 of curve 3.
        const std::size_t k = task / parts, part = task % parts;
        const Item& item = s.items[k / panels];
        const std::vector<ColumnRows>& frame = columns[frame_of(k)];
        // split_columns makes no more parts than there are columns, so 3 columns give 3 parts and
        // the fourth task leaves its CurvePart empty.
        if (part >= frame.size()) return;
        const QCPGraph& graph = *item.graphs[k % panels];
        with_index(item, s.panels[k % panels], [&](const auto& index) {
            curves[k][part] =
                reduce_columns(item.placement, frame[part], index, *graph.keyAxis(), *graph.valueAxis(), look::value_limit);
        });
    });
    std::vector<QVector<QCPGraphData>> drawn(curves.size());
    share_tasks(true, curves.size(), [&](std::size_t k) {
        std::size_t size = 0;
        for (const CurvePart& part : curves[k]) size += part.points.size();
        drawn[k].reserve(static_cast<qsizetype>(size));
        join_parts(curves[k], [&](const CurvePoint& point) { drawn[k].emplaceBack(point.x, point.value); });
    });
    // The graphs are changed only here, after the shared passes have finished reading their axes.
    for (std::size_t k = 0; k < curves.size(); ++k) {
        QCPGraph& graph = *s.items[k / panels].graphs[k % panels];
        // More points than pixel columns are strokes up and down each column,
        // which antialiasing leaves looking the same but paints at half the speed.
        const int pixel_columns = std::max(graph.keyAxis()->axisRect()->width(), 0);
        // In a panel 800 pixels wide, 800 points are still antialiased and 801 are not.
        graph.setAntialiased(drawn[k].size() <= pixel_columns);
        // The flag makes the container skip sorting. It looks points up by binary search on their
        // keys, so points out of order would be drawn wrongly.
        graph.data()->set(drawn[k], true);  // in key order already
    }
}

std::size_t CompareChart::item_count() const noexcept { return state_->items.size(); }

void CompareChart::show_all() {
    State& s = *state_;
    for (const Panel& panel : s.panels) {
        // Starts inside out, so the first span replaces both ends. If no item has values here,
        // padded gets low above high.
        double low = std::numeric_limits<double>::infinity(), high = -low;
        for (const Item& item : s.items) {
            const std::size_t rows = item.placement.rows();
            std::optional<std::pair<double, double>> span;
            // Takes all the item's rows, not just those in view, so zooming in time does not alter
            // the value range.
            with_index(item, panel, [&](const auto& index) { span = extent(index.range(0, rows)); });
            if (span) {
                low = std::min(low, span->first);
                high = std::max(high, span->second);
            }
        }
        panel.rect->axis(QCPAxis::atLeft)->setRange(padded(low, high));
    }
    // At least one second wide, so that no logs, or one with a single row, still give a range that
    // can be drawn. This also does the replot for the value ranges set above.
    set_time_range(0, std::max(s.longest_s, 1.0));
}

void CompareChart::set_stretch_tool(bool on) {
    state_->stretch_tool = on;
    // Each switch of the tool starts again with A; markers already placed stay.
    state_->next_is_b = false;
    // A drag pans while the tool is off; with it on a press is a click on the time axis.
    state_->plot->setInteraction(QCP::iRangeDrag, !on);
}

void CompareChart::place_marker(bool b, double seconds) {
    State& s = *state_;
    s.marker[b ? 1 : 0] = seconds;
    // Keeps A no later than B whichever was clicked first. Clicks at 50 and 20 give A = 20, B =
    // 50; a third at 70 overwrites A and is then swapped, giving A = 50, B = 70.
    if (s.marker[0] && s.marker[1] && *s.marker[1] < *s.marker[0]) std::swap(s.marker[0], s.marker[1]);
    for (int m = 0; m < 2; ++m)
        for (QCPItemStraightLine* line : s.marker_lines[m]) {
            // A marker not set yet keeps its lines hidden, as after the first click.
            line->setVisible(s.marker[m].has_value());
            if (s.marker[m]) {
                line->point1->setCoords(*s.marker[m], 0);
                line->point2->setCoords(*s.marker[m], 1);
            }
        }
    s.plot->replot();
    emit stretch_changed();
}

void CompareChart::clear_markers() {
    State& s = *state_;
    s.marker[0].reset();
    s.marker[1].reset();
    s.next_is_b = false;
    for (auto& lines : s.marker_lines)
        for (QCPItemStraightLine* line : lines) line->setVisible(false);
    s.plot->replot();
    emit stretch_changed();
}

// Gives the stretch only when both ends are set, the first not after the second.
std::optional<std::pair<double, double>> CompareChart::markers() const {
    if (!state_->marker[0] || !state_->marker[1]) return std::nullopt;
    return std::pair{*state_->marker[0], *state_->marker[1]};
}

QString CompareChart::stretch_text() const {
    const auto ab = markers();
    if (!ab) return {};
    QStringList lines;
    for (const Item& item : state_->items) {
        // Each item finds its own rows on its own time axis, so one stretch may cover different
        // row numbers and counts in each log.
        const RowRange rows = rows_between(*item.placement.time(), ab->first, ab->second);
        const ComparedFigures f = compared_figures(*item.log.table, rows.first, rows.end);
        const auto ah = [](double value) { return QString::fromStdString(format_fixed(value, 3)) + QStringLiteral(" \u0410·ч"); };
        const auto a = [](double value) { return QString::fromStdString(format_fixed(value, 2)) + QStringLiteral(" \u0410"); };
        // A log with no rows in the stretch gets a line that says so instead of figures. The
        // many-argument arg() fills all places in one pass, so a "%2" inside a log's name is not
        // replaced.
        lines << (rows.first >= rows.end
                      ? QStringLiteral("%1: A–B: нет строк").arg(item.log.name)
                      : QStringLiteral("%1: A–B: %2 · получено %3 · отдано %4 · чисто %5 · макс %6 · мин %7")
                            .arg(item.log.name, QString::fromStdString(format_hms(f.duration_s)), ah(f.charge_in_ah),
                                 ah(f.charge_out_ah), ah(f.net_ah), a(f.peak_charge_a), a(f.peak_discharge_a)));
    }
    return lines.join(QLatin1Char('\n'));
}

std::pair<double, double> CompareChart::time_range() const {
    // The top panel speaks for all, since the rangeChanged handlers keep their ranges equal.
    const QCPRange range = state_->panels.front().rect->axis(QCPAxis::atBottom)->range();
    return {range.lower, range.upper};
}

void CompareChart::set_time_range(double lower, double upper) {
    // Setting the top panel is enough: its rangeChanged signal passes the range on before the
    // replot below.
    state_->panels.front().rect->axis(QCPAxis::atBottom)->setRange(lower, upper);
    state_->plot->replot();
}

QString CompareChart::reading_at(double seconds) const {
    QStringList lines;
    for (const Item& item : state_->items) {
        // An item with no row near this time keeps its line, as the NaN values below come out of
        // value_text as dashes.
        const std::optional<std::size_t> row = item.placement.row_near(seconds);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double current = row ? current_or_zero(item.log.table->current_A()[*row]) : nan;
        const double temperature = row ? item.log.table->temperature_C()[*row] : nan;
        lines << QStringLiteral("%1: %2, %3")
                     .arg(item.log.name, value_text(current, 2, QStringLiteral(" \u0410")),
                          value_text(temperature, 1, QStringLiteral(" °C")));
    }
    return lines.join(QLatin1Char('\n'));
}

bool CompareChart::save_figure(const QString& path, const QString& title) const {
    return save_plot_figure(*state_->plot, path, title);
}

}  // namespace logview::chart
