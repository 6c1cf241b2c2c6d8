#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace logview {

namespace columns {
inline constexpr std::string_view elapsed_hms = "elapsed_hms";
inline constexpr std::string_view current_A = "current_A";
inline constexpr std::string_view temperature_C = "temperature_C";
inline constexpr std::string_view timestamp_ms = "timestamp_ms";
inline constexpr std::string_view voltage_V = "voltage_V";
}  // namespace columns

// std::allocator, except that resize() leaves new elements of a trivial type
// unset: the reader sizes its columns, then its threads write every row, and
// a fill first would touch all of that memory on one thread.
template <class T>
struct UnsetAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnsetAllocator<U>;
    };
    UnsetAllocator() noexcept = default;
    template <class U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept {}

    template <class U>
    void construct(U* place) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(place)) U;
    }
    template <class U, class... Args>
    void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

// The values of a numeric column. resize() leaves new values unset (see
// UnsetAllocator); resize(rows, value) fills them as usual.
using NumberColumn = std::vector<double, UnsetAllocator<double>>;

class TextArena;

// The characters of a block of text cells: as a std::string's, except that
// the room may be lent by the column's arena (then it is not freed here).
class BlockChars {
public:
    BlockChars() = default;
    BlockChars(const BlockChars& other);
    BlockChars(BlockChars&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)),
          owned_(std::exchange(other.owned_, false)) {}
    BlockChars& operator=(BlockChars other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        std::swap(owned_, other.owned_);
        return *this;
    }
    ~BlockChars();

    const char* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    std::size_t capacity() const noexcept { return capacity_; }
    void clear() noexcept { size_ = 0; }
    // Keeps the first `size` characters (no more than there are).
    void shrink(std::size_t size) noexcept { size_ = std::min(size, size_); }
    void append(std::string_view text) {
        if (text.size() > capacity_ - size_) [[unlikely]]
            reserve(std::max(size_ + text.size(), 2 * capacity_));
        if (!text.empty()) std::char_traits<char>::copy(data_ + size_, text.data(), text.size());
        size_ += text.size();
    }
    // Room for `bytes` from the heap, or in `room` (lent, of that size) when given.
    void reserve(std::size_t bytes, char* room = nullptr);

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    bool owned_ = false;  // data_ is from the heap
};

// Text cells of one column. The characters are kept by blocks of block_rows
// rows, each cell's end as a plain offset into its block, so that the reader
// can fill blocks from several threads at once and rows can be appended. A
// missing cell is distinct from an empty one only by its flag (both read "").
// An end takes 32 bits, flag included: on a log of a hundred million rows the
// ends of its time labels are as big as the labels. A block whose characters
// pass narrow_block_bytes (cells of 400 KiB on average) keeps its ends at 64
// bits instead, beside its characters.
class TextColumn {
public:
    static constexpr std::size_t block_rows = 5000;
    static constexpr std::size_t narrow_block_bytes = (std::size_t{1} << 31) - 1;
    // A column sized for this many rows or more (resize, resize_unset) lends
    // the room that reserve_block makes from its arena.
    static constexpr std::size_t arena_rows = 20 * block_rows;

    TextColumn() = default;
    // Blocks keep their ends at 64 bits past `narrow_bytes` characters
    // instead (at most narrow_block_bytes): for tests of wide blocks.
    explicit TextColumn(std::size_t narrow_bytes) noexcept
        : narrow_bytes_(std::min(narrow_bytes, narrow_block_bytes)) {}

    void push_back(std::string_view value);
    void push_missing();

