/*
 * Builds the window that shows compared items as a chart over a table of figures, and saves that
 * chart to a file. Once built, the chart drives the readout and stretch labels through its
 * signals, while the buttons drive the chart. The desktop and the folder string are held by
 * reference and belong to the caller, so both must outlive the window.
 */
#include "compare_window.h"

#include "app/desktop.h"
#include "log/text/comparison_text.h"
#include "qt_text.h"
#include "text_table_view.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>

namespace logview {

CompareWindow::CompareWindow(Desktop& desktop, QString& folder, std::vector<chart::ComparedLog> logs,
                             const std::vector<ComparedFigures>& figures, const QStringList& left_out,
                             bool charge_shown, QWidget* parent)
    : QWidget(parent, Qt::Window), desktop_(desktop), folder_(folder) {
    setObjectName("compare_window");
    // Closing the window deletes it, so it has to be created with new, and a pointer to it is not
    // to be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Сравнение"));
    resize(1400, 900);
    // The names are copied out now because logs is moved into the chart before the table is
    // filled.
    std::vector<std::string> names;
    for (const chart::ComparedLog& log : logs) names.push_back(log.name.toStdString());

    auto* column = new QVBoxLayout(this);
    left_out_ = new QLabel(this);
    left_out_->setObjectName("compare_left_out");
    // File names and failure texts are shown as they are; Qt would otherwise guess the format and
    // could read a "<" as markup.
    left_out_->setTextFormat(Qt::PlainText);
    left_out_->setWordWrap(true);
    left_out_->setText(left_out.join(QLatin1Char('\n')));
    left_out_->setVisible(!left_out.isEmpty());
    column->addWidget(left_out_);

    auto* split = new QSplitter(Qt::Vertical, this);
    chart_ = new chart::CompareChart(std::move(logs), charge_shown, split);
    figures_ = new QTableWidget(split);
    figures_->setObjectName("compare_figures");
    figures_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    figures_->verticalHeader()->hide();
    fill_table(*figures_, comparison_cells(names, figures));
    split->addWidget(chart_);
    split->addWidget(figures_);
    // Extra height is shared three parts to the chart and one to the table.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);

    readout_ = new QLabel(this);
    readout_->setObjectName("compare_readout");
    readout_->setTextFormat(Qt::PlainText);
    connect(chart_, &chart::CompareChart::readout_changed, readout_, &QLabel::setText);

    stretch_ = new QLabel(this);
    stretch_->setObjectName("compare_stretch");
    stretch_->setTextFormat(Qt::PlainText);
    stretch_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stretch_->hide();
    // The signal only tells that something changed; the text is fetched from the chart, and an
    // empty one hides the line so that it takes no room.
    connect(chart_, &chart::CompareChart::stretch_changed, stretch_, [this] {
        stretch_->setText(chart_->stretch_text());
        stretch_->setVisible(!stretch_->text().isEmpty());
    });

    auto* buttons = new QHBoxLayout;
    auto* stretch_tool = new QPushButton(QStringLiteral("Участок"), this);
    stretch_tool->setObjectName("compare_stretch_tool");
    stretch_tool->setCheckable(true);
    stretch_tool->setToolTip(QStringLiteral("Щелчки ставят маркеры A и B; под графиком — цифры каждого между ними"));
    connect(stretch_tool, &QPushButton::toggled, chart_, [this](bool on) {
        chart_->set_stretch_tool(on);
        // Switching the tool off takes the markers away too, so none stay behind without the tool
        // that sets them.
        if (!on) chart_->clear_markers();
    });
    auto* whole = new QPushButton(QStringLiteral("Весь вид"), this);
    auto* save = new QPushButton(QStringLiteral("Сохранить…"), this);
    buttons->addWidget(readout_, 1);
    buttons->addWidget(stretch_tool);
    buttons->addWidget(whole);
    buttons->addWidget(save);
    column->addWidget(split, 1);
    column->addLayout(buttons);
    column->addWidget(stretch_);
    connect(whole, &QPushButton::clicked, chart_, &chart::CompareChart::show_all);
    connect(save, &QPushButton::clicked, this, &CompareWindow::save_figure);
}

void CompareWindow::save_figure() {
    const auto path = desktop_.ask_save_file(this, QStringLiteral("Сохранить сравнение"),
                                             {{QStringLiteral("Изображение PNG"), QStringLiteral("*.png")},
                                              {QStringLiteral("Документ PDF"), QStringLiteral("*.pdf")},
                                              {QStringLiteral("Векторный рисунок SVG"), QStringLiteral("*.svg")}},
                                             folder_, QStringLiteral("сравнение.png"));
    // A cancelled dialog leaves the folder as it was.
    if (!path) return;
    const QString file_name = qt_path(*path);
    if (!chart_->save_figure(file_name, windowTitle())) {
        desktop_.show_error(this, QStringLiteral("❌ Ошибка"),
                            QStringLiteral("Не удалось записать файл '%1'").arg(file_name));
        return;
    }
    // Reached only after a successful write. This changes the caller's own string, so the next
    // dialog that starts from it opens in this folder.
    folder_ = QFileInfo(file_name).absolutePath();
}

}  // namespace logview
