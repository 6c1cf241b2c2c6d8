#include "log/follow/log_follow.h"

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "csv/csv_grammar.h"
#include "csv/csv_parser.h"
#include "log/util/load_failure.h"
#include "log/read/log_reader.h"
#include "read/log_source.h"
#include "read/record_count.h"
#include "util/byte_hash.h"

namespace logview {
namespace {

// Where each complete record of a text ends and the line it began on.
struct RecordEnds {
    std::string_view text;
    std::vector<std::size_t> ends;
    std::vector<std::uint64_t> lines;
    CsvParser& parser;
    std::size_t limit = static_cast<std::size_t>(-1);
    bool broken_records = false;  // a record with text after a closing quote is a record (to be skipped)

    bool on_record(std::span<const CsvField> fields, std::size_t) {
        // The last field's bytes end where the record's line end begins.
        const CsvField& last = fields.back();
        const char* const end = last.raw.data() + last.raw.size();
        const char* const text_end = text.data() + text.size();
        ends.push_back(static_cast<std::size_t>(end - text.data()) +
                       (end < text_end ? line_end_length(end, text_end) : 0));
        lines.push_back(parser.record_line());
        return ends.size() < limit;
    }

    bool on_bad_record(const CsvError& error) {
        if (!broken_records) throw error;
        ends.push_back(parser.bad_record_end());
        lines.push_back(parser.record_line());
        return ends.size() < limit;
    }
};

// What the reader found wrong at a line of the piece: without that line,
// which counts from the piece, not from the file.
std::string reason_of(const LoadFailure& failure) { return failure.line() != 0 ? failure.reason() : failure.message(); }

constexpr std::string_view piece_name = "новые строки";

}  // namespace

LogFollow::LogFollow(std::filesystem::path path, const LogTable& table, std::size_t rows_skipped)
    : path_(std::move(path)), skip_bad_rows_(rows_skipped > 0) {
    const LogSource source(path_);
    const RecordCount count = count_records(source, chunk_size);
    if (count.failure) throw *count.failure;
    if (count.chunks.empty()) throw LoadFailure::in_file(FailureKind::follow, path_.string(), 0, "нет строки заголовка");
    known_ = identify_file(path_);
    separator_ = count.dialect.separator;
    const std::size_t rows = table.row_count() + rows_skipped;  // the file's records
    if (rows == 0 || count.rows < rows)
        throw LoadFailure::naming(FailureKind::follow, "", path_.string(), " короче, чем был при загрузке");
    header_.resize(static_cast<std::size_t>(count.chunks.front().offset));
    header_.resize(source.read(0, header_.data(), header_.size()));
    for (std::size_t i = 0; i < header_.size(); ++i)
        if (counts_a_line(header_[i], i > 0 && header_[i - 1] == '\r')) ++header_lines_;

    // From the chunk holding the last row, to the end of that row.
    std::size_t chunk = std::min((rows - 1) / chunk_size, count.chunks.size() - 1);
    while (chunk > 0 && count.chunks[chunk].row > rows - 1) --chunk;
    const ReadPosition& from = count.chunks[chunk];
    const std::optional<std::string> read = read_unchanged_part(path_, from.offset, known_.size - from.offset);
    if (!read) throw LoadFailure::naming(FailureKind::follow, "", path_.string(), " изменился во время чтения");
    const std::string& text = *read;
    CsvParser parser(from.line, separator_);
    RecordEnds ends{text, {}, {}, parser, rows - from.row, skip_bad_rows_};
    const std::size_t consumed = parser.parse(text, CsvEnd::more, ends);
    offset_ = from.offset;
    line_ = from.line;
    rows_ = from.row + ends.ends.size() - rows_skipped;
    if (ends.ends.size() == rows - from.row) {
        offset_ += ends.ends.back();
        line_ = parser.line();
    } else if (ends.ends.size() + 1 == rows - from.row) {
        // The last row was read without its line end: read it again with what follows.
        offset_ += consumed;
        line_ = parser.line();
        provisional_ = true;
    } else {
        throw LoadFailure::naming(FailureKind::follow, "", path_.string(),
                                  " больше не содержит строк, прочитанных при загрузке");
    }
}

FollowStep LogFollow::stopped(FileChange change, std::string message, std::uint64_t line) {
    ended_ = true;
    FollowStep step;
    step.stop = FollowStop{change, std::move(message), line};
    return step;
}

FollowStep LogFollow::step(std::size_t piece) {
    if (ended_) return {};
    const FileCheck check = check_file(path_, known_);
    switch (check.change) {
        case FileChange::shrunk:
            return stopped(check.change, "файл стал короче — его перезаписали или обрезали");
        case FileChange::replaced:
            return stopped(check.change, "файл заменён другим");
        case FileChange::vanished:
            return stopped(check.change, "файл удалён или переименован");
        case FileChange::unreadable:
            return stopped(check.change, "файл не читается: " + check.reason);
        case FileChange::unchanged:
        case FileChange::grown:
            break;
    }
    known_ = check.now;
    if (known_.size < offset_) return stopped(FileChange::shrunk, "файл стал короче — его перезаписали или обрезали");
    const std::uint64_t available = known_.size - offset_;
    if (available <= held_) return {};

    std::string text;
    try {
        std::optional<std::string> part = read_unchanged_part(
            path_, offset_, std::min<std::uint64_t>(available, std::max(piece, 2 * held_)), part_hooks_);
        if (!part) return stopped(FileChange::replaced, "файл изменился во время чтения");
        text = std::move(*part);
    } catch (const LoadFailure& failure) {
        return stopped(FileChange::unreadable, "файл не читается: " + failure.message());
    }
    const bool whole = offset_ + text.size() >= known_.size;

    CsvParser parser(line_, separator_);
    RecordEnds ends{text, {}, {}, parser, static_cast<std::size_t>(-1), skip_bad_rows_};
    std::size_t consumed = 0;
    std::optional<std::string> bad;  // why the record after the good ones cannot be read
    std::uint64_t bad_line = 0;
    try {
        consumed = parser.parse(text, CsvEnd::more, ends);
    } catch (const CsvError& error) {
        bad = error.what;
        bad_line = error.line;
        consumed = ends.ends.empty() ? 0 : ends.ends.back();
    }

    FollowStep out;
    if (!bad && ends.ends.empty()) {
        // Nothing complete yet: the next look reads at least twice as much, so a long record is read whole.
        held_ = text.size();
        if (held_ > follow_open_record_limit) {
            std::string why = "запись длиннее 1 МиБ не закончена";
            try {
                CsvParser closing(line_, separator_);
                RecordEnds none{text, {}, {}, closing};
                closing.parse(text, CsvEnd::eof, none);
            } catch (const CsvError& error) {
                why = error.what;
            }
            return stopped(FileChange::unchanged, "строка " + std::to_string(line_) + ": " + why, line_);
        }
        out.more = !whole;
        return out;
    }

    // The complete records after the header line: the reader reads them as a log of their own.
    std::vector<std::uint64_t> skipped_lines;
    const auto read_records = [&](std::size_t count) {
        const std::size_t bytes = count == 0 ? 0 : ends.ends[count - 1];
        std::string log = header_;
        log.append(text, 0, bytes);
        if (!skip_bad_rows_) return read_log(LogText{log, piece_name}, {});
        SkipBadRows skipped;
        LogTable read = read_log(LogText{log, piece_name}, {}, skipped);
        // Lines of the piece, the header's first: the file's from line_ on.
        skipped_lines.clear();
        for (const SkippedRow& row : skipped.skipped) skipped_lines.push_back(row.line - header_lines_ - 1 + line_);
        return read;
    };
    std::optional<LogTable> rows;
    std::size_t good = ends.ends.size();
    try {
        rows = read_records(good);
    } catch (const LoadFailure& failure) {
        // Rows before the one rejected are kept: the largest prefix that reads.
        std::size_t lo = 0, hi = good;  // the first lo records read, the first hi do not
        std::string why = reason_of(failure);
        while (hi - lo > 1) {
            const std::size_t mid = lo + (hi - lo) / 2;
            try {
                rows = read_records(mid);
                lo = mid;
            } catch (const LoadFailure& at_mid) {
                hi = mid;
                why = reason_of(at_mid);
            }
        }
        good = lo;
        rows = read_records(good);
        bad = why;
        bad_line = ends.lines[good];
        consumed = good == 0 ? 0 : ends.ends[good - 1];
    }

    out.first_row = rows_;
    out.skipped_lines = std::move(skipped_lines);
    if (rows->row_count() > 0) {
        rows_ += rows->row_count();
        provisional_ = false;
        out.rows = std::move(rows);
        if (out.skipped_lines.empty())
            out.place = RowPlaces::Start{.offset = offset_, .line = line_, .row = out.first_row,
                                         .end = offset_ + consumed,
                                         .hash = hash_bytes(std::string_view(text).substr(0, consumed))};
    }
    offset_ += consumed;
    line_ = parser.line();
    held_ = whole ? text.size() - consumed : 0;
    out.more = !whole;
    if (bad)
        out.stop =
            stopped(FileChange::unchanged, "строка " + std::to_string(bad_line) + " не читается: " + *bad, bad_line).stop;
    return out;
}

}  // namespace logview
