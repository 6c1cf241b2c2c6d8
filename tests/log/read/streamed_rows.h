#pragma once
// The rows stream_log_numbers hands over, gathered into one table, for tests
// that hold a streamed read against a whole one.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "log/read/log_reader.h"

namespace logview::test_support {

// The log's columns as the stream names them: the numeric ones with every row
// handed over, in order, the others NotRead. A read started again (log_row 0)
// starts the gathering again.
inline LogTable gathered(const std::function<StreamedLog(const RowsSink&)>& stream) {
    std::map<std::string, std::vector<double>> numbers;
    std::size_t gathered_rows = 0;
    const StreamedLog log = stream([&](const LogTable& rows, std::size_t first, std::size_t log_row) {
        if (log_row == 0) numbers.clear(), gathered_rows = 0;
        EXPECT_EQ(log_row, gathered_rows) << "rows handed over out of order";
        EXPECT_LE(first, std::size_t{1});
        for (const std::string& name : rows.column_names()) {
            if (!LogTable::is_numeric_name(name)) continue;
            const std::span<const double> values = rows.numeric(name);
            numbers[name].insert(numbers[name].end(), values.begin() + static_cast<std::ptrdiff_t>(first), values.end());
        }
        gathered_rows = log_row + rows.row_count() - first;
    });
    EXPECT_EQ(gathered_rows, log.rows);
    std::vector<std::string> names = log.columns.column_names();
    std::vector<LogTable::Column> columns;
    for (const std::string& name : names) {
        if (LogTable::is_numeric_name(name))
            columns.emplace_back(NumberColumn(numbers[name].begin(), numbers[name].end()));
        else
            columns.emplace_back(LogTable::NotRead{});
    }
    return LogTable(std::move(names), std::move(columns), TextColumn{});
}

}  // namespace logview::test_support
