#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "read/csv_dialect.h"
#include "log/util/load_failure.h"
#include "read/log_source.h"

namespace logview {

// Where a run of rows begins: a record start outside quotes, the line it is
// on and the number of its first row. Reading can resume at any such place
// with a fresh parser.
struct ReadPosition {
    std::uint64_t offset = 0;
    std::uint64_t line = 1;
    std::size_t row = 0;
};

// What one pass over the whole text finds before it is parsed.
struct RecordCount {
    std::uint64_t lines = 0;       // text lines, the header line included
    std::uint64_t data_begin = 0;  // 3 after a byte-order mark, else 0
    CsvDialect dialect;            // found from the header record; the whole text is counted by it
    std::size_t rows = 0;          // records after the header
    // Chunk k holds rows [k * rows_per_chunk, (k + 1) * rows_per_chunk); chunk 0
    // begins after the header line. Every start follows a line end: none is
    // at the end of a last line without one, which a growing file may continue.
    // Empty when no header line with its line end was found.
    std::vector<ReadPosition> chunks;
    // Text that is not UTF-8, found at byte `stop`; nothing after it was counted.
    std::optional<LoadFailure> failure;
    std::uint64_t stop = 0;
};

// Counts lines (LF, CRLF, lone CR; a last line without an end counts too),
// checks UTF-8, and follows the CSV grammar (csv_grammar.h, as CsvParser
// does) in the dialect of the header record (detect_dialect), to find where
// every rows_per_chunk-th record ends. After text that breaks the grammar (a
// quoted field followed by text) only lines are counted: parsing reports it.
// A text of parallel_bytes or more is counted in two halves on two cores.
RecordCount count_records(const LogSource& source, std::size_t rows_per_chunk,
                          std::uint64_t parallel_bytes = std::uint64_t{8} << 20);

// Where a log's rows begin when its header line is not its first: the first
// byte after the header line, the lines up to there, the dialect the rows are
// split by, and whether they are UTF-8 (else the bytes of a single-byte code page).
struct RowsStart {
    std::uint64_t offset = 0;
    std::uint64_t lines_before = 0;
    CsvDialect dialect;
    bool utf8 = true;
};

// As count_records, of the rows from `start` on, without a header record:
// chunk 0 begins at start.offset, lines are numbered in the whole text, and
// `lines` counts those before too.
RecordCount count_rows_from(const LogSource& source, std::size_t rows_per_chunk, const RowsStart& start,
                            std::uint64_t parallel_bytes = std::uint64_t{8} << 20);

}  // namespace logview
