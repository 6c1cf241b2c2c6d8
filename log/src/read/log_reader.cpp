#include "log/read/log_reader.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "read/change_watch.h"
#include "read/csv_dialect.h"
#include "csv/csv_parser.h"
#include "read/decimal_number.h"
#include "log/util/load_failure.h"
#include "log/util/ordered_chunks.h"
#include "log/util/resource_failure.h"
#include "log/util/shared_tasks.h"
#include "util/byte_hash.h"
#include "read/log_source.h"
#include "csv/missing_markers.h"
#include "read/read_hooks.h"
#include "read/record_count.h"
#include "log/read/row_lines.h"
#include "table/row_storage.h"

namespace logview {
namespace {

// Which columns' values a read keeps: all, or the numeric ones only, the others
// standing in the table by name alone (LogTable::NotRead).
enum class ReadValues : bool { all, numbers };

constexpr double missing = std::numeric_limits<double>::quiet_NaN();

// The columns rows are written into, sized from the count before the parse so
// that every chunk writes its own rows in place.
class Columns {
public:
    explicit Columns(ReadValues values = ReadValues::all) : numbers_only_(values == ReadValues::numbers) {}

    bool has_header() const noexcept { return header_seen_; }
    std::size_t field_count() const noexcept { return slots_.size(); }
    std::size_t rows() const noexcept { return rows_; }
    // The log's dialect, found by the count: how its rows are split and its numbers read.
    const CsvDialect& dialect() const noexcept { return dialect_; }
    void set_dialect(const CsvDialect& dialect) noexcept { dialect_ = dialect; }

    // The header line: names, and where each field of a row goes.
    void set_header(std::span<const CsvField> fields, std::size_t count, std::uint64_t line) {
        if (count > max_columns)
            throw CsvError{line, "в строке заголовка больше " + std::to_string(max_columns) + " столбцов"};
        header_seen_ = true;
        for (const CsvField& field : fields) {
            const std::string_view name = field.value;
            if (LogTable::is_known_name(name) && std::find(names_.begin(), names_.end(), name) != names_.end())
                throw CsvError{line, "столбец '" + std::string(name) + "' назван в строке заголовка дважды"};
            names_.emplace_back(name);
            if (LogTable::is_known_name(name)) {
                known_fields_.push_back(slots_.size());
                known_end_ = slots_.size() + 1;
            }
            if (LogTable::is_numeric_name(name)) {
                slots_.push_back({Slot::number, numbers_.size()});
                numbers_.emplace_back();
            } else if (numbers_only_) {
                slots_.push_back({Slot::not_read, 0});
            } else if (name == columns::elapsed_hms) {
                slots_.push_back({Slot::text, 0});
                has_elapsed_ = true;
            } else {
                slots_.push_back({Slot::extra, extra_count_++});
            }
        }
    }

    // Makes `rows` rows; new ones are unset until a writer writes them (it
    // writes every cell of a row), so that the threads filling them are the
    // first to touch their memory.
    void resize(std::size_t rows) {
        for (NumberColumn& values : numbers_) {
            if (rows > values.capacity()) reserve_rows(values, std::max(rows_with_room(rows), 2 * values.capacity()));
            values.resize(rows);
        }
        if (has_elapsed_) elapsed_.resize_unset(rows);
        if (extra_count_ > 0) extras_.resize_unset(rows);
        rows_ = rows;
    }

    // Columns of the same header with no rows, for rows read apart from these.
    Columns chunk_like() const {
        Columns out = *this;
        for (NumberColumn& values : out.numbers_) values = {};
        out.elapsed_ = {};
        out.extras_ = {};
        out.rows_ = 0;
        return out;
    }

    // The numbers of one row, column by column, and a row set to them.
    std::vector<double> row_numbers(std::size_t row) const {
        std::vector<double> out;
        for (const NumberColumn& values : numbers_) out.push_back(values[row]);
        return out;
    }
    void set_row_numbers(std::size_t row, const std::vector<double>& numbers) {
        for (std::size_t i = 0; i < numbers_.size(); ++i) numbers_[i][row] = numbers[i];
    }

    const std::vector<std::string>& names() const noexcept { return names_; }