    std::size_t size() const noexcept { return ends_.size(); }
    // Characters held by all cells together.
    std::size_t byte_size() const noexcept;
    bool is_missing(std::size_t row) const noexcept { return (ends_[row] & missing_bit) != 0; }
    std::string_view operator[](std::size_t row) const noexcept {
        const std::uint32_t begin = row % block_rows == 0 ? 0 : ends_[row - 1] & ~missing_bit;
        const std::uint32_t end = ends_[row] & ~missing_bit;
        const Block& block = blocks_[row / block_rows];
        if (block.wide) [[unlikely]] {
            const std::size_t at = row % block_rows;
            const std::uint64_t wide_begin = at == 0 ? 0 : block.wide_ends[at - 1];
            return std::string_view(block.chars.data(), block.chars.size())
                .substr(wide_begin, block.wide_ends[at] - wide_begin);
        }
        return std::string_view(block.chars.data(), block.chars.size()).substr(begin, end - begin);
    }
    // Calls visit(row, cell, missing) for rows [first, end) in order, finding
    // each block once: for passes over every row of a log. A visit that
    // returns false ends the walk.
    template <class Visit>
    void visit(std::size_t first, std::size_t end, Visit&& visit) const {
        for (std::size_t block_first = first / block_rows * block_rows; block_first < end; block_first += block_rows) {
            const Block& block = blocks_[block_first / block_rows];
            const char* chars = block.chars.data();
            const std::uint32_t* ends = ends_.data() + block_first;
            // One loop for both kinds of block, so that the visit is one copy
            // the compiler can inline; a narrow block tests a register per cell.
            const std::uint64_t* wide_ends = block.wide ? block.wide_ends.data() : nullptr;
            const std::size_t from = std::max(first, block_first) - block_first;
            const std::size_t to = std::min(end - block_first, block_rows);
            std::uint64_t begin = from == 0 ? 0 : wide_ends ? wide_ends[from - 1] : ends[from - 1] & ~missing_bit;
            for (std::size_t i = from; i < to; ++i) {
                const std::uint32_t cell_end = ends[i];
                const std::uint64_t text_end = wide_ends ? wide_ends[i] : cell_end & ~missing_bit;
                const std::string_view cell(chars + begin, text_end - begin);
                const bool missing = (cell_end & missing_bit) != 0;
                if constexpr (std::is_same_v<decltype(visit(block_first + i, cell, missing)), bool>) {
                    if (!visit(block_first + i, cell, missing)) return;
                } else {
                    visit(block_first + i, cell, missing);
                }
                begin = text_end;
            }
        }
    }

    // For a writer filling whole blocks, one thread per block: resize() makes
    // `rows` cells (new ones missing), then each block's rows are set in order
    // from its first row, which starts the block afresh.
    void resize(std::size_t rows);
    // As resize(), but new cells are unset until the writer sets each of
    // them: the threads that fill the cells are the first to touch their memory.
    void resize_unset(std::size_t rows);
    // Inline: the reader sets a cell for every row of a log.
    void set(std::size_t row, std::string_view value) { set_end(row, value, 0); }
    void set_missing(std::size_t row) { set_end(row, {}, missing_bit); }

    // The block of `row` will hold up to `bytes` of characters: its room is
    // made once, not grown by doubling, which holds the old room and the new
    // at once (for a block of huge cells, half again the block's size).
    // On a column of many rows the room is lent by its arena.
    void reserve_block(std::size_t row, std::size_t bytes);

    // Whether the block of `row` keeps its ends at 64 bits.
    bool wide_block(std::size_t row) const noexcept { return blocks_[row / block_rows].wide; }

private:
    static constexpr std::uint32_t missing_bit = std::uint32_t{1} << 31;
    static constexpr std::size_t huge_cell_bytes = std::size_t{1} << 20;

    // A cache line each: two threads appending to neighbouring blocks would
    // otherwise write the same line with every cell.
    struct alignas(64) Block {
        BlockChars chars;
        bool wide = false;                     // the ends are those of wide_ends
        std::vector<std::uint64_t> wide_ends;  // when wide, the end of each cell set so far (see narrow_block_bytes)
    };

    void set_end(std::size_t row, std::string_view value, std::uint32_t missing) {
        Block& block = blocks_[row / block_rows];
        const std::size_t at = row % block_rows;
        if (at == 0) [[unlikely]] {
            block.chars.clear();
            block.wide = false;
            block.wide_ends.clear();
        }
        // A cell of a megabyte or more, larger than its block so far, gets room
        // of its size and an eighth for the cells after it, not twice the
        // block's (growth stays geometric: the block at least doubles).
        if (value.size() >= huge_cell_bytes && value.size() > block.chars.size() &&
            value.size() > block.chars.capacity() - block.chars.size()) [[unlikely]]
            block.chars.reserve(block.chars.size() + value.size() + value.size() / 8);
        block.chars.append(value);
        if (!block.wide && block.chars.size() <= narrow_bytes_) [[likely]] {
            ends_[row] = static_cast<std::uint32_t>(block.chars.size()) | missing;
            return;
        }
        set_wide_end(block, row, missing);
    }
    // Widens the block of `row` (set in order up to it) where it is not wide yet, then sets its end.
    void set_wide_end(Block& block, std::size_t row, std::uint32_t missing);
    // The end of a cell in its block.
    std::uint64_t end_of(std::size_t row) const noexcept {
        const Block& block = blocks_[row / block_rows];
        return block.wide ? block.wide_ends[row % block_rows] : ends_[row] & ~missing_bit;
    }

