#include "navigation_toolbar.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLayout>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSizePolicy>
#include <QStyle>
#include <QSvgGenerator>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "chart/tool_icons.h"
#include "chart_look.h"
#include "pdf_export.h"

namespace logview::chart {

namespace {

const QString save_dialog_title = QStringLiteral("Сохранить график");
const QString save_dialog_filters =
    QStringLiteral("Изображение PNG (*.png);;Документ PDF (*.pdf);;Векторный рисунок SVG (*.svg)");
const QString default_file_name = QStringLiteral("график.png");

// Returns an empty string when the user cancels, which save() takes as "do nothing".
QString choose_path_with_dialog(QWidget* parent) {
    return QFileDialog::getSaveFileName(parent, save_dialog_title, default_file_name, save_dialog_filters);
}

void report_failure_in_box(QWidget* parent, const QString& message) {
    QMessageBox::warning(parent, save_dialog_title, message);
}

// What a saved file's title says: the log it shows.
QString document_title(const ChartCanvas& canvas) {
    return canvas.document_name().isEmpty() ? save_dialog_title : canvas.document_name();
}

// While it lives, the figure keeps a line of room above its panels, where a
// saved picture writes its caption (ChartCanvas::saved_caption); the chart on
// screen gets its own layout back after.
class SavedCaption {
public:
    explicit SavedCaption(ChartCanvas& canvas)
        : canvas_(canvas), text_(canvas.saved_caption()), kept_minimum_(canvas.plotLayout()->minimumMargins()),
          kept_(canvas.plotLayout()->margins()) {
        if (text_.isEmpty()) return;
        font_ = canvas.font();
        font_.setPointSizeF(look::saved_caption_font_pt);
        font_.setBold(true);
        height_ = static_cast<int>(std::ceil(QFontMetricsF(font_, &canvas).height() * 1.6));
        QMargins room = kept_minimum_;
        room.setTop(room.top() + height_);
        canvas.plotLayout()->setMinimumMargins(room);
    }
    ~SavedCaption() {
        canvas_.plotLayout()->setMinimumMargins(kept_minimum_);
        canvas_.plotLayout()->setMargins(kept_);
    }
    SavedCaption(const SavedCaption&) = delete;
    SavedCaption& operator=(const SavedCaption&) = delete;