    // Takes rows out (`rows` ascending, each below rows()), those after them moving up.
    void remove_rows(std::span<const std::size_t> rows) {
        if (rows.empty()) return;
        const auto kept = [&](std::size_t row, std::size_t& next) {
            if (next < rows.size() && rows[next] == row) return ++next, false;
            return true;
        };
        for (NumberColumn& values : numbers_) {
            std::size_t to = 0, next = 0;
            for (std::size_t row = 0; row < rows_; ++row)
                if (kept(row, next)) values[to++] = values[row];
            values.resize(to);
        }
        const auto without = [&](const TextColumn& column) {
            TextColumn out;
            std::size_t next = 0;
            column.visit(0, rows_, [&](std::size_t row, std::string_view cell, bool is_missing) {
                if (!kept(row, next)) return;
                if (is_missing)
                    out.push_missing();
                else
                    out.push_back(cell);
            });
            return out;
        };
        if (has_elapsed_) elapsed_ = without(elapsed_);
        if (extra_count_ > 0) extras_ = without(extras_);
        rows_ -= rows.size();
    }

    LogTable into_table() && {
        std::vector<LogTable::Column> columns;
        std::size_t number = 0;
        for (const Slot& slot : slots_) {
            if (slot.kind == Slot::number)
                columns.emplace_back(std::move(numbers_[number++]));
            else if (slot.kind == Slot::text)
                columns.emplace_back(std::move(elapsed_));
            else if (slot.kind == Slot::not_read)
                columns.emplace_back(LogTable::NotRead{});
            else
                columns.emplace_back(LogTable::ExtraField{slot.index});
        }
        return LogTable(std::move(names_), std::move(columns), std::move(extras_), dialect_.separator);
    }

private:
    struct Slot {
        enum Kind : std::uint8_t { number, text, extra, not_read } kind;
        std::size_t index;  // into numbers_, or the field's place among the extra fields
    };

public:
    // Writes rows; one writer per thread, each on rows of its own blocks.
    class Writer {
    public:
        // The writer's own copy of the slots, read for every field: a shared one
        // sits among small allocations that other threads write (it once
        // slowed reading by a third).
        explicit Writer(Columns& columns)
            : columns_(columns),
              slots_(columns.slots_),
              dialect_(columns.dialect_),
              read_decimal_(decimal_reader(dialect_.decimal_point)) {}

        std::size_t field_count() const noexcept { return slots_.size(); }

        // The block of `row` will hold the text of up to `bytes` of the file.
        void reserve_text(std::size_t row, std::size_t bytes) {
            if (columns_.has_elapsed_) columns_.elapsed_.reserve_block(row, bytes);
            if (columns_.extra_count_ > 0) columns_.extras_.reserve_block(row, bytes);
        }

        // A row to be taken out later: every cell missing, until then.
        void write_skipped(std::size_t row) {
            for (NumberColumn& values : columns_.numbers_) values[row] = missing;
            if (columns_.has_elapsed_) columns_.elapsed_.set_missing(row);
            if (columns_.extra_count_ > 0) columns_.extras_.set_missing(row);
        }

        void write(std::size_t row, std::span<const CsvField> fields, std::size_t count, std::uint64_t line) {
            const std::vector<Slot>& slots = slots_;
            if (count > slots.size()) throw too_many_fields(count, slots.size(), line);
            fragment_.clear();
            bool any_extra = false;
            for (std::size_t i = 0; i < count; ++i) {
                const Slot slot = slots[i];
                const CsvField& field = fields[i];
                if (slot.kind == Slot::number) {
                    columns_.numbers_[slot.index][row] = read_decimal_(field.value);
                } else if (slot.kind == Slot::text) {
                    if (is_missing_marker(field.value))
                        columns_.elapsed_.set_missing(row);
                    else
                        columns_.elapsed_.set(row, field.value);
                } else if (slot.kind == Slot::extra) {
                    if (any_extra) fragment_ += dialect_.separator;
                    fragment_ += field.raw;
                    any_extra = true;
                }
            }
            // A short row: the known fields it lacks are missing; extra ones cost
            // nothing, however wide the header.
            if (count < columns_.known_end_) {
                for (const std::size_t i : columns_.known_fields_) {
                    if (i < count) continue;
                    if (slots[i].kind == Slot::number)
                        columns_.numbers_[slots[i].index][row] = missing;
                    else if (slots[i].kind == Slot::text)
                        columns_.elapsed_.set_missing(row);
                }
            }
            if (columns_.extra_count_ == 0) return;
            if (any_extra)
                columns_.extras_.set(row, fragment_);
            else
                columns_.extras_.set_missing(row);
        }

