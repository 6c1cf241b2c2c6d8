#pragma once
// Small logs built in memory for tests.

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "log/table/log_table.h"
#include "log/util/hms_text.h"

namespace logview::test_support {

inline constexpr double missing = std::numeric_limits<double>::quiet_NaN();

// A log to build by hand. An empty temperature or stamps means that column
// is absent (unless asked for); empty labels mean "0", "1", ...
struct TestLog {
    std::vector<double> current;
    std::vector<double> stamps = {};
    std::vector<double> temperature = {};
    TextColumn labels = {};
    bool with_temperature = false;  // a temperature_C column even when `temperature` is empty
    std::vector<double> voltage = {};  // empty: no voltage_V column
};

inline LogTable make_table(TestLog log) {
    LogTable table;
    if (log.labels.size() == 0)
        for (std::size_t i = 0; i < log.current.size(); ++i) log.labels.push_back(std::to_string(i));
    table.add_column(std::string(columns::elapsed_hms), std::move(log.labels));
    table.add_column(std::string(columns::current_A), std::move(log.current));
    if (log.with_temperature || !log.temperature.empty())
        table.add_column(std::string(columns::temperature_C), std::move(log.temperature));
    if (!log.stamps.empty()) table.add_column(std::string(columns::timestamp_ms), std::move(log.stamps));
    if (!log.voltage.empty()) table.add_column(std::string(columns::voltage_V), std::move(log.voltage));
    return table;
}

// A text column; none for a missing cell.
inline TextColumn text_column(const std::vector<std::optional<std::string>>& cells) {
    TextColumn column;
    for (const auto& cell : cells) {
        if (cell)
            column.push_back(*cell);
        else
            column.push_missing();
    }
    return column;
}

// Labels 0:00:00, 0:00:01, ... one per row.
inline std::vector<std::optional<std::string>> counting_labels(std::size_t rows) {
    std::vector<std::optional<std::string>> labels;
    for (std::size_t i = 0; i < rows; ++i) labels.push_back(format_hms(std::uint64_t{i}));
    return labels;
}

}  // namespace logview::test_support
