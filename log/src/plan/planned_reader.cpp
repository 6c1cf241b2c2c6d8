#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "csv/csv_parser.h"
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
#include "read/decimal_number.h"
#include "read/log_source.h"
#include "util/utf8.h"

namespace logview {
namespace {

constexpr double missing = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t piece_size = std::size_t{4} << 20;
constexpr std::size_t rows_per_report = 5000;

// Text that is not UTF-8 after a header that was: the log is read again as Windows-1252.
struct NotUtf8 {};

// How a state cell signs a magnitude: +1 charge, -1 discharge, 0 neither.
signed char state_sign(std::string_view text) {
    const std::string state = folded(text);
    for (const std::string_view word : {"c", "charge", "chg", "cc chg", "cccv chg", "cv chg", "cc_chg", "cccv_chg"})
        if (state == word) return 1;
    for (const std::string_view word :
         {"d", "discharge", "dchg", "cc dchg", "cccv dchg", "cv dchg", "cc_dchg", "cccv_dchg"})
        if (state == word) return -1;
    return 0;
}

class PlannedReader {
public:
    PlannedReader(const LogSource& source, const ColumnPlan& plan, const ProgressSink& sink, RowPlaces* places,
                  bool all_cores)
        : source_(source), plan_(plan), sink_(sink), places_(places), all_cores_(all_cores),
          read_decimal_(decimal_reader(plan.decimal_point)) {
        const std::size_t n = plan.names.size();
        role_.assign(n, Role::extra);
        role_[plan.time.column.index] = Role::time;
        role_[plan.current.column.index] = Role::current;
        if (plan.temperature) role_[plan.temperature->column.index] = Role::temperature;
        if (plan.voltage) role_[plan.voltage->column.index] = Role::voltage;
        for (std::size_t i = 0; i < n; ++i)
            if (role_[i] == Role::extra && plan.names[i] == columns::elapsed_hms) role_[i] = Role::elapsed, has_elapsed_ = true;
        if (plan.current.sign == CurrentSign::state && plan.current.state) state_index_ = plan.current.state->index;
        for (std::size_t i = 0; i < n; ++i) extra_count_ += role_[i] == Role::extra ? std::size_t{1} : std::size_t{0};
    }

    PlannedLog read() {
        if (places_) {
            places_->separator = plan_.separator;
            places_->header_begin = plan_.header_begin;
            places_->header_end = plan_.header_end;
            places_->starts.clear();
        }
        const std::uint64_t size = source_.size_now();
        // A first guess of the rows, so that the columns rarely grow.
        const std::size_t guess = static_cast<std::size_t>(
            std::min<std::uint64_t>(size / std::max<std::uint64_t>(16, plan_.header_end - plan_.header_begin), 1u << 30));
        if (!parse_on_all_cores(size)) {
            for (NumberColumn* column : {&time_, &current_, &temperature_, &voltage_}) column->reserve(guess);
            parse(size);
        }
        return finish();
    }

private:
    enum class Role : std::uint8_t { extra, time, current, temperature, voltage, elapsed };

    void parse(std::uint64_t size) {
        CsvParser parser(plan_.header_line + 1, plan_.separator);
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
        std::uint64_t offset = plan_.header_end;  // of text's first byte
        std::uint64_t read_to = plan_.header_end;
        Utf8Validator utf8;
        while (true) {
            const std::size_t kept = text.size();
            text.resize(kept + piece_size);
            const std::size_t got = read_to < std::max(size, source_.size_now())
                                        ? source_.read(read_to, text.data() + kept, piece_size)
                                        : 0;
            text.resize(kept + got);
            if (plan_.encoding == TextEncoding::utf8) {
                for (std::size_t i = kept; i < text.size(); ++i) {
                    const auto byte = static_cast<std::uint8_t>(text[i]);
                    if (byte < 0x80 && utf8.complete()) continue;
                    if (!utf8.accept(byte)) throw NotUtf8{};
                }
                if (got == 0 && !utf8.complete()) throw NotUtf8{};
            }
            read_to += got;
            Handler handler{*this, parser, text.data(), offset};
            std::size_t used = 0;
            try {
                used = parser.parse(text, got == 0 ? CsvEnd::eof : CsvEnd::more, handler);
            } catch (const CsvError& error) {
                throw LoadFailure::in_file(FailureKind::parse, source_.name(), error.line, error.what);
            }
            text.erase(0, used);
            offset += used;
            report(read_to, size);
            if (got == 0) break;
        }
    }

