#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>

#include "log/log_table.h"

namespace logview {

// Receives the share of data lines parsed so far, in percent (nominally 0..100).
using ProgressSink = std::function<void(double percent)>;

// Rows parsed between two progress reports.
inline constexpr std::size_t chunk_size = 5000;

// Number of text lines in the file minus one for the header. A line ends at
// LF, CRLF or a lone CR; a last line without an end counts. Throws LoadFailure
// when the file cannot be opened or read, or is not valid UTF-8.
std::size_t count_data_lines(const std::filesystem::path& path);

// Reads a comma-separated log (UTF-8, header line first) into a table,
// reporting progress to `sink` (may be empty) after every chunk of chunk_size
// rows. Throws LoadFailure when the file cannot be opened or read, is not valid
// UTF-8, has no header line, or has a row the CSV parser rejects; nothing of a
// partly read file is kept.
LogTable read_log(const std::filesystem::path& path, const ProgressSink& sink);

}  // namespace logview
