#include "app/app.h"

#include "app/desktop.h"
#include "app/qt_desktop.h"
#include "app/build_settings.h"
#include "file_drop.h"
#include "link_label.h"
#include "look.h"

#include <QAction>
#include <QBoxLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSplitter>
#include <QUrl>
#include <QWidget>
#include <qdrawutil.h>

namespace logview {
namespace {

using look::Gaps;

void set_background(QWidget& widget, const char* color) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, QColor(color));
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

void set_text_color(QWidget& widget, const char* color) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, QColor(color));
    widget.setPalette(palette);
}

QBoxLayout* bare(QBoxLayout* layout) {
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// Adds `widget` to `layout` in a cell whose margins are the widget's gaps.
void add_with_gaps(QBoxLayout& layout, QWidget* widget, Gaps gaps, int stretch = 0, Qt::Alignment alignment = {}) {
    auto* cell = bare(new QVBoxLayout);
    cell->setContentsMargins(gaps.left, gaps.top, gaps.right, gaps.bottom);
    cell->addWidget(widget, 0, alignment);
    layout.addLayout(cell, stretch);
}

QFrame* make_frame(QWidget* parent, const char* background, int shape = QFrame::NoFrame) {
    auto* frame = new QFrame(parent);
    frame->setFrameStyle(shape);
    frame->setLineWidth(1);
    frame->setMidLineWidth(0);
    set_background(*frame, background);
    return frame;
}

QLabel* make_caption(QWidget* parent, const QString& text, const QFont& font) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    return label;
}

QComboBox* make_color_list(QWidget* parent, const Palette& palette, const QString& selected) {
    auto* list = new QComboBox(parent);
    list->setEditable(false);  // the user chooses; typing a name is not possible
    for (const PaletteEntry& entry : palette) list->addItem(entry.name);
    list->setCurrentIndex(list->findText(selected));
    list->setMinimumContentsLength(look::list_width_chars);
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return list;
}

// Lets the user select and copy a label's text without changing how it looks:
// mouse selection, Ctrl+C, and a context menu whose "Копировать" copies the
// selection, or the whole text when nothing is selected.
void make_copyable(QLabel& label) {
    label.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto* copy = new QAction(QStringLiteral("Копировать"), &label);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(copy, &QAction::triggered, &label, [&label] {
        QGuiApplication::clipboard()->setText(label.hasSelectedText() ? label.selectedText() : label.text());
    });
    label.addAction(copy);
    label.setContextMenuPolicy(Qt::ActionsContextMenu);
}

// A sash drawn as a raised panel, so it reads as something to drag.
class RaisedHandle final : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QBrush fill = palette().brush(QPalette::Window);
        qDrawShadePanel(&painter, rect(), palette(), false, 1, &fill);
    }
};

class RaisedSashSplitter final : public QSplitter {
public:
    using QSplitter::QSplitter;

protected:
    QSplitterHandle* createHandle() override { return new RaisedHandle(orientation(), this); }
};

}  // namespace

App::App(QWidget& root_window) : App(root_window, std::make_unique<QtDesktop>(), nullptr, default_view_hooks()) {}

App::App(QWidget& root_window, Desktop& desktop, ViewHooks hooks)
    : App(root_window, nullptr, &desktop, std::move(hooks)) {}

App::App(QWidget& root_window, std::unique_ptr<Desktop> owned, Desktop* borrowed, ViewHooks hooks)
    : root(&root_window),
      color_map(default_palette()),
      owned_desktop_(std::move(owned)),
      desktop_(borrowed != nullptr ? borrowed : owned_desktop_.get()),
      hooks_(std::move(hooks)) {
    root->setWindowTitle(QString::fromUtf8(look::window_title));
    root->resize(look::window_width, look::window_height);
    set_background(*root, look::window_bg);
    auto* rows = bare(new QVBoxLayout(root));

    // Built in the order of the fields: header, control row, main area.
    build_header_row();
    build_control_row();
    build_main_area();
    add_with_gaps(*rows, header_frame, look::header_row_gaps);
    add_with_gaps(*rows, top_frame, look::control_row_gaps);
    add_with_gaps(*rows, main_frame, look::main_area_gaps, 1);
    rows_ = {header_frame, top_frame, main_frame};

    connect_events();
}

