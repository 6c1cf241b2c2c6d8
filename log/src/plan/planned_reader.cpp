#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "csv/csv_parser.h"
#include "csv/unquoted_lines.h"
#include "csv/missing_markers.h"
#include "log/plan/column_plan.h"
#include "log/util/load_failure.h"
#include "log/util/resource_failure.h"
#include "log/util/shared_tasks.h"
#include "plan/column_names.h"
#include "plan/elapsed_labels.h"
#include "plan/plan_hooks.h"
#include "plan/plan_lines.h"
#include "plan/time_text.h"
#include "log/util/ordered_chunks.h"
#include "read/change_watch.h"
#include "read/decimal_number.h"
#include "read/log_source.h"
#include "read/read_hooks.h"
#include "read/record_count.h"
#include "table/row_storage.h"
#include "util/byte_hash.h"
#include "util/utf8.h"

namespace logview {
namespace {

constexpr double missing = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t piece_size = std::size_t{4} << 20;
constexpr std::size_t reported_rows = 5000;  // after the chunks, the progress moves once per so many rows

// How many times a file cut short is read again before it is refused.
constexpr int max_reads = 3;

// Text that is not UTF-8 after a header that was: the log is read again as Windows-1252.
struct NotUtf8 {};

// How a state cell signs a magnitude: +1 charge, -1 discharge, 0 neither.
// Read for every row: without a copy of the text.
signed char state_sign(std::string_view text) noexcept {
    static constexpr std::string_view charge[] = {"c", "charge", "chg", "cc chg", "cccv chg", "cv chg", "cc_chg",
                                                  "cccv_chg"};
    static constexpr std::string_view discharge[] = {"d",       "discharge", "dchg",    "cc dchg",
                                                     "cccv dchg", "cv dchg",   "cc_dchg", "cccv_dchg"};
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    const auto folded_is = [&](std::string_view word) {
        if (word.size() != text.size()) return false;
        for (std::size_t i = 0; i < word.size(); ++i) {
            const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
            if (c != word[i]) return false;
        }
        return true;
    };
    for (const std::string_view word : charge)
        if (folded_is(word)) return 1;
    for (const std::string_view word : discharge)
        if (folded_is(word)) return -1;
    return 0;
}

class PlannedReader {
public:
    // `one_worker`: the chunks are parsed one after another (with test hooks, or when asked).
    PlannedReader(const LogSource& source, const ColumnPlan& plan, const ProgressSink& sink, RowPlaces* places,
                  const ReadHooks& hooks, bool one_worker)
        : source_(source), plan_(plan), sink_(sink), places_(places), hooks_(hooks), one_worker_(one_worker),
          watch_(source, hooks.marks_seen), read_decimal_(decimal_reader(plan.decimal_point)) {
        const std::size_t n = plan.names.size();
        role_.assign(n, Role::extra);
        role_[plan.time.column.index] = Role::time;
        role_[plan.current.column.index] = Role::current;
        if (plan.temperature) role_[plan.temperature->column.index] = Role::temperature;
        if (plan.voltage) role_[plan.voltage->column.index] = Role::voltage;
        for (std::size_t i = 0; i < n; ++i)
            if (role_[i] == Role::extra && plan.names[i] == columns::elapsed_hms) role_[i] = Role::elapsed, has_elapsed_ = true;
        if (plan.current.sign == CurrentSign::state && plan.current.state) state_index_ = plan.current.state->index;
        for (std::size_t i = 0; i < n; ++i) {
            if (role_[i] != Role::extra) {
                read_fields_.emplace_back(i, role_[i]);
                continue;
            }
            ++extra_count_;
            if (i > 0 && role_[i - 1] == Role::extra) extra_runs_.back().second = i;
            else extra_runs_.emplace_back(i, i);
        }
    }

    // A file cut short while it is read is read again from the top, as a fresh
    // read would take it; what else changes its used bytes is refused.
    PlannedLog read() {
        const FileState opened = source_.state_now();
        for (int attempt = 1;; ++attempt) {
            try {
                return read_as_now(opened);
            } catch (const CutShort&) {
                if (attempt == max_reads) throw changed_failure(source_);
                time_ = {}, current_ = {}, temperature_ = {}, voltage_ = {};
                elapsed_ = {}, extras_ = {};
                signs_.clear();
                left_out_.clear();
                tail_left_out_ = 0;
                times_ = currents_ = 0;
                scratch_.times = scratch_.currents = 0;
                used_end_ = 0;
            }
        }
    }

private:
    enum class Role : std::uint8_t { extra, time, current, temperature, voltage, elapsed };

