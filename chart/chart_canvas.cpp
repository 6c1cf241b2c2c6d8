#include "chart_canvas.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <utility>

#include "chart_look.h"

namespace logview::chart {

namespace {

// Either panel's time range follows the other's (setRange does nothing for an equal range, so this ends).
void share_time_range(QCPAxisRect* upper, QCPAxisRect* lower) {
    lower->axis(QCPAxis::atBottom)->setRange(upper->axis(QCPAxis::atBottom)->range());
    QCPAxis* upper_time = upper->axis(QCPAxis::atBottom);
    QCPAxis* lower_time = lower->axis(QCPAxis::atBottom);
    QObject::connect(upper_time, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), lower_time,
                     qOverload<const QCPRange&>(&QCPAxis::setRange));
    QObject::connect(lower_time, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), upper_time,
                     qOverload<const QCPRange&>(&QCPAxis::setRange));
}

constexpr double title_row_stretch = 1e-3;  // title rows take their text height, no more

// A panel title that measures its text once per text and font. The plotting
// library measures it on every layout, that is on every repaint, and an
// emoji in a title means decoding its colour glyph each time.
class PanelTitle : public QCPTextElement {
public:
    using QCPTextElement::QCPTextElement;

    QSize minimumOuterSizeHint() const override {
        QSize size = text_size();
        size.rwidth() += mMargins.left() + mMargins.right();
        size.rheight() += mMargins.top() + mMargins.bottom();
        return size;
    }
    QSize maximumOuterSizeHint() const override {
        return {QWIDGETSIZE_MAX, text_size().height() + mMargins.top() + mMargins.bottom()};
    }

private:
    QSize text_size() const {
        if (!measured_ || measured_text_ != mText || measured_font_ != mFont) {
            measured_ = true;
            measured_text_ = mText;
            measured_font_ = mFont;
            measured_size_ = QFontMetrics(mFont).boundingRect(0, 0, 0, 0, Qt::TextDontClip, mText).size();
        }
        return measured_size_;
    }

    mutable bool measured_ = false;
    mutable QString measured_text_;
    mutable QFont measured_font_;
    mutable QSize measured_size_;
};

QCPTextElement* make_title(QCustomPlot* plot) {
    auto* title = new PanelTitle(plot);
    title->setTextFlags(Qt::AlignLeft | Qt::AlignBottom);
    title->setMargins(QMargins(0, 4, 0, 2));
    return title;
}

QCPAxisRect* make_panel(QCustomPlot* plot) {
    auto* panel = new QCPAxisRect(plot);
    // Zooming by the wheel acts on the time axis only; a zoom rectangle sets both axes.
    panel->setRangeZoom(Qt::Horizontal);
    panel->setRangeDrag(Qt::Horizontal | Qt::Vertical);
    panel->setRangeZoomAxes(panel->axis(QCPAxis::atBottom), panel->axis(QCPAxis::atLeft));
    panel->setRangeDragAxes(panel->axis(QCPAxis::atBottom), panel->axis(QCPAxis::atLeft));
    return panel;
}

// Posted at the normal priority, it comes before the window's request to
// paint, which is posted at a low one: the figure is drawn once, then painted.
QEvent::Type drawing_owed_event() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

}  // namespace

ChartCanvas::ChartCanvas(QWidget* parent)
    : QCustomPlot(parent), time_ticker_(new TimeTicker(std::make_shared<TimeLabels>(), this)) {
    // The base class queues a replot of the empty plot as it is made. It would
    // run after the replot that showing the figure does (a widget gets a
    // resize event when first shown), and draw every curve a second time.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    // Any replot draws the figure at the canvas's size: a resize's drawing is done.
    connect(this, &QCustomPlot::beforeReplot, this, [this] { drawing_owed_ = false; });
    setObjectName("chart_canvas");  // for whoever drives the chart by its events without chart/'s headers
    setBackground(look::figure_background);
    // Ten million points stay fast: thin solid lines as one polyline, no antialiasing while dragging.
    setPlottingHint(QCP::phFastPolylines, true);
    setNoAntialiasingOnDrag(true);

    plotLayout()->clear();
    plotLayout()->setRowSpacing(0);
    // Panels and titles share their left and right edges, so titles start where the panels do.
    edges_ = new QCPMarginGroup(this);
    insert_panel(0, PanelKind::current);
    insert_panel(1, PanelKind::temperature);

    setInteractions(QCP::iRangeZoom);
    // Axis numbers are written with a point whatever the user's locale, like the tags and the summary.
    setLocale(QLocale::c());
}

