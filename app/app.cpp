#include "app/app.h"
#include "app/read_ahead.h"

#include "app/desktop.h"
#include "app/build_settings.h"
#include "columns_menu.h"
#include "progress_bar_shown.h"
#include "copyable_label.h"
#include "file_drop.h"
#include "link_label.h"
#include "log_caption.h"
#include "log/text/summary_text.h"
#include "log_document.h"
#include "log_follower.h"
#include "look.h"
#include "phases_window.h"

#include <QBoxLayout>
#include <QKeySequence>
#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>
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
    // That many characters, all the entries being shorter; the entries have no
    // icons, and unlike ...WithIcon this policy keeps no room for one.
    list->setMinimumContentsLength(look::list_width_chars);
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return list;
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

App::App(QWidget& root_window, Desktop& desktop, ViewHooks hooks)
    : root_(&root_window), color_map_(default_palette()), desktop_(desktop), hooks_(std::move(hooks)) {
    root_->setWindowTitle(QString::fromUtf8(look::window_title));
    root_->resize(look::window_width, look::window_height);
    set_background(*root_, look::window_bg);
    auto* rows = bare(new QVBoxLayout(root_));

    // Built in the order of the fields: header, control row, main area.
    build_header_row();
    build_control_row();
    build_main_area();
    follower_ = new LogFollower(
        {
            .document = [this] { return document_.get(); },
            .rows_appended = [this](std::size_t first_changed) { show_appended_rows(first_changed); },
            .phases_shown = [this] { return phases_window_ && phases_window_->isVisible(); },
            .reanalyse = [this] { reanalyse(); },
            .update_range_line = [this] { update_range_line(); },
            .reload = [this](const std::filesystem::path& path) { load_log(path); },
            .rows_skipped = [this]() -> std::optional<std::size_t> {
                if (!skip_bad_rows_) return std::nullopt;
                return skipped_lines_.size();
            },
            .skipped_while_following =
                [this](const std::vector<std::uint64_t>& lines) {
                    skipped_lines_.insert(skipped_lines_.end(), lines.begin(), lines.end());
                    update_range_line();
                },
        },
        *plot_frame_, root_);
    // Between the chart's box and the lines under it.
    static_cast<QBoxLayout*>(plot_frame_->layout())->insertWidget(1, follower_->notice());
    columns_menu_ = new ColumnsMenu(color_map_, root_);
    // A column read for its first panel shows its progress as a load does. Only
    // the bar is painted as it moves, the event loop not run: rows a followed
    // log appends come before the read or after it, never in between.
    columns_menu_->set_progress_run([this](const std::function<void(const ProgressSink&)>& read) {
        const ProgressBarShown shown(*this);
        read([this](double percent) {
            set_progress(percent);
            progress_bar_->repaint();
        });
    });
    add_with_gaps(*rows, header_frame_, look::header_row_gaps);
    add_with_gaps(*rows, top_frame_, look::control_row_gaps);
    add_with_gaps(*rows, main_frame_, look::main_area_gaps, 1);

    connect_events();
}

App::~App() = default;

std::shared_ptr<const LogTable> App::_last_df() const noexcept {
    return document_ ? document_->table() : nullptr;
}

void App::show_appended_rows(std::size_t first_changed) {
    if (!document_) return;
    label_stats_->setText(QString::fromStdString(join_lines(format_statistics(document_->summary().result().statistics))));
    show_energy(document_->summary().energy());
    if (canvas_widget_) canvas_widget_->append_rows(document_->table(), shown_series(), first_changed);
    update_stretch_line();  // the marked rows may have been read again
    update_caption();
}

void App::update_caption() {
    if (!document_ || !document_->charted()) return;
    std::error_code unknown;
    const std::uintmax_t bytes = std::filesystem::file_size(document_->row_places().path, unknown);
    const QString text = log_caption(QFileInfo(log_name_).fileName(), unknown ? document_->row_places().mark.size : bytes,
                                     document_->table()->row_count());
    caption_line_->setText(text);
    caption_line_->setToolTip(log_name_);
    caption_line_->show();
}

void App::show_energy(const std::optional<EnergyStatistics>& energy) {
    // The lowest label shown takes the pane's spare height, so the labels stay together at the top.
    if (energy) label_energy_->setText(QString::fromStdString(join_lines(format_energy(*energy))));
    label_energy_->setVisible(energy.has_value());
    stats_column_->setStretchFactor(label_stats_, energy ? 0 : 1);
    stats_column_->setStretchFactor(label_energy_, energy ? 1 : 0);
}

void App::build_header_row() {
    header_frame_ = make_frame(root_, look::window_bg);
    auto* row = bare(new QHBoxLayout(header_frame_));
    auto* link = new LinkLabel(QString::fromUtf8(build_settings::credit_text), header_frame_);
    QFont font = look::arial(10);
    font.setUnderline(true);
    link->setFont(font);
    set_text_color(*link, look::link_color);
    link->setCursor(Qt::PointingHandCursor);
    row->addStretch(1);
    row->addWidget(link);
    link_label_ = link;
}

