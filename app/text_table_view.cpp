/*
 * Rebuilds a table widget from text cells, sizing it before any item is set.
 */
#include "text_table_view.h"

#include "qt_text.h"

#include <QTableWidget>

namespace logview {

void fill_table(QTableWidget& table, const TextTable& cells) {
    // Drops the old items and headers but keeps the dimensions, hence the counts set next.
    table.clear();
    table.setColumnCount(static_cast<int>(cells.header.size()));
    table.setRowCount(static_cast<int>(cells.rows.size()));
    QStringList header;
    for (const std::string& name : cells.header) header << qt_text(name);
    table.setHorizontalHeaderLabels(header);
    for (std::size_t row = 0; row < cells.rows.size(); ++row)
        for (std::size_t column = 0; column < cells.rows[row].size(); ++column) {
            // The table takes ownership in setItem.
            auto* item = new QTableWidgetItem(qt_text(cells.rows[row][column]));
            // Columns beyond the end of numeric count as text.
            const bool number = column < cells.numeric.size() && cells.numeric[column];
            item->setTextAlignment(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
            table.setItem(static_cast<int>(row), static_cast<int>(column), item);
        }
    table.resizeColumnsToContents();
}

}  // namespace logview