void ChartCanvas::lay_out() {
    // A widget not shown yet has had no resize event, which is where the viewport follows the size.
    setViewport(rect());
    updateLayout();
}

void ChartCanvas::lay_out_at(QSize size) {
    setViewport(QRect(QPoint(), size));
    updateLayout();
}

void ChartCanvas::updateLayout() {
    balance_panel_heights();
    QCustomPlot::updateLayout();
}

void ChartCanvas::resizeEvent(QResizeEvent*) {
    lay_out();  // whoever maps pixels before the paint finds the new layout
    if (!std::exchange(drawing_owed_, true)) QCoreApplication::postEvent(this, new QEvent(drawing_owed_event()));
}

void ChartCanvas::customEvent(QEvent* event) {
    if (event->type() != drawing_owed_event())
        QCustomPlot::customEvent(event);
    else if (drawing_owed_)
        replot(rpQueuedRefresh);
}

void ChartCanvas::paintEvent(QPaintEvent* event) {
    // Painted before the event came (grabbed, rendered): drawn now, and painted once more.
    if (drawing_owed_) replot(rpQueuedRefresh);
    QCustomPlot::paintEvent(event);
}

void ChartCanvas::insert_panel(std::size_t at, PanelKind kind) {
    const PanelFrame frame{kind, make_title(this), make_panel(this)};
    QCPLayoutGrid& grid = *plotLayout();
    const auto row = static_cast<int>(2 * at);
    if (row < grid.rowCount()) {
        grid.insertRow(row);
        grid.insertRow(row);
    }
    grid.addElement(row, 0, frame.title);
    grid.addElement(row + 1, 0, frame.rect);
    frame.title->setMarginGroup(QCP::msLeft | QCP::msRight, edges_);
    frame.rect->setMarginGroup(QCP::msLeft | QCP::msRight, edges_);
    if (!frames_.empty()) share_time_range(frames_.front().rect, frame.rect);
    frames_.insert(frames_.begin() + static_cast<std::ptrdiff_t>(at), frame);
}

void ChartCanvas::remove_panel(std::size_t at) {
    const PanelFrame frame = frames_[at];
    frames_.erase(frames_.begin() + static_cast<std::ptrdiff_t>(at));
    plotLayout()->remove(frame.rect);
    plotLayout()->remove(frame.title);
    plotLayout()->simplify();
}

const PanelFrame* ChartCanvas::frame(PanelKind kind) const noexcept {
    const auto it = std::find_if(frames_.begin(), frames_.end(), [kind](const PanelFrame& f) { return f.kind == kind; });
    return it == frames_.end() ? nullptr : &*it;
}

QCPAxisRect* ChartCanvas::charge_panel() const noexcept {
    const PanelFrame* charge = frame(PanelKind::charge);
    return charge ? charge->rect : nullptr;
}

QCPTextElement* ChartCanvas::charge_title() const noexcept {
    const PanelFrame* charge = frame(PanelKind::charge);
    return charge ? charge->title : nullptr;
}

void ChartCanvas::set_charge_panel(bool shown) {
    if (shown == (charge_panel() != nullptr)) return;
    if (shown)
        insert_panel(frames_.size(), PanelKind::charge);
    else
        remove_panel(static_cast<std::size_t>(frame(PanelKind::charge) - frames_.data()));
}

