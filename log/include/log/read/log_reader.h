#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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
// The same, and where its rows lie in the file (for copy_row_lines).
LogTable read_log(const std::filesystem::path& path, const ProgressSink& sink, RowPlaces& places);
// The same, from bytes in memory.
LogTable read_log(const LogText& text, const ProgressSink& sink);

// A row a read skipped: its line (from 1) and why it cannot be read.
struct SkippedRow {
    std::uint64_t line = 0;
    std::string reason;
    friend bool operator==(const SkippedRow&, const SkippedRow&) = default;
};

// A read that skips the rows whose fault is theirs alone (LoadFailure::one_row:
// more fields than the header, text after a closing quote), at most
// max_skipped_rows of them; beyond that the first one's ParseError stands, as
// does every other failure. The rows skipped, in file order.
struct SkipBadRows {
    std::vector<SkippedRow> skipped;
};

// At most 1 % of the data lines counted are skipped, and at least one.
constexpr std::size_t max_skipped_rows(std::size_t data_lines) noexcept {
    return data_lines / 100 > 1 ? data_lines / 100 : 1;
}

// read_log with where its rows lie, skipping bad rows. The places of a log
// read with rows skipped hold no rows (copy_row_lines refuses them): their
// numbers are not the file's.
LogTable read_log(const std::filesystem::path& path, const ProgressSink& sink, RowPlaces& places, SkipBadRows& bad);
// The same from bytes in memory.
LogTable read_log(const LogText& text, const ProgressSink& sink, SkipBadRows& bad);

// Receives a log's rows while it is read, a chunk at a time in file order:
// rows [first, rows.row_count()) of `rows` are the log's rows from `log_row`
// on, and when `first` is 1, row 0 is the log's row before them (for the
// interval to it). A log_row of 0 starts the log afresh: a file cut short
// while it is read is read again from its top.
using RowsSink = std::function<void(const LogTable& rows, std::size_t first, std::size_t log_row)>;

// A log read without its rows kept: its columns by name (LogTable::NotRead)
// and how many rows it has.
struct StreamedLog {
    LogTable columns;
    std::size_t rows = 0;
};

// Reads a log as read_log does (counted, parsed and refused alike), but hands
// the rows' numeric columns (current_A, temperature_C, timestamp_ms) to `rows`
// a chunk at a time instead of keeping them: a summary over 100 M rows needs
// no more memory than a few chunks. The sink runs on the calling thread.
StreamedLog stream_log_numbers(const std::filesystem::path& path, const RowsSink& rows);
// The same, skipping bad rows as read_log does.
StreamedLog stream_log_numbers(const std::filesystem::path& path, const RowsSink& rows, SkipBadRows& bad);

}  // namespace logview