    // Counted as the log's own rows are (chunks of rows on every core, the
    // rows after the last whole chunk on this thread), the file's marks and
    // first bytes compared before and after.
    PlannedLog read_as_now(const FileState& opened) {
        watch_.begin();
        const RowsStart start{plan_.header_end, plan_.header_line, {plan_.separator, plan_.decimal_point},
                              plan_.encoding == TextEncoding::utf8};
        const RecordCount count = count_rows_from(source_, hooks_.rows_per_chunk, start);
        if (count.failure) throw NotUtf8{};
        if (places_) {
            places_->separator = plan_.separator;
            places_->header_begin = plan_.header_begin;
            places_->header_end = plan_.header_end;
            places_->starts.clear();
            // Rows left out break the count's numbering: each row then has a start of its own.
            if (plan_.level_fields == 0)
                for (const ReadPosition& chunk : count.chunks) places_->starts.push_back({chunk.offset, chunk.line, chunk.row});
        }
        if (hooks_.after_count) hooks_.after_count();
        total_rows_ = count.rows;
        used_end_ = plan_.header_end;
        ReadPosition resume{plan_.header_end, plan_.header_line + 1, 0};
        if (!count.chunks.empty()) {
            size_columns(count.chunks.back().row);
            parse_chunks(count, opened);
            resume = count.chunks.back();
        }
        parse_to_end(resume, opened);
        watch_.check_used_bytes(opened, used_end_);
        watch_.check_unchanged();
        return finish();
    }

    // As the reader sizes its own: with room for rows appended later, in huge pages.
    void size_columns(std::size_t rows) {
        std::vector<NumberColumn*> numbers{&time_, &current_};
        if (plan_.temperature) numbers.push_back(&temperature_);
        if (plan_.voltage) numbers.push_back(&voltage_);
        for (NumberColumn* values : numbers) {
            if (rows > values->capacity()) reserve_rows(*values, rows_with_room(rows));
            values->resize(rows);
        }
        if (state_index_) signs_.resize(rows);
        if (has_elapsed_) elapsed_.resize_unset(rows);
        if (extra_count_ > 0) extras_.resize_unset(rows);
    }

    // What a worker made of one chunk.
    struct ChunkResult {
        bool short_read = false;  // the file ended inside the chunk: it shrank after the count
        bool mismatch = false;    // the chunk's text is not what was counted: it changed after the count
        std::exception_ptr failure;
        std::uint64_t hash = 0;                 // of the chunk's bytes, when the watch hashes them
        std::vector<std::size_t> left_out;      // rows of other header levels, by their place among the rows written
        std::vector<RowPlaces::Start> starts;  // with rows left out: each kept row's, numbered from the chunk's first
        std::size_t times = 0, currents = 0;   // rows whose time, whose current read as a number
    };

    // Per thread: what a record's conversion works in.
    struct Scratch {
        std::vector<CsvField> inner;
        std::vector<CsvField> split;  // a record's fields, split from a chunk of unquoted lines
        std::string fragment;
        std::size_t extra_bytes = 0;  // of the extra fields stored since the chunk began
        std::size_t times = 0, currents = 0;  // rows stored whose time, whose current read as a number
        double extra_share = 0;       // of a chunk's bytes that its extra fields took, in the last chunk
    };