        // A header of one field most likely means values split by something
        // else (a tab, a bar): the message says which separators are read.
        [[gnu::noinline]] static CsvError too_many_fields(std::size_t count, std::size_t columns, std::uint64_t line) {
            std::string what = "полей в строке: " + std::to_string(count) +
                               ", а столбцов в строке заголовка: " + std::to_string(columns);
            if (columns == 1) what += "; разделитель значений — запятая (или точка с запятой)";
            return CsvError{line, std::move(what), true};
        }

    private:

        Columns& columns_;
        const std::vector<Slot> slots_;
        const CsvDialect dialect_;
        const DecimalReader read_decimal_;
        std::string fragment_;  // this row's extra fields as written, joined by the separator
    };

private:
    std::vector<std::string> names_;
    std::vector<Slot> slots_;
    std::vector<std::size_t> known_fields_;  // where the four known names stand in the header
    std::size_t known_end_ = 0;              // a row with this many fields has them all
    std::vector<NumberColumn> numbers_;
    TextColumn elapsed_;  // unused when the log has no elapsed_hms
    bool has_elapsed_ = false;
    TextColumn extras_;
    std::size_t extra_count_ = 0;
    std::size_t rows_ = 0;
    bool header_seen_ = false;
    CsvDialect dialect_;
    bool numbers_only_ = false;
};

// A row skipped: where it stands among the rows written (before they are
// taken out) and why it cannot be read.
struct BadRow {
    std::size_t row;
    CsvError error;
};

// Hands the parser's records to a writer as rows first_row, first_row + 1, ...
// up to end_row; a record past it is left unread and noted. With `bad`, a row
// whose fault is its own is written as skipped and noted there.
struct RowHandler {
    CsvParser& parser;
    Columns::Writer& writer;
    std::size_t row;
    std::size_t end_row;
    std::vector<BadRow>* bad = nullptr;
    bool overflow = false;

    bool on_record(std::span<const CsvField> fields, std::size_t count) {
        if (row == end_row) {
            overflow = true;
            return false;
        }
        if (bad && count > writer.field_count()) [[unlikely]]
            return skip(Columns::Writer::too_many_fields(count, writer.field_count(), parser.record_line()));
        writer.write(row, fields, count, parser.record_line());
        ++row;
        return true;
    }

    bool on_bad_record(const CsvError& error) {
        if (!bad) throw error;
        if (row == end_row) {
            overflow = true;
            return false;
        }
        return skip(error);
    }

    bool skip(CsvError error) {
        writer.write_skipped(row);
        bad->push_back({row, std::move(error)});
        ++row;
        return true;
    }
};

LoadFailure parse_failure(const LogSource& source, const CsvError& error) {
    return LoadFailure::in_file(FailureKind::parse, source.name(), error.line, error.what).set_one_row(error.one_row);
}

// `line` 0 when the memory was for the whole log, not for the rows at a line.
LoadFailure memory_failure(const LogSource& source, std::uint64_t line) {
    // The window catches load failures only; a log too big for memory is one of them.
    return LoadFailure::in_file(FailureKind::memory, source.name(), line, "не хватает памяти, чтобы прочитать журнал");
}

// From this size on, a chunk's text is given its room before it is parsed.
constexpr std::size_t huge_chunk_bytes = std::size_t{16} << 20;

// How many times a file cut short is read again before it is refused.
constexpr int max_reads = 3;

// What a worker made of one chunk.
struct ChunkResult {
    bool short_read = false;  // the file ended inside the chunk: it shrank after the count
    bool mismatch = false;    // the chunk's text is not what was counted: it changed after the count
    std::exception_ptr failure;
    std::unique_ptr<Columns> rows;  // when the rows are handed over: the chunk's, after a row kept for the one before
    std::uint64_t hash = 0;         // of the chunk's bytes as parsed
    std::vector<BadRow> bad;        // rows skipped, by their place among the chunk's rows written
};

class Reader {
public:
    // `stream`: the rows are handed to it a chunk at a time (numbers only) and not kept.
    Reader(const LogSource& source, const ProgressSink& sink, const ReadHooks& hooks, bool one_worker,
           RowPlaces* places = nullptr, const RowsSink* stream = nullptr, SkipBadRows* skip = nullptr)
        : source_(source), sink_(sink), hooks_(hooks), rows_per_chunk_(hooks.rows_per_chunk), one_worker_(one_worker),
          places_(places), watch_(source, hooks.marks_seen), stream_(stream), skip_(skip ? skip : hooks.skip_bad_rows),
          columns_(stream ? ReadValues::numbers : ReadValues::all) {}

