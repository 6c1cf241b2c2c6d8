#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>

#include "log/read/row_lines.h"
#include "log/table/log_table.h"

namespace logview {

// Receives the share of data lines parsed so far, in percent (nominally 0..100).
using ProgressSink = std::function<void(double percent)>;

// Rows parsed between two progress reports.
inline constexpr std::size_t chunk_size = TextColumn::block_rows;

// A header line naming more columns than this is refused: no log has that
// many, and each column costs memory before any row is read.
inline constexpr std::size_t max_columns = 16384;

// A log's bytes in memory, and the name that messages give it in place of a path.
struct LogText {
    std::string_view bytes;
    std::string_view name = "(текст в памяти)";
};

// Number of text lines in the file minus one for the header. A line ends at
// LF, CRLF or a lone CR; a last line without an end counts. Throws LoadFailure
// when the file cannot be opened or read, is not a regular file, or is not
// valid UTF-8.
std::size_t count_data_lines(const std::filesystem::path& path);

// Reads a comma-separated log (UTF-8, header line first) into a table. The
// text is counted once (lines, UTF-8, where chunks of chunk_size rows begin),
// then the chunks are parsed on all cores. `sink` (may be empty) is called on
// the calling thread only, after each chunk in file order. Throws LoadFailure
// when the file cannot be opened or read or is not a regular file, is not
// valid UTF-8, has no header line, or has a row the CSV parser rejects: the
// first such failure in file order, with its line; nothing of a partly read
// file is kept.
LogTable read_log(const std::filesystem::path& path, const ProgressSink& sink);
// Which columns' values a read keeps: all, or the numeric ones only (current_A,
// temperature_C, timestamp_ms), the others standing in the table by name alone
// (LogTable::NotRead), for a summary that needs nothing else. A log is
// counted, parsed and refused alike either way.
enum class ReadValues : bool { all, numbers };
LogTable read_log(const std::filesystem::path& path, const ProgressSink& sink, ReadValues values);
// The same, and where its rows lie in the file (for copy_row_lines).
LogTable read_log(const std::filesystem::path& path, const ProgressSink& sink, RowPlaces& places);
LogTable read_log(const LogText& text, const ProgressSink& sink);

}  // namespace logview