    // Parses every chunk but the last on all cores (on one worker with test
    // hooks), each into its own rows of the columns, taken in file order;
    // parse_to_end goes on from the last.
    void parse_chunks(const RecordCount& count, const FileState& opened) {
        const std::size_t parallel = count.chunks.size() - 1;
        if (parallel == 0) return;
        ChunkOrder order;
        const HelperCores helpers(one_worker_ || parallel < 2 ? 0 : std::min(task_threads(), parallel) - 1);
        order.workers = 1 + helpers.count();
        const auto make_work = [&] {
            return [this, &count, buffer = ReadBuffer(), scratch = Scratch()](std::size_t k) mutable {
                ChunkResult result = parse_chunk(count.chunks[k], count.chunks[k + 1], buffer, scratch);
                if (hooks_.after_chunk) hooks_.after_chunk(k);
                return result;
            };
        };
        const auto take = [&](std::size_t k, ChunkResult result) {
            const ReadPosition& chunk = count.chunks[k];
            const ReadPosition& next = count.chunks[k + 1];
            if (result.short_read || result.failure || result.mismatch) {
                // Text that is not what was counted: the file was cut short
                // (read again) or changed (refused); a parse failure of text
                // that is still the file's is the file's own.
                watch_.check_used_bytes(opened, next.offset);
                if (result.failure && !result.short_read) {
                    watch_.check_unchanged();
                    std::rethrow_exception(result.failure);
                }
                throw changed_failure(source_);
            }
            if (places_ && plan_.level_fields > 0) {
                const std::size_t kept_before = chunk.row - left_out_.size();
                for (RowPlaces::Start start : result.starts) {
                    start.row += kept_before;
                    places_->starts.push_back(start);
                }
            }
            left_out_.insert(left_out_.end(), result.left_out.begin(), result.left_out.end());
            times_ += result.times;
            currents_ += result.currents;
            used_end_ = next.offset;
            watch_.note_used(chunk.offset, static_cast<std::size_t>(next.offset - chunk.offset), result.hash);
            report(next.row);
        };
        run_ordered_chunks<ChunkResult>(parallel, order, make_work, take);
    }

    ChunkResult parse_chunk(const ReadPosition& chunk, const ReadPosition& next, ReadBuffer& buffer,
                            Scratch& scratch) {
        ChunkResult result;
        const std::size_t keep = plan_.names.size() + 1;
        struct Handler {
            PlannedReader& reader;
            Scratch& scratch;
            ChunkResult& result;
            const char* base;
            std::uint64_t base_offset;
            std::size_t row;
            std::size_t end;
            std::size_t kept = 0;
            bool overflow = false;
            bool on_record(std::span<const CsvField> fields, std::size_t count, std::uint64_t line) {
                if (row == end) {
                    overflow = true;
                    return false;
                }
                if (reader.store(fields, count, line, scratch, row)) {
                    if (reader.plan_.level_fields > 0)
                        result.starts.push_back(
                            {base_offset + static_cast<std::uint64_t>(fields[0].raw.data() - base), line, kept});
                    ++kept;
                } else {
                    reader.write_left_out(row);
                    result.left_out.push_back(row);
                }
                ++row;
                return true;
            }
        };
        try {
            const auto size = static_cast<std::size_t>(next.offset - chunk.offset);
            const std::string_view bytes = source_.view(chunk.offset, size, buffer);
            result.short_read = bytes.size() < size;
            if (watch_.hashes()) result.hash = hash_bytes(bytes);
            // The block's room for the extra fields made once, as much as the
            // last chunk's took and a little more: grown by doubling, it was
            // copied again and again (a tenth of the parse on 15 columns).
            if (extra_count_ > 0 && chunk.row % TextColumn::block_rows == 0 && scratch.extra_share > 0)
                extras_.reserve_block(chunk.row, static_cast<std::size_t>(static_cast<double>(bytes.size()) *
                                                                          scratch.extra_share * 1.0625));
            scratch.extra_bytes = 0;
            scratch.times = scratch.currents = 0;
            Handler handler{*this, scratch, result, bytes.data(), chunk.offset, chunk.row, next.row};
            std::uint64_t line_after = 0;
            if (!result.short_read && is_unquoted_lines(bytes)) {
                line_after = split_unquoted_lines(bytes, plan_.separator, keep, chunk.line, scratch.split, handler);
            } else {
                CsvParser parser(chunk.line, plan_.separator);
                parser.set_keep_fields(keep);
                struct {
                    Handler& handler;
                    CsvParser& parser;
                    bool on_record(std::span<const CsvField> fields, std::size_t count) {
                        return handler.on_record(fields, count, parser.record_line());
                    }
                } records{handler, parser};
                parser.parse(bytes, result.short_read ? CsvEnd::eof : CsvEnd::boundary, records);
                line_after = parser.line();
            }
            if (!bytes.empty())
                scratch.extra_share = static_cast<double>(scratch.extra_bytes) / static_cast<double>(bytes.size());
            result.mismatch = handler.overflow || handler.row != next.row || line_after != next.line;
            result.times = scratch.times;
            result.currents = scratch.currents;
        } catch (const CsvError& error) {
            result.failure = std::make_exception_ptr(parse_failure(error.line, error.what));
        } catch (const LoadFailure& failure) {
            result.failure = std::make_exception_ptr(failure);
        }
        return result;
    }