void App::build_control_row() {
    top_frame_ = make_frame(root_, look::window_bg);
    auto* row = bare(new QHBoxLayout(top_frame_));

    btn_load_ = new QPushButton(QStringLiteral("📁 Выбрать CSV файл"), top_frame_);
    btn_load_->setFont(look::arial(11));
    btn_load_->setStyleSheet(QString::fromUtf8(look::load_button_style));
    btn_load_->setFlat(true);
    btn_load_->setCursor(Qt::PointingHandCursor);
    add_with_gaps(*row, btn_load_, look::load_button_gaps);

    add_with_gaps(*row, make_caption(top_frame_, QStringLiteral("Цвет график тока:"), look::arial(10)),
                  look::current_caption_gaps);
    cb_current_ = make_color_list(top_frame_, color_map_, QStringLiteral("Синий"));
    add_with_gaps(*row, cb_current_, look::color_list_gaps);
    add_with_gaps(*row, make_caption(top_frame_, QStringLiteral("Цвет график температуры:"), look::arial(10)),
                  look::temperature_caption_gaps);
    cb_temp_ = make_color_list(top_frame_, color_map_, QStringLiteral("Оранжевый"));
    add_with_gaps(*row, cb_temp_, look::color_list_gaps);

    // While hidden the bar takes no room; shown, it stretches over the rest of the row.
    progress_bar_ = new QProgressBar(top_frame_);
    progress_bar_->setRange(0, progress_steps);
    progress_bar_->setTextVisible(false);
    progress_bar_->hide();
    set_progress(0.0);
    add_with_gaps(*row, progress_bar_, look::progress_bar_gaps, 1);
    row->addStretch(0);
}

void App::build_main_area() {
    main_frame_ = new RaisedSashSplitter(Qt::Horizontal, root_);
    set_background(*main_frame_, look::main_area_bg);
    main_frame_->setHandleWidth(look::sash_width);
    main_frame_->setChildrenCollapsible(false);

    stats_frame_ = make_frame(main_frame_, look::pane_bg, QFrame::Panel | QFrame::Raised);
    auto* stats_column = bare(new QVBoxLayout(stats_frame_));
    stats_column_ = stats_column;
    const auto make_stats_label = [this](const QString& text) {
        auto* label = new QLabel(text, stats_frame_);
        label->setTextFormat(Qt::PlainText);
        label->setFont(look::consolas(10));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setMargin(look::stats_text_margin);
        set_background(*label, look::pane_bg);
        set_text_color(*label, look::stats_text_color);
        // The pane keeps the width it is given; long lines are cut, not widening it.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        make_copyable(*label);
        return label;
    };
    label_stats_ = make_stats_label(QStringLiteral("Загрузите CSV для анализа"));
    stats_column->addWidget(label_stats_, 1);
    label_energy_ = make_stats_label(QString());
    label_energy_->setObjectName("label_energy");
    label_energy_->hide();  // until a log with a voltage
    stats_column->addWidget(label_energy_, 0);
    build_gap_label(*stats_column);

    ma_frame_ = make_frame(stats_frame_, look::smoothing_box_bg, QFrame::Box | QFrame::Sunken);
    auto* choices = bare(new QVBoxLayout(ma_frame_));
    QFont caption_font = look::arial(9, true);
    add_with_gaps(*choices, make_caption(ma_frame_, QStringLiteral("🔍 Сглаживание (Moving Average):"), caption_font),
                  look::smoothing_caption_gaps, 0, Qt::AlignLeft);
    const auto make_choice = [&](const QString& text) {
        auto* button = new QRadioButton(text, ma_frame_);
        button->setFont(look::arial(9));
        add_with_gaps(*choices, button, look::smoothing_choice_gaps, 0, Qt::AlignLeft);
        return button;
    };
    rb_ma_none_ = make_choice(QStringLiteral("Выключено"));
    rb_ma_5_ = make_choice(QStringLiteral("MA = 5"));
    rb_ma_10_ = make_choice(QStringLiteral("MA = 10"));
    auto* group = new QButtonGroup(ma_frame_);
    for (QRadioButton* button : {rb_ma_none_, rb_ma_5_, rb_ma_10_}) group->addButton(button);
    set_ma_type(SmoothingMode::Off);
    add_with_gaps(*stats_column, ma_frame_, look::smoothing_box_gaps);

    plot_frame_ = make_frame(main_frame_, look::window_bg);
    auto* plot_cell = bare(new QVBoxLayout(plot_frame_));
    // Above the chart: which log it shows, its size and rows.
    caption_line_ = new QLabel(plot_frame_);
    caption_line_->setObjectName("caption_line");
    caption_line_->setTextFormat(Qt::PlainText);
    caption_line_->setFont(look::arial(10));
    caption_line_->setContentsMargins(look::range_line_margins);
    caption_line_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    caption_line_->hide();  // with the first chart
    plot_cell->addWidget(caption_line_);
    canvas_container_ = make_frame(plot_frame_, look::pane_bg, QFrame::Panel | QFrame::Raised);
    bare(new QVBoxLayout(canvas_container_));
    add_with_gaps(*plot_cell, canvas_container_, look::canvas_container_gaps, 1);
    // Under the chart and its toolbar, outside their framed box, which keeps
    // just the two: the data cursor's readout on a line of its own, always one
    // line high so that the chart does not move as the pointer comes and goes.
    readout_line_ = new QLabel(plot_frame_);
    readout_line_->setObjectName("readout_line");
    readout_line_->setTextFormat(Qt::PlainText);
    readout_line_->setContentsMargins(look::range_line_margins);
    readout_line_->setMinimumHeight(readout_line_->fontMetrics().height() + look::range_line_margins.top() +
                                    look::range_line_margins.bottom());
    readout_line_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    readout_line_->hide();  // with the first chart
    plot_cell->addWidget(readout_line_);
    // Then the figures of the rows in view: a line that wraps between its
    // items, never inside one, rather than widening the chart's pane.
    range_line_ = new QLabel(plot_frame_);
    range_line_->setObjectName("range_line");
    range_line_->setTextFormat(Qt::PlainText);
    range_line_->setContentsMargins(look::range_line_margins);
    range_line_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    range_line_->setWordWrap(true);
    range_line_->hide();  // with the first chart
    plot_cell->addWidget(range_line_);
    make_stretch_line();
    plot_cell->addWidget(stretch_line_);
    make_plan_line();
    plot_cell->addWidget(plan_line_);

    main_frame_->addWidget(stats_frame_);
    main_frame_->addWidget(plot_frame_);
    // The left pane keeps its width when the window grows; the chart pane takes the rest.
    main_frame_->setStretchFactor(0, 0);
    main_frame_->setStretchFactor(1, 1);
    const int main_width = look::window_width - look::main_area_gaps.left - look::main_area_gaps.right;
    main_frame_->setSizes({look::stats_pane_width, main_width - look::stats_pane_width - look::sash_width});
}