    std::vector<std::uint32_t, UnsetAllocator<std::uint32_t>> ends_;  // end of each cell in its block, missing flag on top
    std::vector<Block> blocks_;        // the characters of rows [k * block_rows, (k + 1) * block_rows)
    std::size_t narrow_bytes_ = narrow_block_bytes;
    std::shared_ptr<TextArena> arena_;  // made when the column is sized for many rows; shared by copies
};

// The rows of one log, numbered 0..row_count()-1, with its columns by name in
// header order. current_A, temperature_C, timestamp_ms and voltage_V are numeric (NaN for
// a missing value or one that is not a number), elapsed_hms is text; the
// fields of every other column are kept as read, per row, and split only when
// asked for (text_cell), so that columns nothing uses cost no more than their bytes.
class LogTable {
public:
    static bool is_numeric_name(std::string_view name) noexcept;
    // The five names the program uses: the only ones a header must not repeat.
    static bool is_known_name(std::string_view name) noexcept;

    // A column that is neither numeric nor elapsed_hms: field `index` of each
    // row's extra fields.
    struct ExtraField {
        std::size_t index;
    };
    // A column named in the header whose values were not read or not kept
    // (stream_log_numbers): it is there, with no cells to ask for.
    struct NotRead {};
    using Column = std::variant<NumberColumn, TextColumn, ExtraField, NotRead>;

    LogTable() = default;
    // A table of whole columns, as the reader makes it: `extras` holds, per
    // row, the fields of the ExtraField columns as written in the file (CSV,
    // quotes included, joined by `extras_separator`, the log's separator),
    // missing when the row has none of them; a NotRead column has no length.
    // Throws std::invalid_argument when lengths or kinds do not fit.
    LogTable(std::vector<std::string> names, std::vector<Column> columns, TextColumn extras,
             char extras_separator = ',');

    // Appends a column; its length must match the columns already present, a
    // known name must be new, and current_A, temperature_C and timestamp_ms
    // take numbers only (std::invalid_argument otherwise).
    void add_column(std::string name, TextColumn values);
    void add_column(std::string name, NumberColumn values);
    void add_column(std::string name, const std::vector<double>& values);

    // Replaces rows [first_row, row_count()) by those of `rows`, a table of
    // the same columns (the reader's reading of bytes appended to the log);
    // first_row is at most row_count(). Throws std::invalid_argument otherwise.
    void replace_tail(std::size_t first_row, const LogTable& rows);

    std::size_t row_count() const noexcept { return row_count_; }
    // The log's field separator: ',' or, in the dialect where a comma is the decimal point, ';'.
    char separator() const noexcept { return extras_separator_; }
    const std::vector<std::string>& column_names() const noexcept { return names_; }
    bool has_column(std::string_view name) const noexcept;

    // A numeric column's values, or an empty span when there is no such numeric column.
    std::span<const double> numeric(std::string_view name) const noexcept;
    // The numeric column itself, which stays where it is as rows are appended
    // (its values may move), or nullptr.
    const NumberColumn* number_column(std::string_view name) const noexcept;
    // A text column (elapsed_hms, or one added as text), or nullptr.
    const TextColumn* text(std::string_view name) const noexcept;
    // The cell of any column that is not numeric, by the column's place in the
    // header: nullopt when it is missing (absent, empty or a missing marker).
    std::optional<std::string> text_cell(std::size_t column, std::size_t row) const;

    // row_count() values each; all NaN when the log has no such column, so a
    // log without temperature reads exactly like one whose readings are all missing.
    std::span<const double> current_A() const noexcept;
    std::span<const double> temperature_C() const noexcept;
    // The voltage_V column's values, or an empty span when the log has none:
    // energy is worked out only for a log with a voltage.
    std::span<const double> voltage_V() const noexcept { return numeric(columns::voltage_V); }
    bool has_voltage() const noexcept;

private:
    const Column* find(std::string_view name) const noexcept;
    void check_new_column(const std::string& name, std::size_t rows) const;
    void refresh_all_missing();
    bool refresh_needed_after_append() const noexcept;
    std::span<const double> numeric_or_missing(std::string_view name) const noexcept;

    std::vector<std::string> names_;
    std::vector<Column> columns_;
    TextColumn extras_;
    char extras_separator_ = ',';
    std::size_t row_count_ = 0;
    std::vector<double> all_missing_;  // row_count() NaNs, for a numeric column the log lacks
};

}  // namespace logview