    // Reads on from `from` to the end of the text as it is now (a file may
    // have grown), on this thread, piece by piece: a record that a piece cuts
    // off waits for the next.
    void parse_to_end(const ReadPosition& from, const FileState& opened) {
        CsvParser parser(from.line, plan_.separator);
        parser.set_keep_fields(plan_.names.size() + 1);
        struct Handler {
            PlannedReader& reader;
            CsvParser& parser;
            const char* base;
            std::uint64_t base_offset;
            bool on_record(std::span<const CsvField> fields, std::size_t count) {
                reader.on_record(fields, count, parser.record_line(),
                                 base_offset + static_cast<std::uint64_t>(fields[0].raw.data() - base));
                return true;
            }
        };
        std::string text;
        std::uint64_t offset = from.offset;  // of text's first byte
        std::uint64_t read_to = from.offset;
        Utf8Validator utf8;
        while (true) {
            const std::size_t kept = text.size();
            text.resize(kept + piece_size);
            const std::size_t got = source_.read(read_to, text.data() + kept, piece_size);
            text.resize(kept + got);
            if (plan_.encoding == TextEncoding::utf8) {
                for (std::size_t i = kept; i < text.size(); ++i) {
                    const auto byte = static_cast<std::uint8_t>(text[i]);
                    if (byte < 0x80 && utf8.complete()) continue;
                    if (!utf8.accept(byte)) throw NotUtf8{};
                }
                if (got == 0 && !utf8.complete()) throw NotUtf8{};
            }
            if (got > 0 && watch_.hashes())
                watch_.note_used(read_to, got, hash_bytes(std::string_view(text).substr(kept, got)));
            read_to += got;
            used_end_ = std::max(used_end_, read_to);
            Handler handler{*this, parser, text.data(), offset};
            std::size_t used = 0;
            try {
                used = parser.parse(text, got == 0 ? CsvEnd::eof : CsvEnd::more, handler);
            } catch (const CsvError& error) {
                watch_.check_used_bytes(opened, used_end_);
                watch_.check_unchanged();
                throw parse_failure(error.line, error.what);
            }
            text.erase(0, used);
            offset += used;
            if (got == 0) break;
        }
        report(time_.size());
    }

    LoadFailure parse_failure(std::uint64_t line, const std::string& what) const {
        return LoadFailure::in_file(FailureKind::parse, source_.name(), line, what);
    }

    // The sequential read: a record appended as the next row, or left out.
    void on_record(std::span<const CsvField> outer, std::size_t count, std::uint64_t line, std::uint64_t offset) {
        const std::size_t row = time_.size();
        if (!store(outer, count, line, scratch_, std::nullopt)) {
            ++tail_left_out_;
            return;
        }
        if (places_ && plan_.level_fields > 0) places_->starts.push_back({offset, line, row - left_out_.size()});
        if (row % reported_rows == 0) report(row);
    }

    // A row of another header level, written where the chunk's rows go: every cell missing until it is taken out.
    void write_left_out(std::size_t row) {
        time_[row] = current_[row] = missing;
        if (plan_.temperature) temperature_[row] = missing;
        if (plan_.voltage) voltage_[row] = missing;
        if (state_index_) signs_[row] = 0;
        if (has_elapsed_) elapsed_.set_missing(row);
        if (extra_count_ > 0) extras_.set_missing(row);
    }