    // Where a chunk of rows_per_report rows begins (the last may be shorter).
    struct ChunkStart {
        std::uint64_t offset = 0;
        std::uint64_t line = 0;
        std::size_t row = 0;
    };

    // A large log of one line a row (no quotes, no other header levels, no
    // line wrapped in quotes) is parsed in chunks of rows on every core: one
    // pass on this thread finds where every chunk begins, then each chunk is
    // converted into its own rows of columns sized for all. False, with
    // nothing read, for a log that is not of that kind.
    bool parse_on_all_cores(std::uint64_t size) {
        constexpr std::uint64_t least_bytes = std::uint64_t{8} << 20;
        if (!all_cores_ || plan_.unwrapped || plan_.level_fields > 0 || task_threads() < 2 ||
            size < plan_.header_end + least_bytes)
            return false;
        // Pieces of whole lines: each but the last ends after a line feed.
        std::vector<std::uint64_t> cuts{plan_.header_end};
        {
            ReadBuffer buffer;
            for (std::uint64_t at = plan_.header_end + piece_size; at < size;) {
                const std::string_view bytes = source_.view(at, 64 << 10, buffer);
                const std::size_t feed = bytes.find('\n');
                if (bytes.empty()) break;
                if (feed == std::string_view::npos) {
                    at += bytes.size();
                    continue;
                }
                if (at + feed + 1 < size) cuts.push_back(at + feed + 1);
                at = at + feed + 1 + piece_size;
            }
            cuts.push_back(size);
        }
        const std::size_t pieces = cuts.size() - 1;
        // Each piece's rows (lines that hold text) and lines, then where its chunks begin.
        struct Piece {
            std::size_t rows = 0;
            std::uint64_t lines = 0;
            bool plain = true;  // no quote, no lone CR
            bool utf8 = true;
            std::vector<ChunkStart> starts;
        };
        std::vector<Piece> found(pieces);
        const auto walk = [&](std::size_t p, ReadBuffer& buffer, const auto& on_row) {
            const std::string_view piece =
                source_.view(cuts[p], static_cast<std::size_t>(cuts[p + 1] - cuts[p]), buffer);
            const char* const base = piece.data();
            std::uint64_t lines = 0;
            for (std::size_t at = 0; at < piece.size();) {
                const void* feed = std::memchr(base + at, '\n', piece.size() - at);
                const std::size_t end =
                    feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - base) : piece.size();
                const std::size_t text_end = end > at && base[end - 1] == '\r' ? end - 1 : end;
                if (text_end > at) on_row(cuts[p] + at, lines);
                ++lines;
                at = end + 1;
            }
            return std::pair{piece, lines};
        };
        share_tasks(true, pieces, [&](std::size_t p) {
            ReadBuffer buffer;
            Piece& piece = found[p];
            const auto [bytes, lines] = walk(p, buffer, [&](std::uint64_t, std::uint64_t) { ++piece.rows; });
            piece.lines = lines;
            const std::size_t returns = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\r'));
            std::size_t returns_before_feeds = 0;
            for (std::size_t at = 0; (at = bytes.find("\r\n", at)) != std::string_view::npos; at += 2)
                ++returns_before_feeds;
            piece.plain = bytes.find('"') == std::string_view::npos && returns == returns_before_feeds;
            piece.utf8 = plan_.encoding != TextEncoding::utf8 || is_utf8(bytes, false);
        });
        for (const Piece& piece : found) {
            if (!piece.plain) return false;  // quotes or lone CRs: read the common way
            if (!piece.utf8) throw NotUtf8{};
        }
        std::vector<std::size_t> first_row(pieces + 1, 0);
        std::vector<std::uint64_t> first_line(pieces + 1, plan_.header_line + 1);
        for (std::size_t p = 0; p < pieces; ++p) {
            first_row[p + 1] = first_row[p] + found[p].rows;
            first_line[p + 1] = first_line[p] + found[p].lines;
        }
        const std::size_t rows = first_row[pieces];
        share_tasks(true, pieces, [&](std::size_t p) {
            ReadBuffer buffer;
            std::size_t row = first_row[p];
            walk(p, buffer, [&](std::uint64_t offset, std::uint64_t line) {
                if (row % rows_per_report == 0) found[p].starts.push_back({offset, first_line[p] + line, row});
                ++row;
            });
        });
        std::vector<ChunkStart> chunks;
        for (const Piece& piece : found) chunks.insert(chunks.end(), piece.starts.begin(), piece.starts.end());
        found.clear();
        time_.resize(rows);
        current_.resize(rows);
        if (plan_.temperature) temperature_.resize(rows);
        if (plan_.voltage) voltage_.resize(rows);
        if (state_index_) signs_.resize(rows);
        if (has_elapsed_) elapsed_.resize_unset(rows);
        if (extra_count_ > 0) extras_.resize_unset(rows);
        if (places_)
            for (const ChunkStart& chunk : chunks) places_->starts.push_back({chunk.offset, chunk.line, chunk.row});
        chunks.push_back({size, 0, rows});

