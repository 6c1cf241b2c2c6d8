#include "log/log_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "csv_parser.h"
#include "decimal_number.h"
#include "file_input.h"
#include "log/huge_pages.h"
#include "log/load_failure.h"
#include "missing_markers.h"
#include "utf8_validator.h"

namespace logview {
namespace {

// Big enough that read() calls cost nothing, small enough to stay in cache.
constexpr std::size_t buffer_size = std::size_t{1} << 20;

// Readable bytes after a buffer's end, so that a field ending there can still
// be loaded sixteen bytes at a time (parse_decimal_padded).
constexpr std::size_t buffer_slack = 64;

std::unique_ptr<char[]> make_buffer() {
    std::unique_ptr<char[]> buffer(new char[buffer_size + buffer_slack]);
    std::memset(buffer.get() + buffer_size, 0, buffer_slack);
    return buffer;
}

constexpr std::uint64_t bytes_of(std::uint8_t byte) noexcept { return 0x0101010101010101ULL * byte; }

// 0x80 in every byte of `word` that is zero, 0 elsewhere (exact, no carries between bytes).
constexpr std::uint64_t zero_bytes(std::uint64_t word) noexcept {
    constexpr std::uint64_t low7 = bytes_of(0x7F);
    return ~(((word & low7) + low7) | word | low7);
}

// Counts line ends (LF, CRLF, lone CR) and checks UTF-8 over the whole file.
// Buffers of plain ASCII without CR, the usual case, are counted eight bytes
// at a time; anything else goes byte by byte.
class LineCounter {
public:
    explicit LineCounter(const FileInput& file) : file_(file) {}

    void feed(const char* data, std::size_t size) {
        if (size == 0) return;
        if (utf8_.complete() && fast_count(data, size)) {
            offset_ += size;
            return;
        }
        for (std::size_t i = 0; i < size; ++i) {
            const auto byte = static_cast<std::uint8_t>(data[i]);
            if (!utf8_.accept(byte)) fail_encoding(offset_ + i, byte);
            if (byte == '\n') {
                if (!prev_cr_) ++ends_;
                prev_cr_ = false;
            } else if (byte == '\r') {
                ++ends_;
                prev_cr_ = true;
            } else {
                prev_cr_ = false;
            }
        }
        last_ = data[size - 1];
        offset_ += size;
    }

    // Number of text lines: line ends, plus a last line that has none.
    std::uint64_t finish() {
        if (!utf8_.complete())
            throw LoadFailure("EncodingError", file_.quoted_path() + ", line " + std::to_string(ends_ + 1) +
                                                   ": the file ends inside a UTF-8 character; save the log as UTF-8");
        const bool open_last_line = offset_ > 0 && last_ != '\n' && last_ != '\r';
        return ends_ + (open_last_line ? 1 : 0);
    }

private:
    bool fast_count(const char* data, std::size_t size) {
        std::uint64_t high = 0;
        std::uint64_t has_cr = 0;
        std::uint64_t line_feeds = 0;
        std::size_t i = 0;
#ifdef __SSE2__
        // 16 bytes a step: LF hits are summed per byte lane (each lane at most
        // 255 steps), then added up across lanes with a sum of absolute differences.
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i cr = _mm_set1_epi8('\r');
        __m128i any_high = _mm_setzero_si128();
        __m128i any_cr = _mm_setzero_si128();
        while (i + 16 <= size) {
            __m128i lanes = _mm_setzero_si128();
            const std::size_t stop = std::min(size - size % 16, i + 255 * 16);
            for (; i < stop; i += 16) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
                any_high = _mm_or_si128(any_high, bytes);
                any_cr = _mm_or_si128(any_cr, _mm_cmpeq_epi8(bytes, cr));
                lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(bytes, lf));
            }
            const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
            line_feeds += static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums)) +
                          static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
        }
        if (_mm_movemask_epi8(any_high) != 0 || _mm_movemask_epi8(any_cr) != 0) return false;
#endif
        for (; i + 8 <= size; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, data + i, sizeof word);
            high |= word;
            has_cr |= zero_bytes(word ^ bytes_of('\r'));
            // Each matching byte leaves a 1 in its low bit; the multiply sums the eight bytes into the top one.
            line_feeds += ((zero_bytes(word ^ bytes_of('\n')) >> 7) * bytes_of(1)) >> 56;
        }
        for (; i < size; ++i) {
            const auto byte = static_cast<std::uint8_t>(data[i]);
            high |= byte;
            has_cr |= byte == '\r';
            line_feeds += byte == '\n';
        }
        if ((high & bytes_of(0x80)) != 0 || has_cr != 0) return false;
        if (prev_cr_ && data[0] == '\n') --line_feeds;  // the LF of a CRLF split between buffers
        ends_ += line_feeds;
        prev_cr_ = false;
        last_ = data[size - 1];
        return true;
    }

    [[noreturn]] void fail_encoding(std::uint64_t offset, std::uint8_t byte) const {
        static constexpr char hex[] = "0123456789ABCDEF";
        const std::string shown{'0', 'x', hex[byte >> 4], hex[byte & 15]};
        throw LoadFailure("EncodingError", file_.quoted_path() + ", line " + std::to_string(ends_ + 1) +
                                               ": not valid UTF-8 text (byte " + shown + " at offset " +
                                               std::to_string(offset) + "); save the log as UTF-8");
    }

    const FileInput& file_;
    Utf8Validator utf8_;
    std::uint64_t ends_ = 0;
    std::uint64_t offset_ = 0;
    bool prev_cr_ = false;
    char last_ = '\n';
};