    // Converts a record and stores it as row `at` of columns sized for it, or
    // appends it; false for a record of another header level.
    bool store(std::span<const CsvField> outer, std::size_t count, std::uint64_t line, Scratch& scratch,
               std::optional<std::size_t> at) {
        std::span<const CsvField> fields = outer;
        if (plan_.unwrapped && count == 1) {
            scratch.inner.clear();
            CsvParser parser(line, plan_.separator);
            struct Inner {
                std::vector<CsvField>& fields;
                bool on_record(std::span<const CsvField> record, std::size_t) {
                    fields.assign(record.begin(), record.end());
                    return false;
                }
            } handler{scratch.inner};
            try {
                parser.parse(outer[0].value, CsvEnd::eof, handler);
            } catch (const CsvError& error) {
                throw LoadFailure::in_file(FailureKind::parse, source_.name(), line, error.what);
            }
            fields = scratch.inner;
            count = scratch.inner.size();
        }
        for (std::size_t k = 0; k < plan_.level_fields; ++k)
            if (k >= count || !folded(fields[k].value).empty()) return false;
        const std::size_t n = plan_.names.size();
        if (count == n + 1 && fields[n].value.empty()) count = n;
        count = std::min(count, n);  // fields past the header's names are not read
        double time = missing, current = missing, temperature = missing, voltage = missing;
        std::optional<std::string_view> elapsed;  // nullopt: missing
        for (const auto& [i, role] : read_fields_) {
            if (i >= count) break;
            const std::string_view value = fields[i].value;
            switch (role) {
                case Role::time: time = read_time(value); break;
                case Role::current: current = read_decimal_(value) * plan_.current.amperes_per_unit; break;
                case Role::temperature: temperature = read_decimal_(value) * plan_.temperature->scale; break;
                case Role::voltage: voltage = read_decimal_(value) * plan_.voltage->scale; break;
                case Role::elapsed:
                    if (!is_missing_marker(value)) elapsed = value;
                    break;
                case Role::extra: break;
            }
        }
        // The extra fields as written, joined by the separator: a run of
        // neighbouring ones is one stretch of the record's bytes.
        std::string& fragment = scratch.fragment;
        fragment.clear();
        bool any_extra = false;
        for (const auto& [first, last] : extra_runs_) {
            if (first >= count) break;
            const std::string_view from = fields[first].raw, to = fields[std::min(last, count - 1)].raw;
            const std::string_view run(from.data(), static_cast<std::size_t>(to.data() + to.size() - from.data()));
            if (any_extra) fragment += plan_.separator;
            if (plan_.encoding == TextEncoding::utf8) fragment += run;
            else append_windows1252(run, fragment);
            any_extra = true;
        }
        const signed char sign =
            state_index_ ? (*state_index_ < count ? state_sign(fields[*state_index_].value) : 0) : 0;
        scratch.times += std::isnan(time) ? std::size_t{0} : std::size_t{1};
        scratch.currents += std::isnan(current) ? std::size_t{0} : std::size_t{1};
        if (at) {
            const std::size_t row = *at;
            time_[row] = time;
            current_[row] = current;
            if (plan_.temperature) temperature_[row] = temperature;
            if (plan_.voltage) voltage_[row] = voltage;
            if (state_index_) signs_[row] = sign;
            if (has_elapsed_) {
                if (elapsed) elapsed_.set(row, decoded(*elapsed));
                else elapsed_.set_missing(row);
            }
            if (extra_count_ > 0) {
                if (any_extra) extras_.set(row, fragment);
                else extras_.set_missing(row);
                scratch.extra_bytes += fragment.size();
            }
            return true;
        }
        time_.push_back(time);
        current_.push_back(current);
        if (plan_.temperature) temperature_.push_back(temperature);
        if (plan_.voltage) voltage_.push_back(voltage);
        if (state_index_) signs_.push_back(sign);
        if (has_elapsed_) {
            if (elapsed) elapsed_.push_back(decoded(*elapsed));
            else elapsed_.push_missing();
        }
        if (extra_count_ > 0) {
            if (any_extra) extras_.push_back(fragment);
            else extras_.push_missing();
        }
        return true;
    }

    std::string decoded(std::string_view value) const {
        return plan_.encoding == TextEncoding::utf8 ? std::string(value) : from_windows1252(value);
    }

    double read_time(std::string_view value) const {
        switch (plan_.time.form) {
            case TimeForm::number: return read_decimal_(value) * plan_.time.ms_per_unit;
            case TimeForm::hms: return hms_milliseconds(value).value_or(missing);
            case TimeForm::dhms: return dhms_milliseconds(value).value_or(missing);
            case TimeForm::date_time: {
                const auto date = read_date_text(value);
                if (!date) return missing;
                return plan_.time.day_first ? date->milliseconds_as_day_first : date->milliseconds_as_month_first;
            }
        }
        return missing;
    }