void ChartCanvas::set_column_panels(std::size_t count) {
    const auto columns = [this] {
        return static_cast<std::size_t>(
            std::count_if(frames_.begin(), frames_.end(), [](const PanelFrame& f) { return f.kind == PanelKind::column; }));
    };
    // The column panels stand from place 2 on, under the current's and the temperature's.
    while (columns() < count) insert_panel(2 + columns(), PanelKind::column);
    while (columns() > count) remove_panel(2 + columns() - 1);
}

std::vector<QCPAxisRect*> ChartCanvas::panels() const {
    std::vector<QCPAxisRect*> out;
    for (const PanelFrame& frame : frames_) out.push_back(frame.rect);
    return out;
}

QCPItemStraightLine* ChartCanvas::add_vertical_line(QCPAxisRect& panel, QCPLayer* layer) {
    auto* line = new QCPItemStraightLine(this);
    line->setLayer(layer);
    for (QCPItemPosition* point : {line->point1, line->point2}) {
        point->setAxes(panel.axis(QCPAxis::atBottom), panel.axis(QCPAxis::atLeft));
        point->setAxisRect(&panel);
        point->setTypeX(QCPItemPosition::ptPlotCoords);
        point->setTypeY(QCPItemPosition::ptAxisRectRatio);
    }
    line->point1->setCoords(0, 0);
    line->point2->setCoords(0, 1);
    line->setClipAxisRect(&panel);
    line->setSelectable(false);
    return line;
}

ChartView ChartCanvas::view() const {
    QCPAxisRect* charge = charge_panel();
    return {current_panel()->axis(QCPAxis::atBottom)->range(), current_panel()->axis(QCPAxis::atLeft)->range(),
            temperature_panel()->axis(QCPAxis::atLeft)->range(),
            charge ? std::optional(charge->axis(QCPAxis::atLeft)->range()) : std::nullopt};
}

void ChartCanvas::set_view(const ChartView& view) {
    current_panel()->axis(QCPAxis::atBottom)->setRange(view.time);
    current_panel()->axis(QCPAxis::atLeft)->setRange(view.current);
    temperature_panel()->axis(QCPAxis::atLeft)->setRange(view.temperature);
    // A view from before the charge panel came leaves its value range as it is.
    if (QCPAxisRect* charge = charge_panel(); charge && view.charge) charge->axis(QCPAxis::atLeft)->setRange(*view.charge);
}

QString ChartCanvas::saved_caption() const {
    if (document_name_.isEmpty()) return {};
    return smoothing_window_ > 1 ? QStringLiteral("%1 · MA%2").arg(document_name_).arg(smoothing_window_) : document_name_;
}

QSize ChartCanvas::sizeHint() const {
    return {static_cast<int>(look::figure_width_in * logicalDpiX()),
            static_cast<int>(look::figure_height_in * logicalDpiY())};
}

void ChartCanvas::balance_panel_heights() {
    // Only the lowest panel carries time labels below it, so equal rows would
    // give it the shorter plot. Measure the margins as the replot will, then
    // share the rows so that every plot gets the same height.
    plotLayout()->update(QCPLayoutElement::upPreparation);
    plotLayout()->update(QCPLayoutElement::upMargins);
    // minimumOuterSizeHint() is public on the layout element, protected on the text element.
    const auto height_of = [](const QCPLayoutElement* title) { return title->minimumOuterSizeHint().height(); };
    int titles = 0;
    double margins = 0;
    for (const PanelFrame& frame : frames_) {
        titles += height_of(frame.title);
        margins += frame.rect->margins().top() + frame.rect->margins().bottom();
    }
    const QMargins outer = plotLayout()->margins();
    const auto count = static_cast<double>(frames_.size());
    const double rows =
        std::max(2.0, static_cast<double>(viewport().height() - outer.top() - outer.bottom() - titles));
    const double plot = (rows - margins) / count;
    QList<double> stretch;
    for (const PanelFrame& frame : frames_) {
        stretch.push_back(title_row_stretch);
        stretch.push_back(std::max(1.0, plot + frame.rect->margins().top() + frame.rect->margins().bottom()));
    }
    plotLayout()->setRowStretchFactors(stretch);
}

}  // namespace logview::chart
