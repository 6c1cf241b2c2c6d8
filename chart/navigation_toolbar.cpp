#include "navigation_toolbar.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSizePolicy>
#include <QStyle>
#include <QSvgGenerator>
#include <QTimer>
#include <QWheelEvent>

namespace logview::chart {

namespace {

const QString save_dialog_title = QStringLiteral("Сохранить график");
const QString save_dialog_filters =
    QStringLiteral("Изображение PNG (*.png);;Документ PDF (*.pdf);;Векторный рисунок SVG (*.svg)");
const QString default_file_name = QStringLiteral("график.png");

QString choose_path_with_dialog(QWidget* parent) {
    return QFileDialog::getSaveFileName(parent, save_dialog_title, default_file_name, save_dialog_filters);
}

void report_failure_in_box(QWidget* parent, const QString& message) {
    QMessageBox::warning(parent, save_dialog_title, message);
}

// The figure as drawn on screen, in vector form.
bool save_svg(QCustomPlot& canvas, const QString& path) {
    QSvgGenerator generator;
    generator.setFileName(path);
    generator.setSize(canvas.size());
    generator.setViewBox(canvas.rect());
    generator.setResolution(canvas.logicalDpiX());
    generator.setTitle(save_dialog_title);
    QCPPainter painter;
    if (!painter.begin(&generator)) return false;  // the file could not be opened
    canvas.toPainter(&painter, canvas.width(), canvas.height());
    return painter.end();
}

}  // namespace

NavigationToolbar::NavigationToolbar(ChartCanvas& canvas, QWidget* parent)
    : QToolBar(parent), canvas_(&canvas), dialogs_{choose_path_with_dialog, report_failure_in_box} {
    setObjectName("navigation_toolbar");
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    home_ = addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("Домой"), this,
                      &NavigationToolbar::home);
    home_->setToolTip(QStringLiteral("Исходный вид"));
    back_ = addAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Назад"), this,
                      &NavigationToolbar::back);
    back_->setToolTip(QStringLiteral("Предыдущий вид"));
    forward_ = addAction(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Вперёд"), this,
                         &NavigationToolbar::forward);
    forward_->setToolTip(QStringLiteral("Следующий вид"));
    addSeparator();
    pan_ = addAction(QStringLiteral("Сдвиг"));
    pan_->setToolTip(QStringLiteral("Сдвигать вид мышью; колесо мыши масштабирует ось времени"));
    pan_->setCheckable(true);
    connect(pan_, &QAction::triggered, this, [this](bool on) { set_mode(on ? Mode::pan : Mode::none); });
    zoom_ = addAction(QStringLiteral("Масштаб"));
    zoom_->setToolTip(QStringLiteral("Увеличить прямоугольник, выделенный мышью"));
    zoom_->setCheckable(true);
    connect(zoom_, &QAction::triggered, this, [this](bool on) { set_mode(on ? Mode::zoom : Mode::none); });
    addSeparator();
    save_ = addAction(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Сохранить"), this,
                      &NavigationToolbar::save);
    save_->setToolTip(QStringLiteral("Сохранить рисунок (PNG, PDF, SVG)"));

    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(spacer);
    readout_ = new QLabel(this);
    readout_->setObjectName("readout");
    readout_->setTextInteractionFlags(Qt::NoTextInteraction);
    addWidget(readout_);

    // A drag, a zoom rectangle or a wheel step has changed the view by the time
    // the event has been handled: record it just after.
    connect(&canvas, &QCustomPlot::mouseRelease, this,
            [this](QMouseEvent*) { QTimer::singleShot(0, this, [this] { record_view(false); }); });
    connect(&canvas, &QCustomPlot::mouseWheel, this,
            [this](QWheelEvent*) { QTimer::singleShot(0, this, [this] { record_view(true); }); });
    connect(&canvas, &QCustomPlot::mouseMove, this,
            [this](QMouseEvent* event) { show_readout_at(event->position()); });

    history_.push_back(canvas.view());
    update_actions();
}

void NavigationToolbar::record_view(bool merge_with_last) {
    if (!canvas_) return;
    const ChartView view = canvas_->view();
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
    canvas_->set_view(history_[index_]);
    canvas_->replot();
    update_actions();
}

void NavigationToolbar::home() { go_to(0); }

void NavigationToolbar::back() {
    if (index_ > 0) go_to(index_ - 1);
}

void NavigationToolbar::forward() { go_to(index_ + 1); }

void NavigationToolbar::set_mode(Mode mode) {
    mode_ = mode;
    pan_->setChecked(mode == Mode::pan);
    zoom_->setChecked(mode == Mode::zoom);
    if (!canvas_) return;
    canvas_->setInteraction(QCP::iRangeDrag, mode == Mode::pan);
    canvas_->setSelectionRectMode(mode == Mode::zoom ? QCP::srmZoom : QCP::srmNone);
    switch (mode) {
        case Mode::pan: canvas_->setCursor(Qt::OpenHandCursor); break;
        case Mode::zoom: canvas_->setCursor(Qt::CrossCursor); break;
        case Mode::none: canvas_->unsetCursor(); break;
    }
}

void NavigationToolbar::save() {
    if (!canvas_ || !dialogs_.choose_path) return;
    const QString path = dialogs_.choose_path(this);
    if (path.isEmpty()) return;
    if (!save_figure(path) && dialogs_.report_failure)
        dialogs_.report_failure(this, QStringLiteral("Не удалось записать файл «%1».").arg(path));
}

bool NavigationToolbar::save_figure(QString path) {
    if (!canvas_) return false;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("pdf")) return canvas_->savePdf(path);
    if (suffix == QLatin1String("svg")) return save_svg(*canvas_, path);
    if (suffix != QLatin1String("png")) path += QStringLiteral(".png");
    return canvas_->savePng(path);
}

QString NavigationToolbar::readout() const { return readout_->text(); }

void NavigationToolbar::show_readout_at(QPointF canvas_position) {
    QString text;
    if (canvas_) {
        QCPAxisRect* panel = canvas_->axisRectAt(canvas_position);
        if (panel && panel->rect().contains(canvas_position.toPoint())) {
            const double x = panel->axis(QCPAxis::atBottom)->pixelToCoord(canvas_position.x());
            const double y = panel->axis(QCPAxis::atLeft)->pixelToCoord(canvas_position.y());
            const std::string label = canvas_->time_labels()->label_near(x);
            const bool current = panel == canvas_->current_panel();
            text = QStringLiteral("Время: %1   %2: %3")
                       .arg(QString::fromStdString(label),
                            current ? QStringLiteral("Ток") : QStringLiteral("Темп."),
                            QString::number(y, 'f', current ? 3 : 2));
        }
    }
    readout_->setText(text);
}

void NavigationToolbar::update_actions() {
    back_->setEnabled(index_ > 0);
    forward_->setEnabled(index_ + 1 < history_.size());
}

}  // namespace logview::chart