std::uint64_t count_lines(FileInput& file, char* buffer) {
    LineCounter counter(file);
    while (const std::size_t got = file.read(buffer, buffer_size)) counter.feed(buffer, got);
    return counter.finish();
}

std::size_t data_lines(std::uint64_t lines) noexcept {
    return lines == 0 ? 0 : static_cast<std::size_t>(lines - 1);
}

// Builds the table from parsed records: the first record names the columns,
// every later one is a row. Numbers are converted as the fields arrive, so no
// field is ever stored as text first.
class TableBuilder {
public:
    TableBuilder(const FileInput& file, std::size_t total_lines, const ProgressSink& sink)
        : file_(file), total_lines_(total_lines), sink_(sink) {}

    void set_parser(const CsvParser<TableBuilder>* parser) noexcept { parser_ = parser; }

    // Inlined into the parser's loops: one call per field costs more than the field.
    [[gnu::always_inline]] void on_field(std::string_view text, std::string* owned) {
        if (!header_done_) {
            add_name(text, owned);
            return;
        }
        if (field_ < columns_.size()) {
            Column& column = columns_[field_];
            if (column.numeric)  // a field without `owned` lies in the read buffer, slack included
                column.values.push_back(owned ? parse_decimal(text) : parse_decimal_padded(text));
            else if (is_missing_marker(text))
                column.text.push_missing();
            else
                column.text.push_back(text);
        }
        ++field_;
    }

    // A whole record inside the read buffer, from the parser's block index.
    [[gnu::always_inline]] void on_record(const char* first, const char* const* cuts, std::size_t commas,
                                          const char* stop) {
        if (!header_done_ || commas + 1 != columns_.size()) {
            for (std::size_t i = 0; i < commas; ++i) {
                on_field(std::string_view(first, static_cast<std::size_t>(cuts[i] - first)), nullptr);
                first = cuts[i] + 1;
            }
            on_field(std::string_view(first, static_cast<std::size_t>(stop - first)), nullptr);
            on_record_end();
            return;
        }
        Column* column = columns_.data();
        for (std::size_t i = 0; i <= commas; ++i, ++column) {
            const char* const last = i < commas ? cuts[i] : stop;
            const std::string_view text(first, static_cast<std::size_t>(last - first));
            if (column->numeric)
                column->values.push_back(parse_decimal_padded(text));
            else if (is_missing_marker(text))
                column->text.push_missing();
            else
                column->text.push_back(text);
            first = last + 1;
        }
        ++rows_;
        if (--chunk_left_ == 0) end_chunk();
    }

    // A log has a handful of columns. A column costs a few hundred bytes before
    // any row is read, so a header line of a million names (a file that is not
    // a log) took fifty times its size; past this many it is rejected.
    static constexpr std::size_t max_columns = 16384;

    void add_name(std::string_view text, std::string* owned) {
        if (names_.size() == max_columns)
            throw CsvError{parser_->record_line(),
                           "the header line names more than " + std::to_string(max_columns) + " columns"};
        names_.push_back(owned ? std::move(*owned) : std::string(text));
    }

    void on_record_end() {
        if (!header_done_) {
            start_columns();
            return;
        }
        if (field_ > columns_.size())
            throw CsvError{parser_->record_line(), std::to_string(field_) + " fields, but the header line has " +
                                                       std::to_string(columns_.size())};
        if (field_ < columns_.size()) pad_row();
        field_ = 0;
        ++rows_;
        if (--chunk_left_ == 0) end_chunk();
    }

    bool has_header() const noexcept { return header_done_; }

    LogTable finish() {
        if (rows_ % chunk_size != 0 || rows_ == 0) end_chunk();
        std::vector<LogTable::ColumnValues> values;
        values.reserve(columns_.size());
        for (Column& column : columns_) {
            if (column.numeric)
                values.emplace_back(std::move(column.values));
            else
                values.emplace_back(std::move(column.text));
        }
        LogTable table;
        table.add_columns(std::move(names_), std::move(values));
        return table;
    }

private:
    struct Column {
        bool numeric = false;
        std::vector<double> values;
        TextColumn text;
    };