    void report(std::size_t rows) {
        if (!sink_ || total_rows_ == 0) return;
        sink_(std::min(100.0, static_cast<double>(rows) / static_cast<double>(total_rows_) * 100.0));
    }

    // The rows of other header levels that the chunks wrote, taken out, those after them moving up.
    void take_out_left_out() {
        if (left_out_.empty()) return;
        const auto kept = [&](std::size_t row, std::size_t& next) {
            if (next < left_out_.size() && left_out_[next] == row) return ++next, false;
            return true;
        };
        const auto compact = [&](auto& values) {
            std::size_t to = 0, next = 0;
            for (std::size_t row = 0; row < values.size(); ++row)
                if (kept(row, next)) values[to++] = values[row];
            values.resize(to);
        };
        const auto without = [&](const TextColumn& column) {
            TextColumn out;
            std::size_t next = 0;
            column.visit(0, column.size(), [&](std::size_t row, std::string_view cell, bool is_missing) {
                if (!kept(row, next)) return;
                if (is_missing) out.push_missing();
                else out.push_back(cell);
            });
            return out;
        };
        for (NumberColumn* column : {&time_, &current_, &temperature_, &voltage_})
            if (!column->empty()) compact(*column);
        if (state_index_) compact(signs_);
        if (has_elapsed_) elapsed_ = without(elapsed_);
        if (extra_count_ > 0) extras_ = without(extras_);
    }

    // A column that reads as numbers in fewer than half the rows is a wrong plan, not a log.
    // `numbers` of the rows read as numbers, counted as they were stored.
    void refuse_unless_half(std::size_t numbers, const PlanColumn& column, const char* what) const {
        const std::size_t rows = time_.size();
        if (rows == 0 || 2 * numbers >= rows) return;
        throw LoadFailure::in_file(FailureKind::parse, source_.name(), 0,
                                   "столбец '" + column.name + "' не читается как " + what + ": чисел в нём " +
                                       std::to_string(numbers) + " из " + std::to_string(rows));
    }

    PlannedLog finish() {
        take_out_left_out();
        refuse_unless_half(currents_ + scratch_.currents, plan_.current.column, "ток");
        refuse_unless_half(times_ + scratch_.times, plan_.time.column, "время");
        PlannedLog out;
        out.plan = plan_;
        out.rows_left_out = left_out_.size() + tail_left_out_;
        sign_currents(out.plan.current);

        std::vector<std::string> names;
        std::vector<LogTable::Column> table_columns;
        if (!has_elapsed_) {
            names.emplace_back(columns::elapsed_hms);
            table_columns.emplace_back(elapsed_labels(time_));
        }
        std::size_t extra = 0;
        for (std::size_t i = 0; i < plan_.names.size(); ++i) {
            const std::string& name = plan_.names[i];
            switch (role_[i]) {
                case Role::time: names.emplace_back(columns::timestamp_ms), table_columns.emplace_back(std::move(time_)); break;
                case Role::current: names.emplace_back(columns::current_A), table_columns.emplace_back(std::move(current_)); break;
                case Role::temperature:
                    names.emplace_back(columns::temperature_C), table_columns.emplace_back(std::move(temperature_));
                    break;
                case Role::voltage: names.emplace_back(columns::voltage_V), table_columns.emplace_back(std::move(voltage_)); break;
                case Role::elapsed: names.emplace_back(name), table_columns.emplace_back(std::move(elapsed_)); break;
                case Role::extra:
                    // A design name the plan did not use would stand for what it does not hold.
                    names.push_back(LogTable::is_known_name(name) ? name + " (в файле)" : name);
                    table_columns.emplace_back(LogTable::ExtraField{extra++});
                    break;
            }
        }
        out.table = LogTable(std::move(names), std::move(table_columns), std::move(extras_), plan_.separator);
        return out;
    }

    // A found state sign holds only while no current read is negative and the state says charge or discharge.
    void sign_currents(CurrentPlan& current) {
        if (current.sign == CurrentSign::discharge) {
            for (double& v : current_) v = -v;
            return;
        }
        if (current.sign != CurrentSign::state) return;
        if (current.sign_found) {
            const bool negative = std::any_of(current_.begin(), current_.end(), [](double v) { return v < 0; });
            const bool words = std::any_of(signs_.begin(), signs_.end(), [](signed char s) { return s != 0; });
            if (negative || !words) {
                current.sign = CurrentSign::charge;
                current.state.reset();
                return;
            }
        }
        for (std::size_t i = 0; i < current_.size(); ++i)
            if (signs_[i] < 0) current_[i] = -current_[i];
    }

