/*
 * Lets the user say which columns of a log hold time, current, temperature and voltage, and in
 * what units, and shows the effect before it is accepted. The lists start from an earlier choice
 * or from the plan already found. A change in one of them makes look_again() search for a plan
 * with the lists' values and keep the result in shown_, which show_plan() turns into a
 * description, a preview and the state of the OK button. run_column_plan_dialog() runs this
 * modally and hands back the choice, or nothing if the user cancels.
 */
#include "column_plan_dialog.h"

#include "log/util/load_failure.h"
#include "qt_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace logview {
namespace {

// Serves both as the text shown and as the stored value, by which chosen_value() knows that the
// matter is left to the search.
const QString as_found = QStringLiteral("как найдено");
constexpr int preview_rows = 10;

// Each item carries its value as data beside its text. Selecting and reading go by the data, so
// "мин" can be shown while "min" is passed on.
QComboBox* list_of(QWidget* parent, const QString& name, const std::vector<std::pair<QString, QString>>& items) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    for (const auto& [text, value] : items) list->addItem(text, value);
    return list;
}

// A list of the header's names, after `first` (text, value) items.
QComboBox* names_list(QWidget* parent, const QString& name, const std::vector<std::string>& names,
                      std::vector<std::pair<QString, QString>> first = {}) {
    for (const std::string& column : names) first.emplace_back(qt_text(column), qt_text(column));
    return list_of(parent, name, first);
}

// A value that is not in the list leaves the selection as it was, which in a newly filled list is
// the first item.
void select_value(QComboBox* list, const QString& value) {
    const int at = list->findData(value);
    if (at >= 0) list->setCurrentIndex(at);
}

// Just the as_found value becomes nullopt; other data is returned as it stands, so a unit left
// alone does not bind the search.
std::optional<std::string> chosen_value(const QComboBox* list) {
    const QString value = list->currentData().toString();
    if (value == as_found) return std::nullopt;
    return value.toStdString();
}

}  // namespace

ColumnPlanDialog::ColumnPlanDialog(QWidget* parent, const std::filesystem::path& log, const PlanSearch& found,
                                   const PlanChoice& chosen)
    : QDialog(parent), log_(log), shown_(found) {
    setWindowTitle(QStringLiteral("Столбцы журнала"));
    setObjectName("column_plan_dialog");
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("В строке заголовка нет столбцов elapsed_hms и current_A. "
                                            "Журнал можно прочитать так:"),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    const std::vector<std::string>& names = found.plan.names;
    const ColumnPlan& plan = found.plan;
    auto* form = new QFormLayout;
    // Time and current have no "нет" item, unlike temperature and voltage further down: a plan
    // cannot do without them.
    time_ = names_list(this, "time_column", names);
    time_unit_ = list_of(this, "time_unit",
                         {{as_found, as_found}, {"с", "s"}, {"мин", "min"}, {"ч", "h"}, {"мс", "ms"},
                          {"секунды с 1970-01-01", "epoch"}, {"дата и время", "date"}, {"Ч:ММ:СС", "hms"},
                          {"Nd Ч:М:С", "dhms"}});
    current_ = names_list(this, "current_column", names);
    current_unit_ = list_of(this, "current_unit", {{as_found, as_found}, {"A", "A"}, {"mA", "mA"}, {"uA", "uA"}});
    std::vector<std::pair<QString, QString>> signs{
        {as_found, as_found}, {"плюс — заряд", "charge"}, {"плюс — разряд", "discharge"}};
    // One more item for each column, for logs that keep the direction of the current apart from
    // its size: a column Mode gives the value "state:Mode".
    for (const std::string& column : names)
        signs.emplace_back("величина, знак по столбцу '" + qt_text(column) + "'", "state:" + qt_text(column));
    sign_ = list_of(this, "current_sign", signs);
    temperature_ = names_list(this, "temperature_column", names, {{"нет", ""}});
    voltage_ = names_list(this, "voltage_column", names, {{"нет", ""}});
    voltage_unit_ = list_of(this, "voltage_unit", {{as_found, as_found}, {"V", "V"}, {"mV", "mV"}});
    // An earlier choice goes before the plan's column. The units and the sign fall back to
    // as_found instead, so the form shows that they are still the search's to decide.
    select_value(time_, qt_text(chosen.time.value_or(plan.time.column.name)));
    select_value(time_unit_, chosen.time_unit ? qt_text(*chosen.time_unit) : as_found);
    select_value(current_, qt_text(chosen.current.value_or(plan.current.column.name)));
    select_value(current_unit_, chosen.current_unit ? qt_text(*chosen.current_unit) : as_found);
    select_value(sign_, chosen.current_sign ? qt_text(*chosen.current_sign) : as_found);
    select_value(temperature_, qt_text(chosen.temperature.value_or(plan.temperature ? plan.temperature->column.name : "")));
    select_value(voltage_, qt_text(chosen.voltage.value_or(plan.voltage ? plan.voltage->column.name : "")));
    select_value(voltage_unit_, chosen.voltage_unit ? qt_text(*chosen.voltage_unit) : as_found);
    form->addRow(QStringLiteral("Время:"), time_);
    form->addRow(QStringLiteral("Единица или вид времени:"), time_unit_);
    form->addRow(QStringLiteral("Ток:"), current_);
    form->addRow(QStringLiteral("Единица тока:"), current_unit_);
    form->addRow(QStringLiteral("Знак тока:"), sign_);
    form->addRow(QStringLiteral("Температура, °C:"), temperature_);
    form->addRow(QStringLiteral("Напряжение:"), voltage_);
    form->addRow(QStringLiteral("Единица напряжения:"), voltage_unit_);
    layout->addLayout(form);

    plan_text_ = new QLabel(this);
    plan_text_->setObjectName("plan_text");
    plan_text_->setWordWrap(true);
    plan_text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(plan_text_);
    preview_ = new QTableWidget(this);
    preview_->setObjectName("plan_preview");
    preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    preview_->verticalHeader()->hide();
    layout->addWidget(preview_, 1);
    remember_ = new QCheckBox(QStringLiteral("Запомнить для таких файлов"), this);
    remember_->setObjectName("remember_plan");
    layout->addWidget(remember_);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons_);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected after the selections above: each of those could otherwise start a search and reach
    // show_plan() before its label, table and buttons exist.
    for (QComboBox* list : {time_, time_unit_, current_, current_unit_, sign_, temperature_, voltage_, voltage_unit_})
        connect(list, &QComboBox::currentIndexChanged, this, [this] { look_again(); });
    resize(720, 560);
    // An earlier choice is searched for with the lists as they now stand; without one the result
    // passed in is shown as it is, saving a second search.
    if (!chosen.empty()) look_again();
    else show_plan();
}