    // The rows of a log read with a stream (the table read() returns has none), those skipped left out.
    std::size_t rows() const noexcept { return rows_ - bad_.size(); }

    // A file cut short while it is read is read again from the top, as a fresh
    // read would take it; what else changes its used bytes is refused.
    LogTable read() {
        const FileState opened = source_.state_now();
        for (int attempt = 1;; ++attempt) {
            try {
                return read_as_now(opened);
            } catch (const CutShort&) {
                if (attempt == max_reads) throw changed_failure(source_);
                columns_ = Columns(stream_ ? ReadValues::numbers : ReadValues::all);
                rows_ = 0;
                used_end_ = 0;
                tail_first_row_ = 0;
                previous_row_.clear();
                bad_.clear();
            }
        }
    }

private:
    LogTable read_as_now(const FileState& opened) {
        // The marks before the first byte is read, compared with those after the
        // last, and the first bytes as the count finds them, to tell a file rewritten since.
        watch_.begin();
        const RecordCount count = count_records(source_, rows_per_chunk_);
        columns_.set_dialect(count.dialect);
        if (places_) note_places(count);
        if (hooks_.after_count) hooks_.after_count();
        total_lines_ = count.lines > 0 ? count.lines - 1 : 0;
        most_bad_ = max_skipped_rows(static_cast<std::size_t>(total_lines_));
        std::uint64_t line = 0;
        try {
            ReadPosition resume{count.data_begin, 1, 0};
            if (!count.chunks.empty()) {
                read_header(count, opened);
                if (!stream_) columns_.resize(count.rows);
                parse_chunks(count, opened);
                resume = count.chunks.back();
            }
            line = resume.line;
            parse_to_end(resume, count.failure ? count.stop : std::numeric_limits<std::uint64_t>::max());
        } catch (const CsvError& error) {
            watch_.check_used_bytes(opened, used_end_);
            watch_.check_unchanged();
            throw parse_failure(source_, error);
        } catch (const std::bad_alloc&) {
            throw memory_failure(source_, line);
        }
        watch_.check_used_bytes(opened, used_end_);
        watch_.check_unchanged();
        if (count.failure) throw *count.failure;
        if (!columns_.has_header())
            throw LoadFailure::in_file(FailureKind::parse, source_.name(), 0, "нет строки заголовка — файл пуст");
        if (rows_ % rows_per_chunk_ != 0 || rows_ == 0) report(rows_);
        if (skip_) {
            skip_->skipped.clear();
            for (const BadRow& bad : bad_) skip_->skipped.push_back({bad.error.line, bad.error.what});
            if (places_ && !bad_.empty()) places_->starts.clear();  // the rows' numbers are not the file's
        }
        if (!stream_) {
            std::vector<std::size_t> rows;
            for (const BadRow& bad : bad_) rows.push_back(bad.row);
            columns_.remove_rows(rows);
            return std::move(columns_).into_table();
        }
        // The rows read on from the last chunk; then the columns by name alone.
        const std::vector<std::string> names = columns_.names();
        const char separator = columns_.dialect().separator;
        if (!names.empty()) {
            // The tail's rows skipped, by their place in the columns, and those before them.
            std::vector<std::size_t> rows;
            std::size_t before = 0;
            for (const BadRow& bad : bad_) {
                if (bad.row >= tail_first_row_)
                    rows.push_back(bad.row - tail_base());
                else
                    ++before;
            }
            columns_.remove_rows(rows);
            hand_over(columns_, tail_first_row_ - before, tail_base() != 0 || tail_first_row_ > 0);
        }
        return LogTable(names, std::vector<LogTable::Column>(names.size(), LogTable::NotRead{}), TextColumn{},
                        separator);
    }

    // The log row of the columns' first row: streamed from a later row, the one before it.
    std::size_t tail_base() const noexcept { return stream_ && tail_first_row_ > 0 ? tail_first_row_ - 1 : 0; }

    // Hands the rows of `rows` over, the log's from `log_row` on; at a later
    // row its first row is kept for the row before, set here.
    void hand_over(Columns& rows, std::size_t log_row, bool lead) {
        std::size_t first = lead ? 1 : 0;
        if (lead && previous_row_.empty()) {
            // Every row before was skipped: the row kept for the one before stands for none.
            const std::size_t row_zero = 0;
            rows.remove_rows(std::span(&row_zero, 1));
            first = 0;
        }
        if (first == 1) rows.set_row_numbers(0, previous_row_);
        if (rows.rows() > first) previous_row_ = rows.row_numbers(rows.rows() - 1);
        const LogTable table = std::move(rows).into_table();
        (*stream_)(table, first, log_row);
    }

