#include "chart_canvas.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>

#include "chart_look.h"

namespace logview::chart {

namespace {

// Either panel's time range follows the other's (setRange does nothing for an equal range, so this ends).
void share_time_range(QCPAxisRect* upper, QCPAxisRect* lower) {
    QCPAxis* upper_time = upper->axis(QCPAxis::atBottom);
    QCPAxis* lower_time = lower->axis(QCPAxis::atBottom);
    QObject::connect(upper_time, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), lower_time,
                     qOverload<const QCPRange&>(&QCPAxis::setRange));
    QObject::connect(lower_time, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), upper_time,
                     qOverload<const QCPRange&>(&QCPAxis::setRange));
}

constexpr int current_title_row = 0;
constexpr int current_panel_row = 1;
constexpr int temperature_title_row = 2;
constexpr int temperature_panel_row = 3;
constexpr int charge_title_row = 4;
constexpr int charge_panel_row = 5;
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

}  // namespace

ChartCanvas::ChartCanvas(QWidget* parent)
    : QCustomPlot(parent), time_ticker_(new TimeTicker(std::make_shared<TimeLabels>(), this)) {
    // The base class queues a replot of the empty plot as it is made. It would
    // run after the replot that showing the figure does (a widget gets a
    // resize event when first shown), and draw every curve a second time.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    setObjectName("chart_canvas");  // for whoever drives the chart by its events without chart/'s headers
    setBackground(look::figure_background);
    // Ten million points stay fast: thin solid lines as one polyline, no antialiasing while dragging.
    setPlottingHint(QCP::phFastPolylines, true);
    setNoAntialiasingOnDrag(true);

    plotLayout()->clear();
    current_title_ = make_title(this);
    current_panel_ = make_panel(this);
    temperature_title_ = make_title(this);
    temperature_panel_ = make_panel(this);
    plotLayout()->addElement(current_title_row, 0, current_title_);
    plotLayout()->addElement(current_panel_row, 0, current_panel_);
    plotLayout()->addElement(temperature_title_row, 0, temperature_title_);
    plotLayout()->addElement(temperature_panel_row, 0, temperature_panel_);
    plotLayout()->setRowSpacing(0);

    // Panels and titles share their left and right edges, so titles start where the panels do.
    edges_ = new QCPMarginGroup(this);
    for (QCPLayoutElement* element :
         std::initializer_list<QCPLayoutElement*>{current_title_, current_panel_, temperature_title_, temperature_panel_})
        element->setMarginGroup(QCP::msLeft | QCP::msRight, edges_);

    share_time_range(current_panel_, temperature_panel_);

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

void ChartCanvas::set_charge_panel(bool shown) {
    if (shown == (charge_panel_ != nullptr)) return;
    if (shown) {
        charge_title_ = make_title(this);
        charge_panel_ = make_panel(this);
        plotLayout()->addElement(charge_title_row, 0, charge_title_);
        plotLayout()->addElement(charge_panel_row, 0, charge_panel_);
        charge_title_->setMarginGroup(QCP::msLeft | QCP::msRight, edges_);
        charge_panel_->setMarginGroup(QCP::msLeft | QCP::msRight, edges_);
        charge_panel_->axis(QCPAxis::atBottom)->setRange(current_panel_->axis(QCPAxis::atBottom)->range());
        share_time_range(temperature_panel_, charge_panel_);
        return;
    }
    plotLayout()->remove(charge_panel_);
    plotLayout()->remove(charge_title_);
    plotLayout()->simplify();
    charge_panel_ = nullptr;
    charge_title_ = nullptr;
}

std::vector<QCPAxisRect*> ChartCanvas::panels() const {
    std::vector<QCPAxisRect*> out{current_panel_, temperature_panel_};
    if (charge_panel_) out.push_back(charge_panel_);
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
    return {current_panel_->axis(QCPAxis::atBottom)->range(), current_panel_->axis(QCPAxis::atLeft)->range(),
            temperature_panel_->axis(QCPAxis::atLeft)->range(),
            charge_panel_ ? std::optional(charge_panel_->axis(QCPAxis::atLeft)->range()) : std::nullopt};
}

void ChartCanvas::set_view(const ChartView& view) {
    current_panel_->axis(QCPAxis::atBottom)->setRange(view.time);
    current_panel_->axis(QCPAxis::atLeft)->setRange(view.current);
    temperature_panel_->axis(QCPAxis::atLeft)->setRange(view.temperature);
    // A view from before the charge panel came leaves its value range as it is.
    if (charge_panel_ && view.charge) charge_panel_->axis(QCPAxis::atLeft)->setRange(*view.charge);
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
    int titles = height_of(current_title_) + height_of(temperature_title_);
    if (charge_title_) titles += height_of(charge_title_);
    const std::vector<QCPAxisRect*> shown = panels();
    double margins = 0;
    for (const QCPAxisRect* panel : shown) margins += panel->margins().top() + panel->margins().bottom();
    const QMargins outer = plotLayout()->margins();
    const auto count = static_cast<double>(shown.size());
    const double rows =
        std::max(2.0, static_cast<double>(viewport().height() - outer.top() - outer.bottom() - titles));
    const double plot = (rows - margins) / count;
    QList<double> stretch;
    for (const QCPAxisRect* panel : shown) {
        stretch.push_back(title_row_stretch);
        stretch.push_back(std::max(1.0, plot + panel->margins().top() + panel->margins().bottom()));
    }
    plotLayout()->setRowStretchFactors(stretch);
}

}  // namespace logview::chart