    void start_columns() {
        header_done_ = true;
        std::vector<std::string_view> sorted(names_.begin(), names_.end());
        std::sort(sorted.begin(), sorted.end());
        const auto twin = std::adjacent_find(sorted.begin(), sorted.end());
        if (twin != sorted.end())
            throw CsvError{parser_->record_line(),
                           "the header line names the column '" + std::string(*twin) + "' twice"};
        // Reserve from the line count, but never more than the file could fill:
        // a row takes at least one byte per column.
        const std::size_t columns = names_.size();
        rows_hint_ = std::min<std::size_t>(total_lines_, static_cast<std::size_t>(file_.size() / columns) + 1);
        columns_.resize(columns);
        for (std::size_t i = 0; i < columns; ++i) {
            columns_[i].numeric = LogTable::is_numeric_name(names_[i]);
            if (columns_[i].numeric) {
                columns_[i].values.reserve(rows_hint_);
                advise_huge_pages(columns_[i].values.data(), rows_hint_ * sizeof(double));
            } else
                columns_[i].text.reserve(rows_hint_, 0);
        }
        // Short rows under a wide header are filled in cell by cell, up to 8
        // bytes each: past one padded cell per byte of the file (a log whose
        // logger dropped a column fills well under that) it is rejected rather
        // than let a small file take many times its size.
        padding_limit_ = file_.size() + (std::uint64_t{1} << 20);
    }

    void pad_row() {
        padded_cells_ += columns_.size() - field_;
        if (padded_cells_ > padding_limit_)
            throw CsvError{parser_->record_line(),
                           std::to_string(field_) + " fields for the header's " + std::to_string(columns_.size()) +
                               " columns; too many short rows to fill in with missing values"};
        for (; field_ < columns_.size(); ++field_) {
            Column& column = columns_[field_];
            if (column.numeric)
                column.values.push_back(std::numeric_limits<double>::quiet_NaN());
            else
                column.text.push_missing();
        }
    }

    void end_chunk() {
        chunk_left_ = chunk_size;
        if (rows_ == chunk_size) reserve_text();
        if (sink_ && total_lines_ > 0)
            sink_(std::min(100.0, static_cast<double>(rows_) / static_cast<double>(total_lines_) * 100.0));
    }

    // After the first chunk, text columns reserve what the rest will likely
    // need: twice the first chunk's share, as labels such as elapsed times grow
    // longer down the file. Reserved but untouched memory costs nothing.
    void reserve_text() {
        for (Column& column : columns_) {
            if (column.numeric) continue;
            const double estimate = static_cast<double>(column.text.byte_size()) / static_cast<double>(rows_) *
                                    static_cast<double>(rows_hint_) * 2.0;
            column.text.reserve(rows_hint_, std::min<std::size_t>(static_cast<std::size_t>(estimate),
                                                                  static_cast<std::size_t>(file_.size())));
        }
    }

    const FileInput& file_;
    const std::size_t total_lines_;
    const ProgressSink& sink_;
    const CsvParser<TableBuilder>* parser_ = nullptr;
    std::vector<std::string> names_;
    std::vector<Column> columns_;
    bool header_done_ = false;
    std::size_t field_ = 0;
    std::size_t rows_ = 0;
    std::size_t chunk_left_ = chunk_size;  // rows until the next progress report
    std::size_t rows_hint_ = 0;
    std::uint64_t padded_cells_ = 0;
    std::uint64_t padding_limit_ = 0;
};

bool starts_with_bom(const char* data, std::size_t size) noexcept {
    return size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0;
}

}  // namespace

std::size_t count_data_lines(const std::filesystem::path& path) {
    FileInput file(path);
    const auto buffer = make_buffer();
    return data_lines(count_lines(file, buffer.get()));
}

LogTable read_log(const std::filesystem::path& path, const ProgressSink& sink) {
    FileInput file(path);
    const auto buffer = make_buffer();
    const std::size_t total_lines = data_lines(count_lines(file, buffer.get()));
    file.rewind();

    TableBuilder builder(file, total_lines, sink);
    CsvParser<TableBuilder> parser(builder);
    builder.set_parser(&parser);
    try {
        bool first = true;
        while (const std::size_t got = file.read(buffer.get(), buffer_size)) {
            const char* begin = buffer.get();
            if (first && starts_with_bom(begin, got)) begin += 3;
            first = false;
            parser.feed(begin, buffer.get() + got);
        }
        parser.finish();
    } catch (const CsvError& error) {
        throw LoadFailure("ParseError", file.quoted_path() + ", line " + std::to_string(error.line) + ": " + error.what);
    } catch (const std::bad_alloc&) {
        // The window catches load failures only; a log too big for memory is one of them.
        throw LoadFailure("MemoryError", file.quoted_path() + ", line " + std::to_string(parser.record_line()) +
                                             ": not enough memory to hold the log");
    }
    if (!builder.has_header())
        throw LoadFailure("ParseError", file.quoted_path() + " has no header line: the file is empty");
    return builder.finish();
}

}  // namespace logview
