/*
 * Shows one log's phases, cycles and quality report as three tables with a fade chart, and lets
 * the user copy, save or compare them. show_analysis keeps a copy of the analysis in analysis_,
 * from which the tables, the chart, the clipboard text and the CSV are made. A table row's number
 * is used directly as an index into the phases or cycles there, so the rows must stay in the order
 * of those vectors. A typed capacity rates the cycles in analysis_ in place, and the tables are
 * then built from the rated cycles.
 */
#include "phases_window.h"

#include "app/desktop.h"
#include "chart/fade_chart.h"
#include "log/text/analysis_report.h"
#include "qt_text.h"
#include "text_table_view.h"

#include <QAction>
#include <QBoxLayout>
#include <QClipboard>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QScrollBar>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <utility>

namespace logview {
namespace {

// Whole-row selection matters to the compare button: selectedRows reports a row when all its
// columns are selected, which a single selected cell would not satisfy.
QTableWidget* make_table(QWidget* parent) {
    auto* table = new QTableWidget(parent);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

// Where the nominal capacity of logs with this header is remembered.
QString capacity_key(const QString& header) {
    // Hashing turns a header of any length into 40 hex digits. It also keeps slashes out of the
    // key, which QSettings would take as group separators. A header that differs by one character
    // gets a key of its own.
    return QStringLiteral("nominal_capacity/") +
           QString::fromLatin1(QCryptographicHash::hash(header.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// QSettings cannot be copied; returning it works because the object is built directly in the
// caller. Format and scope are fixed here so that show_analysis reads from the same place
// apply_capacity writes to.
QSettings remembered() { return QSettings(QSettings::IniFormat, QSettings::UserScope, "tavrel", "tavrel-reader"); }

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

}  // namespace

// Both desktop and folder are kept as references, so they must outlive the window. The child
// widgets belong to it through their Qt parent.
PhasesWindow::PhasesWindow(Desktop& desktop, QString& folder, QWidget* parent)
    : QWidget(parent, Qt::Window), desktop_(desktop), folder_(folder) {
    setObjectName("phases_window");
    setWindowTitle(QStringLiteral("Фазы и циклы"));
    resize(1300, 760);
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
    // The phases above, the cycles and the quality report side by side below:
    // all three grow with the window, sharing its height by the rows they hold (show_analysis).
    const auto section = [this](const QString& title, QTableWidget* table, QLayout* above = nullptr) {
        // What is passed as above goes between the caption and the table; the table's stretch of 1
        // gives it the height left over.
        auto* cell = new QVBoxLayout;
        cell->addWidget(caption(title, this));
        if (above) cell->addLayout(above);
        cell->addWidget(table, 1);
        return cell;
    };
    auto* capacity_row = new QHBoxLayout;
    capacity_ = new QLineEdit(this);
    capacity_->setObjectName("nominal_capacity");
    capacity_->setPlaceholderText(QStringLiteral("не задана"));
    capacity_->setMaximumWidth(120);
    auto* capacity_label = new QLabel(QStringLiteral("Номинальная ёмкость, А·ч:"), this);
    capacity_label->setBuddy(capacity_);
    capacity_row->addWidget(capacity_label);
    capacity_row->addWidget(capacity_);
    capacity_row->addStretch(1);
    tables_ = new QVBoxLayout;
    // The phases must be added first and the lower row second, since show_analysis sets the
    // stretches by the indexes 0 and 1. The equal stretches given here hold until it first runs.
    tables_->addLayout(section(QStringLiteral("Фазы"), phases_), 1);
    auto* lower = new QHBoxLayout;
    // The lower row shares its width 3:2:3 between cycles, fade chart and quality report, as far
    // as their minimum widths allow.
    lower->addLayout(section(QStringLiteral("Циклы"), cycles_, capacity_row), 3);
    fade_ = new chart::FadeChart(this);
    fade_->setMinimumWidth(280);
    fade_->setToolTip(QStringLiteral("Щелчок по точке показывает цикл; правая кнопка сохраняет график"));
    // With this policy Qt builds the context menu from the widget's own actions, so adding the
    // save action below is enough.
    fade_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* save_fade = new QAction(QStringLiteral("Сохранить график…"), fade_);
    fade_->addAction(save_fade);
    connect(save_fade, &QAction::triggered, this, &PhasesWindow::save_fade_chart);
    lower->addWidget(fade_, 2);
    lower->addLayout(section(QStringLiteral("Качество журнала"), quality_), 3);
    tables_->addLayout(lower, 1);
    column->addLayout(tables_, 1);

    auto* buttons = new QHBoxLayout;
    auto* copy = new QPushButton(QStringLiteral("Копировать"), this);
    auto* save = new QPushButton(QStringLiteral("Сохранить CSV…"), this);
    auto* compare = new QPushButton(QStringLiteral("Сравнить…"), this);
    compare->setObjectName("compare_cycles_button");
    compare->setToolTip(QStringLiteral("Выбранные циклы рядом, каждый от своего начала"));
    buttons->addStretch(1);
    buttons->addWidget(copy);
    buttons->addWidget(compare);
    buttons->addWidget(save);
    column->addLayout(buttons);
    connect(copy, &QPushButton::clicked, this, &PhasesWindow::copy_tables);
    connect(save, &QPushButton::clicked, this, &PhasesWindow::save_tables);
    // editingFinished comes on Enter or when the field loses focus, so a half-typed number is not
    // applied. setText does not emit it, so recalling a capacity in show_analysis does not write
    // it back to the settings.
    connect(capacity_, &QLineEdit::editingFinished, this, &PhasesWindow::apply_capacity);
    connect(compare, &QPushButton::clicked, this, [this] {
        std::vector<std::size_t> chosen;
        for (const QModelIndex& row : cycles_->selectionModel()->selectedRows())
            chosen.push_back(static_cast<std::size_t>(row.row()));
        // The selection need not come in table order: cycles picked as 3 and then 1 are sent as 1,
        // 3. If the table has no cycles, the signal still goes out, with an empty list.
        std::sort(chosen.begin(), chosen.end());
        if (chosen.empty())
            for (std::size_t i = 0; i < analysis_.cycles.size(); ++i) chosen.push_back(i);
        emit cycles_to_compare(chosen);
    });
    // A click on a point selects the cycle's row and then sends phase_chosen with the cycle's
    // first and last rows, so the receiver handles it like a double-clicked phase.
    connect(fade_, &chart::FadeChart::cycle_clicked, this, [this](std::size_t index) {
        if (index >= analysis_.cycles.size()) return;
        cycles_->selectRow(static_cast<int>(index));
        const LogCycle& cycle = analysis_.cycles[index];
        emit phase_chosen(cycle.first_row, cycle.last_row);
    });
    connect(phases_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (row < 0 || static_cast<std::size_t>(row) >= analysis_.phases.size()) return;
        const LogPhase& phase = analysis_.phases[static_cast<std::size_t>(row)];
        emit phase_chosen(phase.first_row, phase.last_row);
    });
}

void PhasesWindow::show_analysis(const LogAnalysis& analysis, const QString& log_name, const QString& header,
                                 const QString& skipped) {
    // The copy lets apply_capacity rate the cycles again long after this call, without touching
    // the caller's analysis.
    analysis_ = analysis;
    log_name_ = log_name;
    header_ = header;
    failure_->hide();
    setWindowTitle(QStringLiteral("Фазы и циклы — %1").arg(log_name));
    // The field is filled before rate_cycles because nominal_capacity reads the number from it.
    // Without a header there is no key to look under, so the field is emptied and the previous
    // log's capacity does not carry over.
    capacity_->setText(header_.isEmpty() ? QString() : remembered().value(capacity_key(header_)).toString());
    rate_cycles(analysis_.cycles, nominal_capacity());
    AnalysisTables tables = analysis_table_cells(analysis_, TableNumbers::shown);
    if (!skipped.isEmpty()) tables.quality.rows.push_back({"Пропущено строк", skipped.toStdString()});
    fill_table(*phases_, tables.phases);
    fill_table(*cycles_, tables.cycles);
    fill_table(*quality_, tables.quality);
    // One point per cycle, incomplete ones included with their flag, in the order of
    // analysis_.cycles, so that an index from a click finds its cycle.
    std::vector<chart::FadePoint> fade;
    for (const LogCycle& cycle : analysis_.cycles)
        fade.push_back({.charge_out_ah = cycle.charge_out_ah,
                        .efficiency_pct = cycle.efficiency_pct,
                        .complete = cycle.complete});
    fade_->set_cycles(std::move(fade));
    // The height goes by the rows each part holds, so that a part of few rows
    // does not take room another needs; each shows at least two rows.
    const auto weight = [](const QTableWidget* table) { return std::clamp(table->rowCount(), 4, 40); };
    tables_->setStretch(0, weight(phases_));
    tables_->setStretch(1, std::max(weight(cycles_), weight(quality_)));
    // Room for up to three rows under the header, and a scroll bar under them when the columns are wide.
    for (QTableWidget* table : {phases_, cycles_, quality_})
        table->setMinimumHeight(table->horizontalHeader()->sizeHint().height() +
                                std::clamp(table->rowCount(), 2, 3) * table->verticalHeader()->defaultSectionSize() +
                                table->horizontalScrollBar()->sizeHint().height() + 2 * table->frameWidth());
}

// Escape with a modifier held, like other keys, goes on to QWidget.
void PhasesWindow::keyPressEvent(QKeyEvent* event) {
    // Escape closes it, as it does a dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        close();
    else
        QWidget::keyPressEvent(event);
}

std::optional<double> PhasesWindow::nominal_capacity() const {
    QString text = capacity_->text().trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool number = false;
    const double value = text.toDouble(&number);
    if (!number || !(value > 0.0) || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The cycle table alone is filled again here; the phases, the quality report and the fade chart
// keep what show_analysis gave them.
void PhasesWindow::apply_capacity() {
    const std::optional<double> nominal = nominal_capacity();
    rate_cycles(analysis_.cycles, nominal);
    fill_table(*cycles_, analysis_table_cells(analysis_, TableNumbers::shown).cycles);
    if (header_.isEmpty()) return;
    QSettings settings = remembered();
    // The text is stored as typed, so "2,5" returns with its comma. An empty or unusable entry
    // removes the remembered value instead.
    if (nominal)
        settings.setValue(capacity_key(header_), capacity_->text().trimmed());
    else
        settings.remove(capacity_key(header_));
}

void PhasesWindow::show_failure(const QString& why, const QString& log_name) {
    // Must come before the label is set and shown, because show_analysis hides it. No header is
    // passed, so the capacity field is emptied and a number typed now is not remembered.
    show_analysis(LogAnalysis{}, log_name);
    failure_->setText(QStringLiteral("⚠ Фазы не найдены: ") + why);
    failure_->show();
}

void PhasesWindow::save_fade_chart() {
    // completeBaseName drops the last suffix alone: "run.1.csv" suggests "run.1_циклы.png".
    const QString name = QFileInfo(log_name_).completeBaseName() + QStringLiteral("_циклы.png");
    const auto path = desktop_.ask_save_file(this, QStringLiteral("Сохранить график циклов"),
                                             {{QStringLiteral("Изображение PNG"), QStringLiteral("*.png")},
                                              {QStringLiteral("Документ PDF"), QStringLiteral("*.pdf")},
                                              {QStringLiteral("Векторный рисунок SVG"), QStringLiteral("*.svg")}},
                                             folder_, name);
    if (!path) return;
    const QString file_name = qt_path(*path);
    if (!fade_->save_figure(file_name, log_name_)) {
        desktop_.show_error(this, QStringLiteral("❌ Ошибка"),
                            QStringLiteral("Не удалось записать файл '%1'").arg(file_name));
        return;
    }
    // Reached after a successful save, so a cancelled dialog or a failed write leaves the folder
    // as it was. Through the reference, the owner of the string sees the new folder too.
    folder_ = QFileInfo(file_name).absolutePath();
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
    // The byte-order mark tells spreadsheets that the text is UTF-8, not the locale's code page.
    const QByteArray bytes =
        QByteArray("\xEF\xBB\xBF") + QByteArray::fromStdString(analysis_tables(analysis_, ',', TableNumbers::exact));
    // Comparing the count with the size catches a short write. QFile buffers what it is given, so
    // flush is needed to bring out an error such as a full disk while it can still be reported.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
        !file.flush()) {
        desktop_.show_error(this, QStringLiteral("❌ Ошибка"),
                            QStringLiteral("Не удалось записать файл '%1': %2").arg(file_name, file.errorString()));
        return;
    }
    folder_ = QFileInfo(file_name).absolutePath();
}

}  // namespace logview
