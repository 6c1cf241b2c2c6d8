/*
 * Turns a table column into doubles, with NaN where a cell has no number, and lists the rows whose
 * text is present but unreadable. Rows before `first` keep their earlier results, so a table that
 * has grown can be read on from there. Columns the table already holds as numbers are copied; text
 * columns are parsed in shares of rows spread over the cores, whose findings are joined at the
 * end.
 */
#include "log/read/column_numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "csv/missing_markers.h"
#include "log/util/shared_tasks.h"
#include "read/decimal_number.h"

namespace logview {
namespace {

// The rows a share of the reading takes: a block of the table's text columns.
constexpr std::size_t share_rows = TextColumn::block_rows;

// The pairing of semicolon_dialect: "1,5" reads as 1.5 where ';' separates the fields, and "1.5"
// still does too.
char decimal_point_of(const LogTable& table) noexcept { return table.separator() == ';' ? ',' : '.'; }

}  // namespace

void read_column_numbers(const LogTable& table, std::size_t column, std::size_t first, ColumnNumbers& into,
                         const ProgressSink& progress) {
    const std::size_t rows = table.row_count();
    // Starting beyond the values already held would leave a gap of unread rows.
    first = std::min({first, into.values.size(), rows});
    // The cells read again are judged afresh.
    into.not_number_rows.erase(std::lower_bound(into.not_number_rows.begin(), into.not_number_rows.end(), first),
                               into.not_number_rows.end());
    const std::span<const double> numeric = table.numeric(table.column_names().at(column));
    if (!numeric.empty()) {
        into.values.resize(first);
        into.values.insert(into.values.end(), numeric.begin() + static_cast<std::ptrdiff_t>(first), numeric.end());
        return;
    }
    // Sized before the shares run, since they write by index; each share has its own rows and its
    // own not_numbers list, so they need no lock.
    into.values.resize(rows);
    const DecimalReader read_decimal = decimal_reader(decimal_point_of(table));
    // Rounded up: 250 rows in shares of 100 would make three, the last with 50 rows.
    const std::size_t shares = (rows - first + share_rows - 1) / share_rows;
    std::vector<std::vector<std::size_t>> not_numbers(shares);
    const auto read_share = [&](std::size_t share) {
        const std::size_t from = first + share * share_rows, to = std::min(rows, from + share_rows);
        for (std::size_t row = from; row < to; ++row) {
            const std::optional<std::string> cell = table.text_cell(column, row);
            double value = std::numeric_limits<double>::quiet_NaN();
            // A missing cell stays NaN without being listed as unreadable.
            if (cell && !is_missing_marker(*cell)) {
                value = read_decimal(*cell);
                if (std::isnan(value)) not_numbers[share].push_back(row);
            }
            into.values[row] = value;
        }
    };
    // With progress to tell, the shares are read in steps, each on all cores
    // (a round of shares per core at least, so that none waits long for the others).
    const std::size_t per_step =
        progress ? std::max((shares + column_progress_steps - 1) / column_progress_steps, task_threads()) : shares;
    for (std::size_t done = 0; done < shares;) {
        const std::size_t count = std::min(per_step, shares - done);
        share_tasks(count > 1, count, [&](std::size_t k) { read_share(done + k); });
        done += count;
        if (progress) progress(100.0 * static_cast<double>(done) / static_cast<double>(shares));
    }
    // Joined in share order, whichever share finished first, so the rows stay ascending.
    for (const std::vector<std::size_t>& rows_of_share : not_numbers)
        into.not_number_rows.insert(into.not_number_rows.end(), rows_of_share.begin(), rows_of_share.end());
}

bool starts_with_numbers(const LogTable& table, std::size_t column, std::size_t cells) {
    if (!table.numeric(table.column_names().at(column)).empty()) return true;
    const DecimalReader read_decimal = decimal_reader(decimal_point_of(table));
    std::size_t seen = 0;
    for (std::size_t row = 0; row < table.row_count() && seen < cells; ++row) {
        const std::optional<std::string> cell = table.text_cell(column, row);
        // Missing cells do not count towards `cells`, so the scan may run far down the table; a
        // column with nothing but missing cells gives true.
        if (!cell || is_missing_marker(*cell)) continue;
        if (std::isnan(read_decimal(*cell))) return false;
        ++seen;
    }
    return true;
}

}  // namespace logview