    // Beyond the rows that may be skipped: the first one's failure, as a read
    // that skips none gives it (and no more a row's to skip).
    LoadFailure too_many_bad_rows() const { return parse_failure(source_, bad_.front().error).set_one_row(false); }

    // Where the counted rows begin, for finding their bytes again later.
    void note_places(const RecordCount& count) {
        places_->separator = count.dialect.separator;
        places_->header_end = count.chunks.empty() ? 0 : count.chunks.front().offset;
        places_->starts.clear();
        places_->hashed = true;  // each start's hash is set once its chunk is taken
        places_->starts.reserve(count.chunks.size());
        for (const ReadPosition& chunk : count.chunks) places_->starts.push_back({chunk.offset, chunk.line, chunk.row});
    }

    void read_header(const RecordCount& count, const FileState& opened) {
        const std::uint64_t end = count.chunks.front().offset;
        std::string header_bytes(static_cast<std::size_t>(end), '\0');
        header_bytes.resize(source_.read(0, header_bytes.data(), header_bytes.size()));
        if (watch_.hashes()) watch_.note_used(0, header_bytes.size(), hash_bytes(header_bytes));
        if (places_) places_->header_hash = hash_bytes(header_bytes);
        const std::string& leading = watch_.leading_bytes();
        const std::size_t common = std::min(header_bytes.size(), leading.size());
        if (header_bytes.compare(0, common, leading, 0, common) != 0) throw changed_failure(source_);
        if (header_bytes.size() < end) {
            watch_.check_used_bytes(opened, end);
            throw changed_failure(source_);
        }
        CsvParser parser(1, count.dialect.separator);
        parser.set_keep_fields(max_columns + 1);
        struct {
            Columns& columns;
            CsvParser& parser;
            bool on_record(std::span<const CsvField> fields, std::size_t field_count) {
                columns.set_header(fields, field_count, parser.record_line());
                return false;
            }
        } handler{columns_, parser};
        parser.parse(std::string_view(header_bytes).substr(static_cast<std::size_t>(count.data_begin)),
                     CsvEnd::boundary, handler);
        // The count found a header line here: its bytes are no longer what was counted.
        if (!columns_.has_header()) throw changed_failure(source_);
        used_end_ = end;
    }