        // In batches, so that the progress moves between them (on this thread).
        const std::size_t batch = task_threads() * 8;
        const std::size_t count = chunks.size() - 1;
        std::vector<std::optional<LoadFailure>> failures(count);
        for (std::size_t first = 0; first < count; first += batch) {
            const std::size_t last = std::min(count, first + batch);
            share_tasks(true, last - first, [&](std::size_t k) {
                const std::size_t c = first + k;
                try {
                    parse_chunk(chunks[c], chunks[c + 1]);
                } catch (const LoadFailure& failure) {
                    failures[c] = failure;
                }
            });
            for (std::size_t c = first; c < last; ++c)
                if (failures[c]) throw *failures[c];
            report(chunks[last].offset, size);
        }
        return true;
    }

    void parse_chunk(const ChunkStart& chunk, const ChunkStart& next) {
        ReadBuffer buffer;
        const std::string_view bytes =
            source_.view(chunk.offset, static_cast<std::size_t>(next.offset - chunk.offset), buffer);
        if (bytes.size() != next.offset - chunk.offset)
            throw LoadFailure::naming(FailureKind::read, "", source_.name(), " изменился во время чтения; откройте его снова");
        CsvParser parser(chunk.line, plan_.separator);
        Scratch scratch;
        struct Handler {
            PlannedReader& reader;
            CsvParser& parser;
            Scratch& scratch;
            std::size_t row;
            std::size_t end;
            bool on_record(std::span<const CsvField> fields, std::size_t count) {
                if (row == end) return false;
                reader.store(fields, count, parser.record_line(), scratch, row++);
                return true;
            }
        } handler{*this, parser, scratch, chunk.row, next.row};
        try {
            parser.parse(bytes, CsvEnd::eof, handler);
        } catch (const CsvError& error) {
            throw LoadFailure::in_file(FailureKind::parse, source_.name(), error.line, error.what);
        }
        if (handler.row != next.row)
            throw LoadFailure::naming(FailureKind::read, "", source_.name(), " изменился во время чтения; откройте его снова");
    }

    // Per thread: what a record's conversion works in.
    struct Scratch {
        std::vector<CsvField> inner;
        std::string fragment;
    };