App::~App() {
    for (const QPointer<QWidget>& row : rows_) delete row.data();
}

void App::build_header_row() {
    header_frame = make_frame(root, look::window_bg);
    auto* row = bare(new QHBoxLayout(header_frame));
    auto* link = new LinkLabel(QString::fromUtf8(build_settings::credit_text), header_frame);
    QFont font = look::arial(10);
    font.setUnderline(true);
    link->setFont(font);
    set_text_color(*link, look::link_color);
    link->setCursor(Qt::PointingHandCursor);
    row->addStretch(1);
    row->addWidget(link);
    link_label = link;
}

void App::build_control_row() {
    top_frame = make_frame(root, look::window_bg);
    auto* row = bare(new QHBoxLayout(top_frame));

    btn_load = new QPushButton(QStringLiteral("📁 Выбрать CSV файл"), top_frame);
    btn_load->setFont(look::arial(11));
    btn_load->setStyleSheet(QString::fromUtf8(look::load_button_style));
    btn_load->setFlat(true);
    btn_load->setCursor(Qt::PointingHandCursor);
    add_with_gaps(*row, btn_load, look::load_button_gaps);

    add_with_gaps(*row, make_caption(top_frame, QStringLiteral("Цвет график тока:"), look::arial(10)),
                  look::current_caption_gaps);
    cb_current = make_color_list(top_frame, color_map, QStringLiteral("Синий"));
    add_with_gaps(*row, cb_current, look::color_list_gaps);
    add_with_gaps(*row, make_caption(top_frame, QStringLiteral("Цвет график температуры:"), look::arial(10)),
                  look::temperature_caption_gaps);
    cb_temp = make_color_list(top_frame, color_map, QStringLiteral("Оранжевый"));
    add_with_gaps(*row, cb_temp, look::color_list_gaps);

    // While hidden the bar takes no room; shown, it stretches over the rest of the row.
    progress_bar = new QProgressBar(top_frame);
    progress_bar->setRange(0, progress_steps);
    progress_bar->setTextVisible(false);
    progress_bar->hide();
    set_progress(0.0);
    add_with_gaps(*row, progress_bar, look::progress_bar_gaps, 1);
    row->addStretch(0);
}

