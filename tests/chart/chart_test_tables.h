#pragma once
// Small logs built in memory for the chart tests.

#include <QString>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "log/table/log_table.h"
#include "support/test_tables.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace logview::chart::testing {

using test_support::counting_labels;
using test_support::missing;
using test_support::text_column;

// A log with elapsed_hms, current_A and, when given, temperature_C.
inline LogTable make_log(const std::vector<std::optional<std::string>>& labels, std::vector<double> current,
                         std::optional<std::vector<double>> temperature = std::nullopt) {
    return test_support::make_table({.current = std::move(current),
                                     .temperature = temperature ? std::move(*temperature) : std::vector<double>{},
                                     .labels = text_column(labels),
                                     .with_temperature = temperature.has_value()});
}

inline LogTable make_log(std::vector<double> current, std::optional<std::vector<double>> temperature = std::nullopt) {
    // Built in its own statement, so the size is read before current is moved from.
    const auto labels = counting_labels(current.size());
    return make_log(labels, std::move(current), std::move(temperature));
}

}  // namespace logview::chart::testing