    // The sequential read: a record appended as the next row, or left out.
    void on_record(std::span<const CsvField> outer, std::size_t count, std::uint64_t line, std::uint64_t offset) {
        const std::size_t row = time_.size();
        if (!store(outer, count, line, scratch_, std::nullopt)) {
            ++rows_left_out_;
            return;
        }
        if (places_ && (plan_.level_fields > 0 || row % rows_per_report == 0))
            places_->starts.push_back({offset, line, row});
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
        std::string& fragment = scratch.fragment;
        fragment.clear();
        bool any_extra = false;
        std::optional<std::string_view> elapsed;  // nullopt: missing
        for (std::size_t i = 0; i < count; ++i) {
            const std::string_view value = fields[i].value;
            switch (role_[i]) {
                case Role::time: time = read_time(value); break;
                case Role::current: current = read_decimal_(value) * plan_.current.amperes_per_unit; break;
                case Role::temperature: temperature = read_decimal_(value) * plan_.temperature->scale; break;
                case Role::voltage: voltage = read_decimal_(value) * plan_.voltage->scale; break;
                case Role::elapsed:
                    if (!is_missing_marker(value)) elapsed = value;
                    break;
                case Role::extra:
                    if (any_extra) fragment += plan_.separator;
                    if (plan_.encoding == TextEncoding::utf8) fragment += fields[i].raw;
                    else append_windows1252(fields[i].raw, fragment);
                    any_extra = true;
                    break;
            }
        }
        const signed char sign =
            state_index_ ? (*state_index_ < count ? state_sign(fields[*state_index_].value) : 0) : 0;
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

    void report(std::uint64_t done, std::uint64_t size) {
        if (!sink_ || size <= plan_.header_end) return;
        const double share = static_cast<double>(std::min(done, size) - plan_.header_end) /
                             static_cast<double>(size - plan_.header_end);
        sink_(share * 100.0);
    }

    // A column that reads as numbers in fewer than half the rows is a wrong plan, not a log.
    void refuse_unless_half(const NumberColumn& values, const PlanColumn& column, const char* what) const {
        const std::size_t numbers =
            static_cast<std::size_t>(std::count_if(values.begin(), values.end(), [](double v) { return !std::isnan(v); }));
        if (values.empty() || 2 * numbers >= values.size()) return;
        throw LoadFailure::in_file(FailureKind::parse, source_.name(), 0,
                                   "столбец '" + column.name + "' не читается как " + what + ": чисел в нём " +
                                       std::to_string(numbers) + " из " + std::to_string(values.size()));
    }

    PlannedLog finish() {
        refuse_unless_half(current_, plan_.current.column, "ток");
        refuse_unless_half(time_, plan_.time.column, "время");
        PlannedLog out;
        out.plan = plan_;
        out.rows_left_out = rows_left_out_;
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
    const bool all_cores_;
    const DecimalReader read_decimal_;
    std::vector<Role> role_;
    bool has_elapsed_ = false;
    std::optional<std::size_t> state_index_;
    std::size_t extra_count_ = 0;
    Scratch scratch_;
    NumberColumn time_, current_, temperature_, voltage_;
    TextColumn elapsed_, extras_;
    std::vector<signed char> signs_;
    std::size_t rows_left_out_ = 0;
};

PlannedLog read_planned(const LogSource& source, const ColumnPlan& plan, const ProgressSink& sink, RowPlaces* places,
                        bool all_cores = true) {
    try {
        try {
            return PlannedReader(source, plan, sink, places, all_cores).read();
        } catch (const NotUtf8&) {
            ColumnPlan windows = plan;
            windows.encoding = TextEncoding::windows1252;
            if (places) places->starts.clear();
            return PlannedReader(source, windows, sink, places, all_cores).read();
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
    return read_planned(source, plan, {}, nullptr, all_cores);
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