void App::build_main_area() {
    main_frame = new RaisedSashSplitter(Qt::Horizontal, root);
    set_background(*main_frame, look::main_area_bg);
    main_frame->setHandleWidth(look::sash_width);
    main_frame->setChildrenCollapsible(false);

    stats_frame = make_frame(main_frame, look::pane_bg, QFrame::Panel | QFrame::Raised);
    auto* stats_column = bare(new QVBoxLayout(stats_frame));
    label_stats = new QLabel(QStringLiteral("Загрузите CSV для анализа"), stats_frame);
    label_stats->setTextFormat(Qt::PlainText);
    label_stats->setFont(look::consolas(10));
    label_stats->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label_stats->setMargin(look::stats_text_margin);
    set_background(*label_stats, look::pane_bg);
    set_text_color(*label_stats, look::stats_text_color);
    // The pane keeps the width it is given; long lines are cut, not widening it.
    label_stats->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    make_copyable(*label_stats);
    stats_column->addWidget(label_stats, 1);

    ma_frame = make_frame(stats_frame, look::smoothing_box_bg, QFrame::Box | QFrame::Sunken);
    auto* choices = bare(new QVBoxLayout(ma_frame));
    QFont caption_font = look::arial(9, true);
    add_with_gaps(*choices, make_caption(ma_frame, QStringLiteral("🔍 Сглаживание (Moving Average):"), caption_font),
                  look::smoothing_caption_gaps, 0, Qt::AlignLeft);
    const auto make_choice = [&](const QString& text) {
        auto* button = new QRadioButton(text, ma_frame);
        button->setFont(look::arial(9));
        add_with_gaps(*choices, button, look::smoothing_choice_gaps, 0, Qt::AlignLeft);
        return button;
    };
    rb_ma_none = make_choice(QStringLiteral("Выключено"));
    rb_ma_5 = make_choice(QStringLiteral("MA = 5"));
    rb_ma_10 = make_choice(QStringLiteral("MA = 10"));
    auto* group = new QButtonGroup(ma_frame);
    for (QRadioButton* button : {rb_ma_none, rb_ma_5, rb_ma_10}) group->addButton(button);
    set_ma_type(SmoothingMode::Off);
    add_with_gaps(*stats_column, ma_frame, look::smoothing_box_gaps);

    plot_frame = make_frame(main_frame, look::window_bg);
    auto* plot_cell = bare(new QVBoxLayout(plot_frame));
    canvas_container = make_frame(plot_frame, look::pane_bg, QFrame::Panel | QFrame::Raised);
    bare(new QVBoxLayout(canvas_container));
    add_with_gaps(*plot_cell, canvas_container, look::canvas_container_gaps, 1);

    main_frame->addWidget(stats_frame);
    main_frame->addWidget(plot_frame);
    // The left pane keeps its width when the window grows; the chart pane takes the rest.
    main_frame->setStretchFactor(0, 0);
    main_frame->setStretchFactor(1, 1);
    const int main_width = look::window_width - look::main_area_gaps.left - look::main_area_gaps.right;
    main_frame->setSizes({look::stats_pane_width, main_width - look::stats_pane_width - look::sash_width});
}

void App::connect_events() {
    new FileDrop(*root, [this](const std::filesystem::path& path) { load_log(path); });
    // Anywhere in the window, as in other desktop programs.
    auto* open = new QShortcut(QKeySequence::Open, root, [this] { load_and_plot(); });
    open->setContext(Qt::WindowShortcut);
    auto* link = static_cast<LinkLabel*>(link_label);
    QObject::connect(link, &LinkLabel::left_pressed, link,
                     [this] { desktop_->open_url(QUrl(QString::fromUtf8(build_settings::credit_url))); });
    QObject::connect(btn_load, &QPushButton::clicked, btn_load, [this] { load_and_plot(); });
    // `activated`, not a change of index: choosing the entry already shown redraws too.
    QObject::connect(cb_current, &QComboBox::activated, cb_current, [this] { on_color_change(); });
    QObject::connect(cb_temp, &QComboBox::activated, cb_temp, [this] { on_color_change(); });
    // `clicked`, not `toggled`: a click on the button already selected redraws too.
    const auto choose = [this](QRadioButton* button, SmoothingMode mode) {
        QObject::connect(button, &QRadioButton::clicked, button, [this, mode] {
            var_ma_type = mode;
            apply_ma_filter();
        });
    };
    choose(rb_ma_none, SmoothingMode::Off);
    choose(rb_ma_5, SmoothingMode::MA5);
    choose(rb_ma_10, SmoothingMode::MA10);
}

QString App::get_color_hex(const QString& name) const { return color_hex(color_map, name); }

chart::ChartColors App::selected_colors() const {
    return {QColor(get_color_hex(cb_current->currentText())), QColor(get_color_hex(cb_temp->currentText()))};
}

void App::set_ma_type(SmoothingMode mode) {
    var_ma_type = mode;
    QRadioButton* button = mode == SmoothingMode::MA5 ? rb_ma_5 : mode == SmoothingMode::MA10 ? rb_ma_10 : rb_ma_none;
    button->setChecked(true);
}

void App::set_progress(double percent) {
    progress_var = percent >= 0.0 ? (percent <= 100.0 ? percent : 100.0) : 0.0;  // NaN reads as 0
    progress_bar->setValue(static_cast<int>(progress_var * (progress_steps / 100.0) + 0.5));
}

}  // namespace logview
