#pragma once
// Small logs built in memory for the chart tests.

#include <QString>

#include <cmath>
#include <ostream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "log/table/log_table.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace logview::chart::testing {

inline constexpr double missing = std::numeric_limits<double>::quiet_NaN();

// Labels 0:00:00, 0:00:01, ... one per row.
inline std::vector<std::optional<std::string>> counting_labels(std::size_t rows) {
    std::vector<std::optional<std::string>> labels;
    for (std::size_t i = 0; i < rows; ++i) {
        const std::size_t s = i % 60, m = i / 60 % 60, h = i / 3600;
        labels.push_back(std::to_string(h) + ":" + (m < 10 ? "0" : "") + std::to_string(m) + ":" + (s < 10 ? "0" : "") +
                         std::to_string(s));
    }
    return labels;
}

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

// A log with elapsed_hms, current_A and, when given, temperature_C.
inline LogTable make_log(const std::vector<std::optional<std::string>>& labels, std::vector<double> current,
                         std::optional<std::vector<double>> temperature = std::nullopt) {
    LogTable table;
    table.add_column(std::string(columns::elapsed_hms), text_column(labels));
    table.add_column(std::string(columns::current_A), std::move(current));
    if (temperature) table.add_column(std::string(columns::temperature_C), std::move(*temperature));
    return table;
}

inline LogTable make_log(std::vector<double> current, std::optional<std::vector<double>> temperature = std::nullopt) {
    const auto labels = counting_labels(current.size());
    return make_log(labels, std::move(current), std::move(temperature));
}

}  // namespace logview::chart::testing
