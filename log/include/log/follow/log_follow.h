#pragma once
// Reading what a logger appends to a log that was read whole once: only the
// new bytes, from where the last complete record ended, through the reader's
// own grammar and conversions, so that the grown table equals a fresh read.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "log/follow/followed_file.h"
#include "log/table/log_table.h"
#include "log/index/time_positions.h"
#include "log/read/row_lines.h"

namespace logview {

// Bytes parsed by one step at most: a writer that caught up after a pause is
// read in pieces, so that the window repaints between them.
inline constexpr std::size_t follow_piece_bytes = std::size_t{4} << 20;
// A record still open after this many bytes (an unclosed quote) ends following.
inline constexpr std::size_t follow_open_record_limit = std::size_t{1} << 20;

// Why following ended: a short Russian sentence for the notice under the toolbar.
struct FollowStop {
    FileChange change = FileChange::unchanged;  // unchanged when a new row could not be read
    std::string message;
    std::uint64_t line = 0;  // the line of the file that could not be read; 0 when the file itself changed
};

// What one look at the file brought.
struct FollowStep {
    // Rows read, with the columns of the followed table; they replace the
    // table's rows from `first_row` on (one row before its end when the last
    // row read without its line end is read again with the rest).
    std::optional<LogTable> rows;
    std::size_t first_row = 0;
    bool more = false;                // bytes wait beyond this step's piece: step again soon
    std::vector<std::uint64_t> skipped_lines;  // rows skipped (set_skip_bad_rows), by their lines in the file
    // Where the rows read lie in the file, and the hash of their bytes: unless
    // none were read, or rows were skipped (their numbers are not the file's).
    std::optional<RowPlaces::Start> place;
    std::optional<FollowStop> stop;   // following has ended (rows may still hold the good rows before)
};

// Follows the file a table was read from. Holds no file open between steps.
class LogFollow {
public:
    // Finds where the rows of `table` end in the file at `path` now (one pass
    // over the file, as a load makes). A last row without a line end is
    // provisional: the next rows are read from its first byte. Throws
    // LoadFailure when the file cannot be read or no longer holds the table's rows.
    // `rows_skipped`: the table was read without that many of the file's
    // rows (a load without bad rows); following then skips such rows too.
    LogFollow(std::filesystem::path path, const LogTable& table, std::size_t rows_skipped = 0);

    const std::filesystem::path& path() const noexcept { return path_; }
    const FileIdentity& known() const noexcept { return known_; }
    // Where the next record begins, and the rows complete before it.
    std::uint64_t offset() const noexcept { return offset_; }
    std::size_t complete_rows() const noexcept { return rows_; }

    // Looks at the file and reads at most about `piece` new bytes: complete
    // records only (a last line without its end, a CR whose LF may follow, a
    // cut UTF-8 sequence or an open quoted field wait for the rest). Never throws
    // for what the file holds: shrinking, replacement, removal or a row the
    // reader rejects come back as `stop`.
    FollowStep step(std::size_t piece = follow_piece_bytes);

    // Skips the appended rows whose fault is theirs alone, as a load without
    // bad rows does (at most 1 % of a step's rows, at least one), instead of stopping.
    void set_skip_bad_rows(bool skip) noexcept { skip_bad_rows_ = skip; }

    // Where tests change the file between reading a step's bytes and checking them.
    void set_part_hooks(PartHooks hooks) { part_hooks_ = std::move(hooks); }

private:
    FollowStep stopped(FileChange change, std::string message, std::uint64_t line = 0);

    std::filesystem::path path_;
    std::string header_;        // the file's bytes up to the first record, header line included
    char separator_ = ',';      // of the log's dialect, found from its header line
    FileIdentity known_;
    std::uint64_t offset_ = 0;  // where the next record begins
    std::uint64_t line_ = 1;    // the line it begins on
    std::size_t rows_ = 0;      // complete rows before offset_
    bool provisional_ = false;  // the table holds one more row, read without its line end
    std::size_t held_ = 0;      // bytes after offset_ seen at the last step, not yet a record
    bool ended_ = false;
    PartHooks part_hooks_;
    bool skip_bad_rows_ = false;
    std::uint64_t header_lines_ = 0;  // the lines header_ spans
};

}  // namespace logview