    // Writes the caption into its room, from the panels' left edge, once the figure is drawn.
    void draw(QPainter& painter) const {
        if (text_.isEmpty()) return;
        painter.save();
        painter.setFont(font_);
        painter.setPen(look::saved_caption_color);
        const double left = canvas_.current_panel()->outerRect().left() + canvas_.current_panel()->margins().left();
        painter.drawText(QRectF(left, 0, canvas_.viewport().width() - left, height_), Qt::AlignLeft | Qt::AlignVCenter,
                         text_);
        painter.restore();
    }

private:
    ChartCanvas& canvas_;
    QString text_;
    QMargins kept_minimum_, kept_;
    QFont font_;
    int height_ = 0;
};

// The figure as drawn on screen, in vector form.
bool save_svg(ChartCanvas& canvas, const QString& path) {
    const SavedCaption caption(canvas);
    QSvgGenerator generator;
    generator.setFileName(path);
    generator.setSize(canvas.size());
    generator.setViewBox(canvas.rect());
    generator.setResolution(canvas.logicalDpiX());
    generator.setTitle(document_title(canvas));
    QCPPainter painter;
    if (!painter.begin(&generator)) return false;  // the file could not be opened
    canvas.toPainter(&painter, canvas.width(), canvas.height());
    caption.draw(painter);
    const bool written = painter.end();
    canvas.replot();  // the screen's layout, without the caption's room
    return written;
}

// At twice the screen's pixels: sharp on paper and on high-density screens;
// the file's Title text names the log.
bool save_png(ChartCanvas& canvas, const QString& path) {
    QImage picture;
    {
        const SavedCaption caption(canvas);
        QPixmap pixmap = canvas.toPixmap(0, 0, look::png_scale);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(look::png_scale, look::png_scale);
        caption.draw(painter);
        painter.end();
        picture = pixmap.toImage();
    }
    canvas.replot();
    picture.setText(QStringLiteral("Title"), document_title(canvas));
    return picture.save(path, "PNG");
}

// The figure at its nominal size on a page of that size. Laid out (and its
// curves reduced) for the page here; the drawing itself runs where write_pdf says.
bool save_pdf(ChartCanvas& canvas, const QString& path) {
    const QRect on_screen = canvas.viewport();
    const QSize figure = canvas.nominal_size();
    bool written = false;
    {
        const SavedCaption caption(canvas);
        canvas.lay_out_at(figure);
        written = write_pdf(path, document_title(canvas), {look::figure_width_in, look::figure_height_in}, figure,
                            [&](QCPPainter& painter) {
                                canvas.toPainter(&painter, figure.width(), figure.height());
                                caption.draw(painter);
                            });
    }
    canvas.setViewport(on_screen);
    canvas.replot();
    return written;
}

// Pictograms for the two mouse modes, which the platform's styles do not offer.
QIcon drawn_icon(const std::function<void(QPainter&)>& draw) {
    QPixmap pixmap(32, 32);
    // A new pixmap holds undefined pixels, so it is cleared before anything is drawn on it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(look::tool_icon_color, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    draw(painter);
    return QIcon(pixmap);
}

QIcon pan_icon() {
    return drawn_icon([](QPainter& painter) {
        painter.drawLine(QPointF(16, 4), QPointF(16, 28));
        painter.drawLine(QPointF(4, 16), QPointF(28, 16));
        // An arrowhead is a tip and two barbs 4 pixels back and 4 to either side: the upper one
        // has its tip at (16, 4) and barbs at (12, 8) and (20, 8).
        for (const auto& [tip, left, right] :
             {std::tuple{QPointF(16, 4), QPointF(12, 8), QPointF(20, 8)},
              std::tuple{QPointF(16, 28), QPointF(12, 24), QPointF(20, 24)},
              std::tuple{QPointF(4, 16), QPointF(8, 12), QPointF(8, 20)},
              std::tuple{QPointF(28, 16), QPointF(24, 12), QPointF(24, 20)}}) {
            painter.drawLine(left, tip);
            painter.drawLine(tip, right);
        }
    });
}

QIcon stretch_icon() {
    return drawn_icon([](QPainter& painter) {
        painter.drawLine(QPointF(9, 4), QPointF(9, 28));
        painter.drawLine(QPointF(23, 4), QPointF(23, 28));
        painter.drawLine(QPointF(11, 16), QPointF(21, 16));
    });
}

QIcon charge_icon() {
    return drawn_icon([](QPainter& painter) {
        painter.drawLine(QPointF(4, 28), QPointF(28, 28));
        painter.drawPolyline(QPolygonF({QPointF(4, 26), QPointF(12, 20), QPointF(18, 12), QPointF(28, 6)}));
    });
}

QIcon zoom_icon() {
    return drawn_icon([](QPainter& painter) {
        painter.drawEllipse(QPointF(13, 13), 8.5, 8.5);
        // The handle starts about 9.2 from the lens centre, just past the 8.5 radius but still
        // within the 2.5-wide outline, so the two join without a gap.
        painter.drawLine(QPointF(19.5, 19.5), QPointF(28, 28));
        painter.drawLine(QPointF(9, 13), QPointF(17, 13));
        painter.drawLine(QPointF(13, 9), QPointF(13, 17));
    });
}

QIcon time_axis_icon() {
    return drawn_icon([](QPainter& painter) {
        painter.drawEllipse(QPointF(16, 16), 11, 11);
        painter.drawLine(QPointF(16, 16), QPointF(16, 9));
        painter.drawLine(QPointF(16, 16), QPointF(21, 19));
    });
}

// Widgets that take typed text keep every key; a list or a button does not.
bool takes_typing(const QWidget* widget) {
    // A combo box is decided here by whether it is editable, so a plain drop-down leaves its
    // letter keys to the chart.
    if (const auto* list = qobject_cast<const QComboBox*>(widget)) return list->isEditable();
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
}

// Set on the actions of tools that show their icon alone (ChartTool::icon_alone).
constexpr const char* icon_alone_property = "tavrel_icon_alone";

}  // namespace

NavigationToolbar::NavigationToolbar(ChartCanvas& canvas, QWidget* parent)
    : ChartToolbar(parent), canvas_(&canvas), dialogs_{choose_path_with_dialog, report_failure_in_box}, cursor_(canvas) {
    setObjectName("navigation_toolbar");
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    // The chart's own tools in toolbar order, a tool and its keys in one place:
    // a new tool is one more add_tool here.
    home_ = add_tool({.text = QStringLiteral("Домой"),
                      .tooltip = QStringLiteral("Исходный вид (h, Home)"),
                      .keys = {Qt::Key_H, Qt::Key_Home},
                      .icon = tool_icon(ToolIcon::whole_view)});
    connect(home_, &QAction::triggered, this, &NavigationToolbar::home);
    back_ = add_tool({.text = QStringLiteral("Назад"),
                      .tooltip = QStringLiteral("Предыдущий вид (←, Backspace)"),
                      .keys = {Qt::Key_Left, Qt::Key_Backspace},
                      .icon = style()->standardIcon(QStyle::SP_ArrowBack)});
    connect(back_, &QAction::triggered, this, &NavigationToolbar::back);
    forward_ = add_tool({.text = QStringLiteral("Вперёд"),
                         .tooltip = QStringLiteral("Следующий вид (→)"),
                         .keys = {Qt::Key_Right},
                         .icon = style()->standardIcon(QStyle::SP_ArrowForward)});
    connect(forward_, &QAction::triggered, this, &NavigationToolbar::forward);
    // The history's arrows and house say what they do without words (their
    // tooltips name them): the room goes to the tools whose icons do not.
    for (QAction* history : {home_, back_, forward_})
        if (auto* button = qobject_cast<QToolButton*>(widgetForAction(history)))
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addSeparator();
    pan_ = add_tool({.text = QStringLiteral("Сдвиг"),
                     .tooltip = QStringLiteral("Сдвигать вид мышью; колесо мыши масштабирует ось времени (p; Esc — выход)"),
                     .keys = {Qt::Key_P},
                     .checkable = true,
                     .icon = pan_icon()});
    pan_->setObjectName("pan_action");
    connect(pan_, &QAction::triggered, this, [this](bool on) { set_mode(on ? Mode::pan : Mode::none); });
    zoom_ = add_tool({.text = QStringLiteral("Масштаб"),
                      .tooltip = QStringLiteral("Увеличить прямоугольник, выделенный мышью (o; Esc — выход)"),
                      .keys = {Qt::Key_O},
                      .checkable = true,
                      .icon = zoom_icon()});
    connect(zoom_, &QAction::triggered, this, [this](bool on) { set_mode(on ? Mode::zoom : Mode::none); });
    stretch_ = add_tool({.text = QStringLiteral("Участок"),
                         .tooltip = QStringLiteral("Маркеры A и B: щелчки или протяжка мышью по графику (m; Esc — убрать маркеры)"),
                         .keys = {Qt::Key_M},
                         .checkable = true,
                         .icon = stretch_icon()});
    stretch_->setObjectName("stretch_action");
    stretch_->setEnabled(false);  // until the chart gives its markers
    connect(stretch_, &QAction::triggered, this, [this](bool on) { set_mode(on ? Mode::stretch : Mode::none); });
    charge_ = add_tool({.text = QStringLiteral("Заряд"),
                        .tooltip = QStringLiteral("Панель накопленного заряда под температурой (q)"),
                        .keys = {Qt::Key_Q},
                        .checkable = true,
                        .icon = charge_icon()});
    charge_->setObjectName("charge_action");
    charge_->setEnabled(false);
    connect(charge_, &QAction::toggled, this, [this](bool on) {
        if (show_charge_ && canvas_) show_charge_(on);
    });
    // Escape, a key of no tool: with the stretch tool on it takes the markers
    // away first, then leaves the tool; it leaves any other mode at once.
    keys_.push_back({Qt::Key_Escape, [this] {
                         if (mode_ == Mode::none) return false;
                         if (mode_ == Mode::stretch && markers_ &&
                             (markers_->row(StretchMarkers::Marker::a) || markers_->row(StretchMarkers::Marker::b))) {
                             markers_->clear();
                             return true;
                         }
                         set_mode(Mode::none);
                         return true;
                     }});
    addSeparator();
    time_axis_ = add_tool({.text = look::time_axis_tool,
                           .tooltip = QStringLiteral("Ось X — время от начала журнала, с паузами записи, вместо порядка меток (t)"),
                           .keys = {Qt::Key_T},
                           .checkable = true,
                           .icon = time_axis_icon()});
    time_axis_->setObjectName("time_axis_action");
    time_axis_->setEnabled(false);  // until the chart offers it
    connect(time_axis_, &QAction::triggered, this, [this](bool on) {
        if (time_axis_switch_) time_axis_switch_(on);
    });
    addSeparator();
    save_ = add_tool({.text = QStringLiteral("Сохранить"),
                      .tooltip = QStringLiteral("Сохранить рисунок: PNG, PDF, SVG (Ctrl+S)"),
                      .icon = style()->standardIcon(QStyle::SP_DialogSaveButton)});
    connect(save_, &QAction::triggered, this, &NavigationToolbar::save);
    // Anywhere in the window, as in other desktop programs.
    save_->setShortcut(QKeySequence::Save);
    save_->setShortcutContext(Qt::WindowShortcut);

    // The window's tools go before this space; the readout is not in the
    // toolbar, whose narrow window would hide it behind the overflow button.
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tools_end_ = addWidget(spacer);

    // The zoom rectangle must stand out over a dense curve.
    canvas.selectionRect()->setPen(QPen(look::zoom_rect_edge, look::zoom_rect_edge_px));
    canvas.selectionRect()->setBrush(look::zoom_rect_fill);
    // A click on the chart gives it the keys; the pointer over it does too, see eventFilter.
    canvas.setFocusPolicy(Qt::ClickFocus);
    qApp->installEventFilter(this);

    // A drag, a zoom rectangle or a wheel step has changed the view by the time
    // the event has been handled: record it just after.
    connect(&canvas, &QCustomPlot::mouseRelease, this,
            [this](QMouseEvent*) { QTimer::singleShot(0, this, [this] { record_view(false); }); });
    connect(&canvas, &QCustomPlot::mouseWheel, this,
            [this](QWheelEvent*) { QTimer::singleShot(0, this, [this] { record_view(true); }); });
    connect(&canvas, &QCustomPlot::mouseMove, this, [this](QMouseEvent* event) {
        if (mode_ == Mode::stretch && markers_ && (event->buttons() & Qt::LeftButton)) markers_->move(event->position());
        show_readout_at(event->position());
    });
    connect(&canvas, &QCustomPlot::mousePress, this, [this](QMouseEvent* event) {
        if (mode_ == Mode::stretch && markers_ && event->button() == Qt::LeftButton) markers_->press(event->position());
    });
    connect(&canvas, &QCustomPlot::mouseRelease, this, [this](QMouseEvent* event) {
        if (mode_ == Mode::stretch && markers_ && event->button() == Qt::LeftButton) markers_->release(event->position());
    });

    history_.push_back(canvas.view());
    update_actions();
}

QAction* NavigationToolbar::add_tool(const ChartTool& tool) {
    auto* action = new QAction(tool.icon, tool.text, this);
    action->setToolTip(tool.tooltip);
    action->setCheckable(tool.checkable);
    action->setProperty(icon_alone_property, tool.icon_alone);
    if (tools_end_)
        insertAction(tools_end_, action);
    else
        addAction(action);
    if (auto* button = qobject_cast<QToolButton*>(widgetForAction(action)); button && tool.icon_alone)
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    show_texts(true);  // measured again with the new tool
    fit_texts();
    // Taken even while the tool is disabled, as at the start of the history:
    // the key does not fall through to a list that has the focus.
    for (const int key : tool.keys)
        keys_.push_back({key, [action = QPointer<QAction>(action)] {
                             if (!action) return false;  // deleted by whoever added it
                             action->trigger();
                             return true;
                         }});
    return action;
}

void NavigationToolbar::show_texts(bool shown) {
    for (QAction* action : actions()) {
        // The history's arrows and house are icons alone whatever the room.
        if (action == home_ || action == back_ || action == forward_) continue;
        if (action->property(icon_alone_property).toBool()) continue;
        if (auto* button = qobject_cast<QToolButton*>(widgetForAction(action)))
            button->setToolButtonStyle(shown ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    }
    texts_shown_ = shown;
    layout()->invalidate();
}

void NavigationToolbar::fit_texts() {
    if (texts_shown_) width_with_texts_ = layout()->sizeHint().width();
    const bool fit = width_with_texts_ <= width();
    if (fit != texts_shown_) show_texts(fit);
}

void NavigationToolbar::resizeEvent(QResizeEvent* event) {
    ChartToolbar::resizeEvent(event);
    fit_texts();
}

// Adding a view cuts off the entries ahead of the current one: with A, B, C and the index at B, a
// new view D leaves A, B, D. Consecutive wheel steps overwrite the last entry instead, so after
// five steps from A one Back returns to A. Entry 0 is not overwritten, as Home needs it.
void NavigationToolbar::record_view(bool merge_with_last) {
    if (!canvas_) return;
    const ChartView view = canvas_->view();
    // A plain click also ends in a mouse release; an unchanged view must not add an entry or cut
    // off the forward ones.
    if (view == history_[index_]) return;
    if (merge_with_last && last_was_wheel_ && index_ > 0 && index_ + 1 == history_.size()) {
        history_[index_] = view;
    } else {
        history_.resize(index_ + 1);
        history_.push_back(view);
        ++index_;
    }
    last_was_wheel_ = merge_with_last;
    update_actions();
}

void NavigationToolbar::go_to(std::size_t index) {
    if (!canvas_ || index >= history_.size()) return;
    index_ = index;
    last_was_wheel_ = false;
    const ChartView& view = history_[index_];
    canvas_->set_view(view);
    // A view from before the charge panel came holds no range for it: the
    // panel fits the view's time range, as a new view would.
    if (canvas_->charge_panel() && !view.charge && fit_value_ranges_) {
        fit_value_ranges_();
        canvas_->set_view(view);
    }
    canvas_->replot();
    update_actions();
}

// Only the index moves, so Forward still works after Home.
void NavigationToolbar::home() { go_to(0); }

void NavigationToolbar::back() {
    // index_ is unsigned: 0 - 1 would wrap round to a huge value.
    if (index_ > 0) go_to(index_ - 1);
}

void NavigationToolbar::forward() { go_to(index_ + 1); }

void NavigationToolbar::set_chart_tools(ChartTools tools) {
    show_charge_ = std::move(tools.show_charge);
    fit_value_ranges_ = std::move(tools.fit_value_ranges);
    markers_ = tools.markers;
    charge_->setEnabled(static_cast<bool>(show_charge_));
    stretch_->setEnabled(markers_ != nullptr);
}

void NavigationToolbar::set_mode(Mode mode) {
    if (mode == Mode::stretch && !markers_) mode = Mode::none;
    mode_ = mode;
    pan_->setChecked(mode == Mode::pan);
    zoom_->setChecked(mode == Mode::zoom);
    stretch_->setChecked(mode == Mode::stretch);
    if (markers_) markers_->set_active(mode == Mode::stretch);
    if (!canvas_) return;
    canvas_->setInteraction(QCP::iRangeDrag, mode == Mode::pan);
    canvas_->setSelectionRectMode(mode == Mode::zoom ? QCP::srmZoom : QCP::srmNone);
    switch (mode) {
        case Mode::pan: canvas_->setCursor(Qt::OpenHandCursor); break;
        case Mode::zoom: canvas_->setCursor(Qt::CrossCursor); break;
        case Mode::stretch: canvas_->setCursor(Qt::SplitHCursor); break;
        case Mode::none: canvas_->unsetCursor(); break;
    }
}

void NavigationToolbar::save() {
    // Calling an empty std::function throws, so both dialogs are tested before use.
    if (!canvas_ || !dialogs_.choose_path) return;
    const QString path = dialogs_.choose_path(this);
    if (path.isEmpty()) return;
    if (!save_figure(path) && dialogs_.report_failure)
        dialogs_.report_failure(this, QStringLiteral("Не удалось записать файл '%1'.").arg(path));
}

bool NavigationToolbar::save_figure(QString path) {
    if (!canvas_) return false;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("pdf")) return save_pdf(*canvas_, path);
    if (suffix == QLatin1String("svg")) return save_svg(*canvas_, path);
    if (suffix != QLatin1String("png")) path += QStringLiteral(".png");
    return save_png(*canvas_, path);
}

bool NavigationToolbar::handle_key(int key) {
    const auto bound = std::find_if(keys_.begin(), keys_.end(), [key](const KeyBinding& row) { return row.key == key; });
    return bound != keys_.end() && bound->act();
}

bool NavigationToolbar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Leave && watched == canvas_) {
        cursor_.hide();
        if (!readout_.isEmpty()) emit readout_changed(readout_ = QString());
        return false;
    }
    if (event->type() != QEvent::KeyPress || !canvas_ || !watched->isWidgetType()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) return false;  // Ctrl+O and the like
    auto* receiver = static_cast<QWidget*>(watched);
    // A dialog, a popup or another window keeps its keys.
    if (receiver->window() != canvas_->window() || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget())
        return false;
    // Keys reach the focus widget's parents too: act once, for the focus widget.
    if (receiver != QApplication::focusWidget() && QApplication::focusWidget() != nullptr) return false;
    // The chart is the canvas and the widget that holds it, which a window may give the focus.
    const QWidget* chart = canvas_->parentWidget() ? canvas_->parentWidget() : canvas_.data();
    const bool chart_has_focus = receiver == chart || chart->isAncestorOf(receiver);
    const bool pointer_over_chart = canvas_->underMouse() && !takes_typing(receiver);
    if (!chart_has_focus && !pointer_over_chart) return false;
    return handle_key(key->key());
}

