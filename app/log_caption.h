#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

namespace logview {

// The line above the chart that names the log shown: "имя.csv — 374.3 МБ,
// 10 000 000 строк", the size in decimal units with one decimal (Б, КБ, МБ,
// ГБ), the rows with their digits in groups of three.
QString log_caption(const QString& file_name, std::uint64_t bytes, std::size_t rows);

}  // namespace logview
