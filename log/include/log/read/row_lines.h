#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace logview {

// Which file a log was read from and as what: identity, size and the times
// of its last change (of its bytes, and of its bytes or its entry) when
// reading began, in nanoseconds. Two equal marks: the same bytes, as far as
// the file system tells.
struct FileMark {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;
    friend bool operator==(const FileMark&, const FileMark&) = default;
};

// The mark of `path` now; throws LoadFailure when it cannot be looked at.
FileMark file_mark(const std::filesystem::path& path);

// Where a log's rows lie in its file, as its reader counted them: where every
// step-th row begins (row k * step, its byte offset and line), and the end of
// the header line. Enough to find any row's bytes again by the CSV grammar
// from the nearest start, without an offset per row. With `hashed`, each
// start also holds the hash of its bytes as the reader parsed them, and the
// header's too, so that rows are copied back only while their bytes are the
// ones read, however the rest of the file changed (grew, above all). Without,
// the rows are copied back only from a file whose mark is still `mark`.
struct RowPlaces {
    struct Start {
        std::uint64_t offset = 0;
        std::uint64_t line = 0;
        std::size_t row = 0;
        std::uint64_t end = 0;   // with `hashed`: the end of the bytes hashed, from offset
        std::uint64_t hash = 0;  // with `hashed`: of bytes [offset, end)
    };
    std::filesystem::path path;
    FileMark mark;
    char separator = ',';
    std::uint64_t header_begin = 0;  // the header line's first byte: lines before it are no part of the log
    std::uint64_t header_end = 0;  // rows start here: the bytes before are the header line (a byte-order mark too)
    std::vector<Start> starts;     // empty when the log has no header line
    bool hashed = false;
    std::uint64_t header_hash = 0;  // with `hashed`: of bytes [header_begin, header_end)

    // Rows from `start.row` on were read again from `start` (appended to the
    // file, the last of them perhaps once more with the rest of its line):
    // the starts of those rows give way to it. Nothing unless `hashed` and
    // some rows have places.
    void grow(const Start& start);
};

// What copy_row_lines did.
enum class RowLinesResult { written, file_changed, failed };

// Writes to `out` the log's header line and rows first..last (inclusive,
// numbered from 0) exactly as the file holds them, byte for byte (with the
// line end of each, the last row's included when the file has one), read back
// from the file by `places`. When those bytes are not the ones read any more
// (hashed places), or the file's mark is not places.mark any more (others),
// or the file does not hold those rows, nothing is written and the result is
// file_changed; a file that cannot be read or written is `failed` with the
// system's reason in `message`. `out` is written as a whole or not at all.
RowLinesResult copy_row_lines(const RowPlaces& places, std::size_t first, std::size_t last,
                              const std::filesystem::path& out, std::string& message);

// Whether copy_row_lines would find rows first..last as read, told before
// anything is written: `written` when they are, else as copy_row_lines.
RowLinesResult check_row_lines(const RowPlaces& places, std::size_t first, std::size_t last, std::string& message);

}  // namespace logview