    // Parses every chunk but the last on all cores (on one worker with test
    // hooks), reporting them in file order; parse_to_end goes on from the last. This thread
    // only waits and reports: parsing here as well was no faster in
    // bench/log_bench, and the text cells it stored came from the allocator's
    // main heap, which keeps what is freed, so the next log read peaked 90 MB higher.
    void parse_chunks(const RecordCount& count, const FileState& opened) {
        const std::size_t parallel = count.chunks.size() - 1;
        ChunkOrder order;
        // This thread's core and the helpers it may have (under a CoreShare, the cores no other log uses).
        const HelperCores helpers(one_worker_ || parallel < 2 ? 0 : std::min(task_threads(), parallel) - 1);
        order.workers = 1 + helpers.count();
        // Streamed rows are handed over here in file order: the chunks waiting
        // to be handed over stay few, however many cores parse.
        if (stream_) order.most_ahead = streamed_chunks_ahead;
        const auto make_work = [&] {
            std::optional<Columns::Writer> writer;  // into the log's columns, when they are kept
            if (!stream_) writer.emplace(columns_);
            return [this, &count, writer = std::move(writer), buffer = ReadBuffer()](std::size_t k) mutable {
                const ReadPosition& chunk = count.chunks[k];
                const ReadPosition& chunk_end = count.chunks[k + 1];
                ChunkResult result;
                if (writer) {
                    result = parse_chunk(chunk, chunk_end, *writer, buffer, chunk.row);
                } else {
                    // Its own rows, after one for the row before (but at the log's start).
                    auto rows = std::make_unique<Columns>(columns_.chunk_like());
                    const std::size_t lead = chunk.row == 0 ? 0 : 1;
                    rows->resize(lead + static_cast<std::size_t>(chunk_end.row - chunk.row));
                    Columns::Writer own(*rows);
                    result = parse_chunk(chunk, chunk_end, own, buffer, lead);
                    result.rows = std::move(rows);
                }
                if (hooks_.after_chunk) hooks_.after_chunk(k);
                return result;
            };
        };
        std::size_t taken = 0;  // chunks taken so far
        const auto take_chunk = [&](std::size_t k, ChunkResult& result) {
            if (result.short_read || result.failure || result.mismatch) {
                // Text that is not what was counted: the file was cut short
                // (read again) or changed (refused); a parse failure of text
                // that is still the file's is the file's own.
                watch_.check_used_bytes(opened, count.chunks[k + 1].offset);
                if (result.failure && !result.short_read) {
                    watch_.check_unchanged();
                    std::rethrow_exception(result.failure);
                }
                throw changed_failure(source_);
            }
            const std::size_t skipped_before = bad_.size();
            const std::size_t lead = stream_ && count.chunks[k].row != 0 ? 1 : 0;
            for (BadRow& bad : result.bad)
                bad_.push_back({stream_ ? count.chunks[k].row + bad.row - lead : bad.row, std::move(bad.error)});
            if (bad_.size() > most_bad_) throw too_many_bad_rows();
            if (stream_) {
                std::vector<std::size_t> rows;
                for (std::size_t i = skipped_before; i < bad_.size(); ++i)
                    rows.push_back(bad_[i].row - count.chunks[k].row + lead);
                result.rows->remove_rows(rows);
                hand_over(*result.rows, count.chunks[k].row - skipped_before, lead == 1);
            }
            rows_ = count.chunks[k + 1].row;
            used_end_ = count.chunks[k + 1].offset;
            watch_.note_used(count.chunks[k].offset, static_cast<std::size_t>(used_end_ - count.chunks[k].offset),
                             result.hash);
            if (places_) places_->starts[k].end = used_end_, places_->starts[k].hash = result.hash;
            report(rows_);
        };
        const auto take = [&](std::size_t k, ChunkResult result) {
            try {
                take_chunk(k, result);
            } catch (const std::bad_alloc&) {
                throw memory_failure(source_, 0);  // memory for the rows so far, not for a line's
            }
            taken = k + 1;
        };
        try {
            run_ordered_chunks<ChunkResult>(parallel, order, make_work, take);
        } catch (const std::bad_alloc&) {
            // Memory refused to a worker: its chunk, the first one not taken, stays unread.
            throw memory_failure(source_, count.chunks[taken].line);
        }
    }

    // The chunk's rows go to the writer's rows from `first_row` on.
    ChunkResult parse_chunk(const ReadPosition& chunk, const ReadPosition& next, Columns::Writer& writer,
                            ReadBuffer& buffer, std::size_t first_row) {
        ChunkResult result;
        CsvParser parser(chunk.line, columns_.dialect().separator);
        parser.set_keep_fields(columns_.field_count());
        const std::size_t end_row = first_row + static_cast<std::size_t>(next.row - chunk.row);
        RowHandler handler{parser, writer, first_row, end_row, skip_ ? &result.bad : nullptr};
        try {
            const auto size = static_cast<std::size_t>(next.offset - chunk.offset);
            const std::string_view bytes = source_.view(chunk.offset, size, buffer);
            result.short_read = bytes.size() < size;
            // A chunk of huge text cells: their block's room made once, not grown
            // by doubling (which peaked at 2.5 times the file for 44 KB labels).
            if (size >= huge_chunk_bytes) writer.reserve_text(first_row, size);
            if (watch_.hashes() || places_) result.hash = hash_bytes(bytes);
            parser.parse(bytes, result.short_read ? CsvEnd::eof : CsvEnd::boundary, handler);
            result.mismatch = handler.overflow || handler.row != end_row || parser.line() != next.line;
        } catch (const CsvError& error) {
            result.failure = std::make_exception_ptr(parse_failure(source_, error));
        } catch (const LoadFailure& failure) {
            result.failure = std::make_exception_ptr(failure);
        } catch (const std::bad_alloc&) {
            // Before the first record the parser's line is still its default.
            result.failure =
                std::make_exception_ptr(memory_failure(source_, std::max(parser.record_line(), chunk.line)));
        }
        return result;
    }