// Columns come back by name even if the user did not touch them, while units and sign may be
// nullopt. With just the current's unit changed to mA, current_unit is "mA", time is the column
// shown and time_unit stays unset.
PlanChoice ColumnPlanDialog::choice() const {
    PlanChoice out;
    out.time = chosen_value(time_);
    out.time_unit = chosen_value(time_unit_);
    out.current = chosen_value(current_);
    out.current_unit = chosen_value(current_unit_);
    out.current_sign = chosen_value(sign_);
    out.temperature = chosen_value(temperature_);
    out.voltage = chosen_value(voltage_);
    out.voltage_unit = chosen_value(voltage_unit_);
    return out;
}

bool ColumnPlanDialog::remember() const { return remember_->isChecked(); }

void ColumnPlanDialog::look_again() {
    try {
        shown_ = find_column_plan(log_, choice());
    } catch (const LoadFailure& failure) {
        // The throw comes before shown_ is assigned, so it still holds the previous plan; the
        // outcome must be changed for show_plan() to leave that plan alone.
        shown_.outcome = PlanSearch::Outcome::refused;
        shown_.refusal = failure.message();
    }
    show_plan();
}

void ColumnPlanDialog::show_plan() {
    const bool planned = shown_.outcome == PlanSearch::Outcome::planned;
    // First answer, from the search alone; a failed preview below turns the button off again.
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(planned);
    // clear() removes the cells and headers but keeps the table's size, so the rows are dropped
    // separately. Done before the early return, so a refusal leaves no preview of the plan before
    // it.
    preview_->clear();
    preview_->setRowCount(0);
    if (!planned) {
        plan_text_->setText(QStringLiteral("Так журнал не прочитать: ") + qt_text(shown_.refusal));
        return;
    }
    QStringList lines;
    for (const std::string& line : describe_plan(shown_.plan)) lines << qt_text(line);
    try {
        // Reads actual rows by the plan, and can therefore fail where the search succeeded.
        const LogTable rows = preview_by_plan(log_, shown_.plan);
        const std::vector<std::string_view> shown_columns{columns::elapsed_hms, columns::timestamp_ms,
                                                          columns::current_A, columns::temperature_C,
                                                          columns::voltage_V};
        QStringList titles;
        // Columns missing from the table are passed over here and in the cell loop by the same
        // test, which keeps titles and cells in step. Without timestamp_ms, current_A is second in
        // both.
        for (const std::string_view name : shown_columns)
            if (rows.has_column(name)) titles << qt_text(name);
        preview_->setColumnCount(static_cast<int>(titles.size()));
        preview_->setHorizontalHeaderLabels(titles);
        // At most preview_rows rows: a log of 4 rows shows 4, one of 5000 shows 10.
        const int count = static_cast<int>(std::min<std::size_t>(rows.row_count(), preview_rows));
        preview_->setRowCount(count);
        for (int r = 0; r < count; ++r) {
            int c = 0;
            const auto row = static_cast<std::size_t>(r);
            for (const std::string_view name : shown_columns) {
                if (!rows.has_column(name)) continue;
                QString cell;
                // A column is read as text if it has a text form, otherwise as numbers. A missing
                // text or a NaN leaves the cell blank.
                if (const TextColumn* text = rows.text(name)) {
                    if (!text->is_missing(row)) cell = qt_text((*text)[row]);
                } else if (const double v = rows.numeric(name)[row]; !std::isnan(v)) {
                    // Twelve significant digits hide the noise of binary fractions:
                    // 0.30000000000000004 is shown as 0.3.
                    cell = QString::number(v, 'g', 12);
                }
                // The table takes ownership of the item. The column number moves on only here, so
                // a skipped column leaves no hole.
                preview_->setItem(r, c++, new QTableWidgetItem(cell));
            }
        }
        preview_->resizeColumnsToContents();
    } catch (const LoadFailure& failure) {
        // Added under the plan's description, so the user sees both what was tried and why it
        // failed.
        lines << QStringLiteral("Так журнал не прочитать: ") + qt_text(failure.message());
        buttons_->button(QDialogButtonBox::Ok)->setEnabled(false);
    }
    plan_text_->setText(lines.join('\n'));
}

std::optional<ColumnPlanAnswer> run_column_plan_dialog(QWidget* parent, const std::filesystem::path& log,
                                                       const PlanSearch& found, const PlanChoice& chosen) {
    ColumnPlanDialog dialog(parent, log, found, chosen);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The answer is copied out of the lists while the dialog, a local object, still exists.
    return ColumnPlanAnswer{dialog.choice(), dialog.remember()};
}

}  // namespace logview