void App::connect_events() {
    new FileDrop(
        *root_, [this](const std::filesystem::path& path) { load_log(path); },
        [this](const std::vector<std::filesystem::path>& paths) { ask_and_compare_dropped(paths); });
    // Anywhere in the window, as in other desktop programs.
    auto* open = new QShortcut(QKeySequence::Open, root_, [this] { load_and_plot(); });
    open->setContext(Qt::WindowShortcut);
    auto* link = static_cast<LinkLabel*>(link_label_);
    QObject::connect(link, &LinkLabel::left_pressed, link,
                     [this] { desktop_.open_url(QUrl(QString::fromUtf8(build_settings::credit_url))); });
    QObject::connect(btn_load_, &QPushButton::clicked, btn_load_, [this] { load_and_plot(); });
    // `activated`, not a change of index: choosing the entry already shown redraws too.
    QObject::connect(cb_current_, &QComboBox::activated, cb_current_, [this] { on_color_change(); });
    QObject::connect(cb_temp_, &QComboBox::activated, cb_temp_, [this] { on_color_change(); });
    // `clicked`, not `toggled`: a click on the button already selected redraws too.
    const auto choose = [this](QRadioButton* button, SmoothingMode mode) {
        QObject::connect(button, &QRadioButton::clicked, button, [this, mode] {
            var_ma_type_ = mode;
            apply_ma_filter();
        });
    };
    choose(rb_ma_none_, SmoothingMode::Off);
    choose(rb_ma_5_, SmoothingMode::MA5);
    choose(rb_ma_10_, SmoothingMode::MA10);
}

QString App::get_color_hex(const QString& name) const { return color_hex(color_map_, name); }

chart::ChartColors App::selected_colors() const {
    return {QColor(get_color_hex(cb_current_->currentText())), QColor(get_color_hex(cb_temp_->currentText()))};
}

void App::set_ma_type(SmoothingMode mode) {
    var_ma_type_ = mode;
    QRadioButton* button = mode == SmoothingMode::MA5 ? rb_ma_5_ : mode == SmoothingMode::MA10 ? rb_ma_10_ : rb_ma_none_;
    button->setChecked(true);
}

void App::set_progress(double percent) {
    progress_var_ = percent >= 0.0 ? (percent <= 100.0 ? percent : 100.0) : 0.0;  // NaN reads as 0
    const int value = static_cast<int>(progress_var_ * (progress_steps / 100.0) + 0.5);
    // Forward in steps of a fiftieth at least, or to the end: the bar repaints
    // at once at each new value, and repainted for every chunk of a large log
    // it took a core's time from the reader's threads.
    const int shown = progress_bar_->value();  // -1 before the first value
    if (shown >= 0 && value > shown && value < shown + progress_steps / 50 && value < progress_steps) return;
    progress_bar_->setValue(value);
}

}  // namespace logview