    // Reads on from `from` to the end of the text as it is now (a file may
    // have grown) or to `limit`, on this thread, piece by piece: a record
    // that a piece cuts off waits for the next. The header too when `from` is
    // the start of the text.
    void parse_to_end(const ReadPosition& from, std::uint64_t limit) {
        constexpr std::size_t piece = std::size_t{1} << 20;
        CsvParser parser(from.line, columns_.dialect().separator);
        Columns::Writer writer(columns_);
        rows_ = from.row;
        // Handed over, the rows from here on are the columns' own, after one for the row before.
        tail_first_row_ = from.row;
        struct Handler {
            Reader& reader;
            CsvParser& parser;
            Columns::Writer& writer;
            bool on_record(std::span<const CsvField> fields, std::size_t count) {
                Columns& columns = reader.columns_;
                if (!columns.has_header()) {
                    columns.set_header(fields, count, parser.record_line());
                    parser.set_keep_fields(columns.field_count());
                    return true;
                }
                if (reader.skip_ && count > columns.field_count()) [[unlikely]]
                    return on_bad_record(Columns::Writer::too_many_fields(count, columns.field_count(),
                                                                          parser.record_line()));
                writer.write(room_for_row(), fields, count, parser.record_line());
                return row_done();
            }
            bool on_bad_record(const CsvError& error) {
                // The header's own faults are never a row's.
                if (!reader.skip_ || !reader.columns_.has_header()) throw error;
                writer.write_skipped(room_for_row());
                reader.bad_.push_back({reader.rows_, error});
                if (reader.bad_.size() > reader.most_bad_) throw reader.too_many_bad_rows();
                return row_done();
            }
            std::size_t room_for_row() {
                const std::size_t at = reader.rows_ - reader.tail_base();
                if (at >= reader.columns_.rows()) reader.columns_.resize(at + reader.rows_per_chunk_);
                return at;
            }
            bool row_done() {
                ++reader.rows_;
                if (reader.rows_ % reader.rows_per_chunk_ == 0) reader.report(reader.rows_);
                return true;
            }
        } handler{*this, parser, writer};
        parser.set_keep_fields(columns_.has_header() ? columns_.field_count() : max_columns + 1);

        std::string text;
        ByteHasher read_bytes;  // all read from `from` on, for the place of the rows there
        std::size_t start = 0;  // of the unread part of text
        std::uint64_t offset = from.offset;
        while (true) {
            // What the text holds now, and a little more to see whether it is still growing.
            const std::uint64_t size = source_.size_now();
            const std::uint64_t ahead = (size > offset ? size - offset : 0) + 4096;
            text.erase(0, start);
            start = 0;
            // A record longer than a piece is parsed again from its start with
            // each piece: at least as much again each time keeps that linear.
            const std::size_t kept = text.size();
            const std::size_t want = static_cast<std::size_t>(
                std::min({std::uint64_t{std::max(piece, kept)}, ahead, limit > offset ? limit - offset : 0}));
            text.resize(kept + want);
            const std::size_t got = want > 0 ? source_.read(offset, text.data() + kept, want) : 0;
            text.resize(kept + got);
            if (got > 0 && watch_.hashes())
                watch_.note_used(offset, got, hash_bytes(std::string_view(text).substr(kept, got)));
            if (places_) read_bytes.add(std::string_view(text).substr(kept, got));
            offset += got;
            used_end_ = std::max(used_end_, offset);
            // Before a failure found by the count, a record cut off there is not read.
            const CsvEnd end = got > 0 ? CsvEnd::more : offset >= limit ? CsvEnd::more : CsvEnd::eof;
            start += parser.parse(std::string_view(text).substr(start), end, handler);
            if (got == 0) break;
        }
        columns_.resize(rows_ - tail_base());  // with the row before, when streamed on from a later row
        if (places_ && !places_->starts.empty() && places_->starts.back().offset == from.offset)
            places_->starts.back().end = offset, places_->starts.back().hash = read_bytes.value();
    }

    void report(std::size_t rows) {
        if (!sink_ || total_lines_ == 0 || (reported_ && rows < *reported_)) return;
        reported_ = rows;
        sink_(std::min(100.0, static_cast<double>(rows) / static_cast<double>(total_lines_) * 100.0));
    }

