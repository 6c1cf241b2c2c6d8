#pragma once

#include "chart/compare_chart.h"
#include "log/stats/compared_figures.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QLabel;
class QTableWidget;

namespace logview {

class Desktop;

// Logs or cycles side by side, in a window of their own beside the main one:
// their curves overlaid against the time since each one's start, the readout
// under the pointer (a line per item), and a table of each item's figures
// beside its difference to the first. What could not be compared is named in
// a line above the chart.
class CompareWindow final : public QWidget {
    Q_OBJECT
public:
    // `figures` are the items' own, in the order of `logs`; `folder` gives the
    // folder the save dialog starts in and is told where a file was saved.
    CompareWindow(Desktop& desktop, QString& folder, std::vector<chart::ComparedLog> logs,
                  const std::vector<ComparedFigures>& figures, const QStringList& left_out, bool charge_shown,
                  QWidget* parent = nullptr);

    chart::CompareChart* chart() const noexcept { return chart_; }
    QTableWidget* figures_table() const noexcept { return figures_; }
    QLabel* readout_line() const noexcept { return readout_; }
    QLabel* left_out_line() const noexcept { return left_out_; }
    // Under the readout, while markers A and B are both set: each item's figures from A to B.
    QLabel* stretch_line() const noexcept { return stretch_; }

    // Asks where, then writes the chart as PNG, PDF or SVG.
    void save_figure();

private:
    Desktop& desktop_;
    QString& folder_;
    chart::CompareChart* chart_ = nullptr;
    QTableWidget* figures_ = nullptr;
    QLabel* readout_ = nullptr;
    QLabel* left_out_ = nullptr;
    QLabel* stretch_ = nullptr;
};

}  // namespace logview