    const LogSource& source_;
    const ColumnPlan& plan_;
    const ProgressSink& sink_;
    RowPlaces* const places_;
    const ReadHooks& hooks_;
    const bool one_worker_;
    ChangeWatch watch_;
    const DecimalReader read_decimal_;
    std::vector<Role> role_;
    bool has_elapsed_ = false;
    std::optional<std::size_t> state_index_;
    std::size_t extra_count_ = 0;
    std::vector<std::pair<std::size_t, Role>> read_fields_;         // the fields read as values, in order
    std::vector<std::pair<std::size_t, std::size_t>> extra_runs_;  // neighbouring extra fields, first and last
    Scratch scratch_;
    NumberColumn time_, current_, temperature_, voltage_;
    TextColumn elapsed_, extras_;
    std::vector<signed char> signs_;
    std::vector<std::size_t> left_out_;  // rows the chunks wrote of other header levels, ascending
    std::size_t tail_left_out_ = 0;      // records after the last chunk left out
    std::size_t times_ = 0, currents_ = 0;  // rows of the chunks whose time, whose current read as a number
    std::size_t total_rows_ = 0;         // records counted after the header
    std::uint64_t used_end_ = 0;         // the end of the bytes parsed so far
};

PlannedLog read_planned(const LogSource& source, const ColumnPlan& plan, const ProgressSink& sink, RowPlaces* places,
                        const ReadHooks& hooks = {}, bool one_worker = false) {
    try {
        try {
            return PlannedReader(source, plan, sink, places, hooks, one_worker).read();
        } catch (const NotUtf8&) {
            ColumnPlan windows = plan;
            windows.encoding = TextEncoding::windows1252;
            if (places) places->starts.clear();
            return PlannedReader(source, windows, sink, places, hooks, one_worker).read();
        }
    } catch (const LoadFailure&) {
        throw;
    } catch (const std::exception& fault) {
        if (!is_out_of_resources(fault)) throw;
        throw LoadFailure::in_file(FailureKind::memory, source.name(), 0, "не хватает памяти, чтобы прочитать журнал");
    }
}

}  // namespace

PlannedLog read_log_by_plan(const std::filesystem::path& path, const ColumnPlan& plan, const ProgressSink& sink,
                            RowPlaces* places) {
    const LogSource source(path);
    if (places) {
        *places = RowPlaces{};
        places->path = path;
        places->mark = source.mark_now();
    }
    return read_planned(source, plan, sink, places);
}

PlannedLog read_log_by_plan(const LogText& text, const ColumnPlan& plan, const ProgressSink& sink) {
    const LogSource source(text.bytes, std::string(text.name));
    return read_planned(source, plan, sink, nullptr);
}

PlannedLog read_log_by_plan(const LogText& text, const ColumnPlan& plan, bool all_cores) {
    const LogSource source(text.bytes, std::string(text.name));
    return read_planned(source, plan, {}, nullptr, {}, !all_cores);
}

PlannedLog read_log_by_plan(const std::filesystem::path& path, const ColumnPlan& plan, const ReadHooks& hooks) {
    const LogSource source(path);
    return read_planned(source, plan, {}, nullptr, hooks, true);
}

}  // namespace logview

namespace logview {

LogTable preview_by_plan(const std::filesystem::path& path, const ColumnPlan& plan) {
    constexpr std::uint64_t preview_bytes = 256 << 10;
    const LogSource source(path);
    const std::uint64_t size = source.size_now();
    std::string bytes(static_cast<std::size_t>(std::min(size, plan.header_end + preview_bytes)), '\0');
    bytes.resize(source.read(0, bytes.data(), bytes.size()));
    // Whole lines only, when the look stops short of the end.
    if (bytes.size() < size) {
        const std::size_t last = bytes.find_last_of('\n');
        if (last != std::string::npos && last >= plan.header_end) bytes.resize(last + 1);
    }
    if (bytes.size() < plan.header_end) return {};
    return read_log_by_plan(LogText{bytes, source.name()}, plan).table;
}

}  // namespace logview