    const LogSource& source_;
    const ProgressSink& sink_;
    const ReadHooks& hooks_;
    const std::size_t rows_per_chunk_;
    const bool one_worker_;
    RowPlaces* const places_;  // null: nobody asked
    ChangeWatch watch_;
    std::uint64_t used_end_ = 0;  // the end of the bytes parsed so far
    std::uint64_t total_lines_ = 0;
    const RowsSink* const stream_;  // null: the rows are kept
    SkipBadRows* const skip_;       // null: a bad row is the read's failure
    std::vector<BadRow> bad_;       // the rows skipped so far, in file order, by their log rows before any was taken out
    std::size_t most_bad_ = 0;      // how many may be skipped
    Columns columns_;
    std::size_t tail_first_row_ = 0;     // the log row parse_to_end reads on from
    std::vector<double> previous_row_;  // the numbers of the last row handed over
    std::size_t rows_ = 0;  // rows read so far, in file order
    std::optional<std::size_t> reported_;
};

// Runs `read` on `source`; memory or a thread refused anywhere in it (the
// count's second thread, the parse's workers) is a MemoryError, not a fault.
template <class Read>
auto within_resources(const LogSource& source, const Read& read) {
    try {
        return read();
    } catch (const LoadFailure&) {
        throw;
    } catch (const std::exception& fault) {
        if (!is_out_of_resources(fault)) throw;
        throw memory_failure(source, 0);
    }
}

LogTable read_within_resources(const LogSource& source, const ProgressSink& sink, const ReadHooks& hooks,
                               bool one_worker, RowPlaces* places = nullptr, SkipBadRows* skip = nullptr) {
    return within_resources(source,
                            [&] { return Reader(source, sink, hooks, one_worker, places, nullptr, skip).read(); });
}

StreamedLog stream_within_resources(const std::filesystem::path& path, const RowsSink& rows, const ReadHooks& hooks,
                                    bool one_worker, SkipBadRows* skip = nullptr) {
    const LogSource source(path);
    const ProgressSink no_progress;  // the reader keeps a reference to it
    return within_resources(source, [&] {
        Reader reader(source, no_progress, hooks, one_worker, nullptr, &rows, skip);
        LogTable columns = reader.read();
        return StreamedLog{std::move(columns), reader.rows()};
    });
}

}  // namespace

std::size_t count_data_lines(const std::filesystem::path& path) {
    const LogSource source(path);
    const RecordCount count = count_records(source, chunk_size);
    if (count.failure) throw *count.failure;
    return count.lines > 0 ? static_cast<std::size_t>(count.lines - 1) : 0;
}

LogTable read_log(const std::filesystem::path& path, const ProgressSink& sink) {
    const LogSource source(path);
    return read_within_resources(source, sink, ReadHooks{}, false);
}

StreamedLog stream_log_numbers(const std::filesystem::path& path, const RowsSink& rows) {
    return stream_within_resources(path, rows, ReadHooks{}, false);
}

StreamedLog stream_log_numbers(const std::filesystem::path& path, const RowsSink& rows, SkipBadRows& bad) {
    return stream_within_resources(path, rows, ReadHooks{}, false, &bad);
}

StreamedLog stream_log_numbers(const std::filesystem::path& path, const RowsSink& rows, const ReadHooks& hooks) {
    return stream_within_resources(path, rows, hooks, true);
}

LogTable read_log(const std::filesystem::path& path, const ProgressSink& sink, RowPlaces& places) {
    const LogSource source(path);  // its failure to open is the one a reader reports
    // Marked before the first byte is read: a change during the read makes the mark old, never new.
    places = RowPlaces{};
    places.path = path;
    places.mark = source.mark_now();  // of the file opened, whatever is at the path by now
    return read_within_resources(source, sink, ReadHooks{}, false, &places);
}

LogTable read_log(const std::filesystem::path& path, const ProgressSink& sink, RowPlaces& places, SkipBadRows& bad) {
    const LogSource source(path);
    places = RowPlaces{};
    places.path = path;
    places.mark = source.mark_now();
    return read_within_resources(source, sink, ReadHooks{}, false, &places, &bad);
}

LogTable read_log(const LogText& text, const ProgressSink& sink, SkipBadRows& bad) {
    const LogSource source(text.bytes, std::string(text.name));
    return read_within_resources(source, sink, ReadHooks{}, false, nullptr, &bad);
}

LogTable read_log(const LogText& text, const ProgressSink& sink) {
    const LogSource source(text.bytes, std::string(text.name));
    return read_within_resources(source, sink, ReadHooks{}, false);
}

LogTable read_log(const std::filesystem::path& path, const ProgressSink& sink, const ReadHooks& hooks) {
    const LogSource source(path);
    return read_within_resources(source, sink, hooks, true);
}

}  // namespace logview