void NavigationToolbar::show_readout_at(QPointF canvas_position) {
    std::optional<CursorReading> reading;
    if (canvas_ && reader_) {
        QCPAxisRect* panel = canvas_->axisRectAt(canvas_position);
        // axisRectAt also matches the margins with the tick labels; this test keeps only the
        // plotting area inside the axes.
        if (panel && panel->rect().contains(canvas_position.toPoint()))
            reading = reader_(panel->axis(QCPAxis::atBottom)->pixelToCoord(canvas_position.x()));
    }
    QString text;
    if (reading) {
        cursor_.show_at(reading->position);
        text = cursor_text(*reading);
    } else {
        cursor_.hide();
    }
    // Emits only on a change, so moving the pointer within one reading does not make the window
    // refresh its text.
    if (text != readout_) emit readout_changed(readout_ = text);
}

void NavigationToolbar::show_time_axis(bool on, bool available) {
    time_axis_->setEnabled(available);
    const bool switched = on != time_axis_shown_;
    time_axis_shown_ = on;
    {
        const QSignalBlocker quiet(time_axis_);
        time_axis_->setChecked(on);  // also when the chart refused a switch the tool asked for
    }
    if (!canvas_ || !switched) return;
    history_.assign(1, canvas_->view());
    index_ = 0;
    last_was_wheel_ = false;
    update_actions();
}

void NavigationToolbar::update_actions() {
    back_->setEnabled(index_ > 0);
    // With three entries and the index at 2, 3 < 3 is false and Forward is disabled.
    forward_->setEnabled(index_ + 1 < history_.size());
}

}  // namespace logview::chart
