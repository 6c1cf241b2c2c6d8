#include "phases_window.h"

#include "app/desktop.h"
#include "log/text/analysis_report.h"
#include "qt_text.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace logview {
namespace {

QTableWidget* make_table(QWidget* parent) {
    auto* table = new QTableWidget(parent);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

void fill(QTableWidget& table, const TextTable& cells) {
    table.clear();
    table.setColumnCount(static_cast<int>(cells.header.size()));
    table.setRowCount(static_cast<int>(cells.rows.size()));
    QStringList header;
    for (const std::string& name : cells.header) header << qt_text(name);
    table.setHorizontalHeaderLabels(header);
    for (std::size_t row = 0; row < cells.rows.size(); ++row)
        for (std::size_t column = 0; column < cells.rows[row].size(); ++column) {
            auto* item = new QTableWidgetItem(qt_text(cells.rows[row][column]));
            const bool number = column < cells.numeric.size() && cells.numeric[column];
            item->setTextAlignment(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
            table.setItem(static_cast<int>(row), static_cast<int>(column), item);
        }
    table.resizeColumnsToContents();
}

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

}  // namespace

PhasesWindow::PhasesWindow(Desktop& desktop, QString& folder, QWidget* parent)
    : QWidget(parent, Qt::Window), desktop_(desktop), folder_(folder) {
    setObjectName("phases_window");
    setWindowTitle(QStringLiteral("Фазы и циклы"));
    resize(1000, 640);
    auto* column = new QVBoxLayout(this);
    failure_ = new QLabel(this);
    failure_->setObjectName("analysis_failure");
    failure_->setTextFormat(Qt::PlainText);
    failure_->setWordWrap(true);
    failure_->hide();
    column->addWidget(failure_);
    phases_ = make_table(this);
    cycles_ = make_table(this);
    quality_ = make_table(this);
    column->addWidget(caption(QStringLiteral("Фазы"), this));
    column->addWidget(phases_, 3);
    column->addWidget(caption(QStringLiteral("Циклы"), this));
    column->addWidget(cycles_, 1);
    column->addWidget(caption(QStringLiteral("Качество журнала"), this));
    column->addWidget(quality_, 2);

    auto* buttons = new QHBoxLayout;
    auto* copy = new QPushButton(QStringLiteral("Копировать"), this);
    auto* save = new QPushButton(QStringLiteral("Сохранить CSV…"), this);
    buttons->addStretch(1);
    buttons->addWidget(copy);
    buttons->addWidget(save);
    column->addLayout(buttons);
    connect(copy, &QPushButton::clicked, this, &PhasesWindow::copy_tables);
    connect(save, &QPushButton::clicked, this, &PhasesWindow::save_tables);
    connect(phases_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (row < 0 || static_cast<std::size_t>(row) >= analysis_.phases.size()) return;
        const LogPhase& phase = analysis_.phases[static_cast<std::size_t>(row)];
        emit phase_chosen(phase.first_row, phase.last_row);
    });
}

void PhasesWindow::show_analysis(const LogAnalysis& analysis, const QString& log_name) {
    analysis_ = analysis;
    log_name_ = log_name;
    failure_->hide();
    setWindowTitle(QStringLiteral("Фазы и циклы — %1").arg(log_name));
    const AnalysisTables tables = analysis_table_cells(analysis_, TableNumbers::shown);
    fill(*phases_, tables.phases);
    fill(*cycles_, tables.cycles);
    fill(*quality_, tables.quality);
}

void PhasesWindow::show_failure(const QString& why, const QString& log_name) {
    show_analysis(LogAnalysis{}, log_name);
    failure_->setText(QStringLiteral("⚠ Фазы не найдены: ") + why);
    failure_->show();
}

void PhasesWindow::copy_tables() const {
    // What the window shows, cell for cell.
    QGuiApplication::clipboard()->setText(qt_text(analysis_tables(analysis_, '\t', TableNumbers::shown)));
}

void PhasesWindow::save_tables() {
    const QString name = QFileInfo(log_name_).completeBaseName() + QStringLiteral("_фазы.csv");
    const auto path = desktop_.ask_save_file(this, QStringLiteral("Сохранить таблицы фаз"),
                                             {{QStringLiteral("CSV files"), QStringLiteral("*.csv")}}, folder_, name);
    if (!path) return;
    const QString file_name = qt_path(*path);
    QFile file(file_name);
    // Full precision for other programs; the headers say rows are numbered from 0.
    const QByteArray bytes = QByteArray::fromStdString(analysis_tables(analysis_, ',', TableNumbers::exact));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
        !file.flush()) {
        desktop_.show_error(this, QStringLiteral("❌ Ошибка"),
                            QStringLiteral("Не удалось записать файл '%1': %2").arg(file_name, file.errorString()));
        return;
    }
    folder_ = QFileInfo(file_name).absolutePath();
}

}  // namespace logview
