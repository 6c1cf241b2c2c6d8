#pragma once

#include "app/desktop.h"
#include "log/plan/column_plan.h"

#include <QDialog>

#include <filesystem>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QTableWidget;

namespace logview {

// "Столбцы журнала": the plan found for a log whose header lacks the design's
// names (per quantity its column, unit or form and sign rule; the rows left
// out) and its first rows read by it, for the user to accept or change. Every
// change looks for the plan again with what the user set.
class ColumnPlanDialog final : public QDialog {
public:
    ColumnPlanDialog(QWidget* parent, const std::filesystem::path& log, const PlanSearch& found,
                     const PlanChoice& chosen);

    // What the user set: every list left "как найдено" is unset.
    PlanChoice choice() const;
    bool remember() const;
    // The plan the dialog shows now (outcome planned, or refused with the reason shown).
    const PlanSearch& shown() const noexcept { return shown_; }

    QComboBox* time_column() const noexcept { return time_; }
    QComboBox* current_column() const noexcept { return current_; }
    QComboBox* current_sign() const noexcept { return sign_; }
    QTableWidget* preview() const noexcept { return preview_; }
    QLabel* plan_text() const noexcept { return plan_text_; }

private:
    void look_again();
    void show_plan();

    std::filesystem::path log_;
    PlanSearch shown_;
    QComboBox* time_ = nullptr;
    QComboBox* time_unit_ = nullptr;
    QComboBox* current_ = nullptr;
    QComboBox* current_unit_ = nullptr;
    QComboBox* sign_ = nullptr;
    QComboBox* temperature_ = nullptr;
    QComboBox* voltage_ = nullptr;
    QComboBox* voltage_unit_ = nullptr;
    QLabel* plan_text_ = nullptr;
    QTableWidget* preview_ = nullptr;
    QCheckBox* remember_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

// The dialog run modally: the answer, or nothing when cancelled.
std::optional<ColumnPlanAnswer> run_column_plan_dialog(QWidget* parent, const std::filesystem::path& log,
                                                       const PlanSearch& found, const PlanChoice& chosen);

}  // namespace logview
