#pragma once

#include "log/analysis/log_analysis.h"

#include <QString>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;
class QLabel;
class QVBoxLayout;
class QLineEdit;
class QTableWidget;

namespace logview {
namespace chart {
class FadeChart;
}

class Desktop;

// The phases, the cycles and the quality report of the log shown, in a window
// of their own beside the main one (not modal), numbers written for reading and
// right-aligned; Escape closes it. "Копировать" puts the three tables on the clipboard as
// tab-separated text, as shown; "Сохранить CSV…" writes them to a file with
// every number in full precision, after a UTF-8 byte-order mark; a double click on a phase asks for the
// chart to show it. A nominal capacity typed above the cycles (А·ч) adds their
// equivalent full cycles and C-rates; it is remembered for logs of the same
// header (the same tester writes them), in the user's settings.
class PhasesWindow final : public QWidget {
    Q_OBJECT
public:
    // `folder` gives the folder the save dialog starts in and is told where a file was saved.
    PhasesWindow(Desktop& desktop, QString& folder, QWidget* parent = nullptr);

    // Shows the analysis of the log named `log_name` in place of the one before;
    // `header` (the log's column names) recalls the nominal capacity entered for such logs.
    // `skipped`: the rows the log was loaded without, "1 (строка 959)", a row of the quality report; empty: none.
    void show_analysis(const LogAnalysis& analysis, const QString& log_name, const QString& header = {},
                       const QString& skipped = {});
    // The analysis of the log named `log_name` failed: empty tables and the reason above them.
    void show_failure(const QString& why, const QString& log_name);
    // The reason the last analysis failed; hidden when it succeeded.
    QLabel* failure_label() const noexcept { return failure_; }
    const LogAnalysis& analysis() const noexcept { return analysis_; }

    void copy_tables() const;
    void save_tables();

    QTableWidget* phases_table() const noexcept { return phases_; }
    QTableWidget* cycles_table() const noexcept { return cycles_; }
    QTableWidget* quality_table() const noexcept { return quality_; }
    QLineEdit* capacity_field() const noexcept { return capacity_; }
    // Beside the cycle table: each cycle's charge out and efficiency against
    // its number; a click on a point chooses that cycle (selected in the
    // table, shown on the chart); its context menu saves it.
    chart::FadeChart* fade_chart() const noexcept { return fade_; }
    // Asks where, then writes the fade chart as PNG, PDF or SVG.
    void save_fade_chart();

signals:
    // Rows first_row..last_row (inclusive) of the phase the user double-clicked.
    void phase_chosen(std::size_t first_row, std::size_t last_row);
    // "Сравнить…": the cycles (0-based) chosen in their table, every cycle when none is.
    void cycles_to_compare(const std::vector<std::size_t>& cycles);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The capacity typed (a point or a comma), or none when the field is empty or not a positive number.
    std::optional<double> nominal_capacity() const;
    // Rates the cycles against the capacity typed, shows them and remembers it for the header.
    void apply_capacity();

    Desktop& desktop_;
    QString& folder_;
    LogAnalysis analysis_;
    QString log_name_;
    QTableWidget* phases_ = nullptr;
    QTableWidget* cycles_ = nullptr;
    QTableWidget* quality_ = nullptr;
    QVBoxLayout* tables_ = nullptr;  // captions and tables, in turn
    QLabel* failure_ = nullptr;
    QLineEdit* capacity_ = nullptr;
    chart::FadeChart* fade_ = nullptr;
    QString header_;
};

}  // namespace logview
