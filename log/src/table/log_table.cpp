/*
 * Keeps a log as named columns of equal length, which hold numbers, text, or a reference to a
 * field that is parsed from the row's extras text only when text_cell() asks for it. Text columns
 * store their characters in blocks of block_rows rows and note for each row where its text ends
 * within the block. Columns are checked before they are stored, and each change then brings
 * all_missing_ in step, the NaN column handed out in place of an absent current or temperature.
 * replace_tail() cuts the table at a row and appends the rows of another.
 */
#include "log/table/log_table.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>

#include "csv/csv_parser.h"
#include "csv/missing_markers.h"
#include "table/row_storage.h"
#include "table/text_arena.h"

namespace logview {

// The copy gets heap memory of its own, as reserve() is called without room, so it does not depend
// on the arena the source may use. Only the used characters are copied, not the spare capacity.
BlockChars::BlockChars(const BlockChars& other) {
    if (other.size_ == 0) return;
    reserve(other.size_);
    std::char_traits<char>::copy(data_, other.data_, other.size_);
    size_ = other.size_;
}

// Room handed in by a caller belongs to its arena; only memory from operator new is freed here.
BlockChars::~BlockChars() {
    if (owned_) ::operator delete(data_);
}

// Grows the storage to at least `bytes` and never shrinks it. A given `room` must hold that many
// bytes and outlive this object, which does not free it.
void BlockChars::reserve(std::size_t bytes, char* room) {
    if (bytes <= capacity_) return;
    char* fresh = room ? room : static_cast<char*>(::operator new(bytes));
    if (size_ > 0) std::char_traits<char>::copy(fresh, data_, size_);
    // Comes after the copy, which still reads the old memory, and before owned_ changes, which
    // still tells whose memory that was.
    if (owned_) ::operator delete(data_);
    data_ = fresh;
    capacity_ = bytes;
    owned_ = room == nullptr;
}

namespace {

// Regions of address space; memory only where cells are written.
constexpr std::size_t arena_region_bytes = std::size_t{64} << 20;

}  // namespace

void TextColumn::reserve_block(std::size_t row, std::size_t bytes) {
    BlockChars& chars = blocks_[row / block_rows].chars;
    // Room is taken only for real growth, because the arena does not get back the smaller room a
    // block leaves behind.
    if (bytes <= chars.capacity()) return;
    char* room = arena_ ? arena_->take(bytes) : nullptr;
    chars.reserve(bytes, room);
}

void TextColumn::push_back(std::string_view value) {
    const std::size_t row = ends_.size();
    // The row's end and its block must exist before set() writes the cell. A new block is added
    // whenever the row index reaches a multiple of block_rows.
    ends_.push_back(0);
    if (blocks_.size() <= row / block_rows) blocks_.emplace_back();
    set(row, value);
}

void TextColumn::push_missing() {
    const std::size_t row = ends_.size();
    ends_.push_back(0);
    if (blocks_.size() <= row / block_rows) blocks_.emplace_back();
    set_missing(row);
}

std::size_t TextColumn::byte_size() const noexcept {
    std::size_t bytes = 0;
    for (const Block& block : blocks_) bytes += block.chars.size();
    return bytes;
}

// Keeps the row's end in the block's wide_ends, while its entry in ends_ holds nothing but the
// missing flag. On first use the ends of the block's earlier rows move over with the flag masked
// out, so wide_ends covers the block from its first row.
void TextColumn::set_wide_end(Block& block, std::size_t row, std::uint32_t missing) {
    // Integer division rounds down to the start of the block: if blocks had 100 rows, row 257
    // would give 200.
    const std::size_t block_first = row / block_rows * block_rows;
    if (!block.wide) {
        block.wide = true;
        block.wide_ends.clear();
        block.wide_ends.reserve(block_rows);
        for (std::size_t earlier = block_first; earlier < row; ++earlier)
            block.wide_ends.push_back(ends_[earlier] & ~missing_bit);
    }
    // Drops the ends from this row on, or fills up to it, so that the push below lands at the
    // row's own index.
    block.wide_ends.resize(row - block_first);
    block.wide_ends.push_back(block.chars.size());
    ends_[row] = missing;
}

// Changes the number of rows but gives new ones no value; the caller has to set them, as resize()
// does.
void TextColumn::resize_unset(std::size_t rows) {
    const std::size_t old_rows = ends_.size();
    // At least doubles the capacity, so repeated appends seldom copy. For 800 rows and an old
    // capacity of 500, rows_with_room() gives 900, and 1000 is reserved.
    if (rows > ends_.capacity()) reserve_rows(ends_, std::max(rows_with_room(rows), 2 * ends_.capacity()));
    if (rows >= arena_rows && !arena_) arena_ = std::make_shared<TextArena>(arena_region_bytes);
    // Read before ends_ and blocks_ are cut. It matters only when the cut falls inside a block; on
    // a block boundary whole blocks go and no characters have to be trimmed.
    const std::uint64_t kept_end = rows < old_rows && rows % block_rows != 0 ? end_of(rows - 1) : 0;
    ends_.resize(rows);
    // Rounded up, so a partly filled block counts: with 100 rows a block, 250 rows need 3 blocks
    // and 200 need 2.
    blocks_.resize((rows + block_rows - 1) / block_rows);
    if (rows < old_rows && rows % block_rows != 0) {
        Block& last = blocks_.back();
        last.chars.shrink(static_cast<std::size_t>(kept_end));
        if (last.wide) last.wide_ends.resize(rows % block_rows);
    }
}

void TextColumn::resize(std::size_t rows) {
    const std::size_t old_rows = ends_.size();
    resize_unset(rows);
    // Runs only for added rows; after a cut there is nothing to set.
    for (std::size_t row = old_rows; row < rows; ++row) set_missing(row);
}

bool LogTable::is_numeric_name(std::string_view name) noexcept {
    return name == columns::current_A || name == columns::temperature_C || name == columns::timestamp_ms ||
           name == columns::voltage_V;
}

bool LogTable::is_known_name(std::string_view name) noexcept {
    return is_numeric_name(name) || name == columns::elapsed_hms;
}

// Takes over ready-made columns once all of them have passed the checks, and throws
// std::invalid_argument otherwise.
LogTable::LogTable(std::vector<std::string> names, std::vector<Column> columns, TextColumn extras,
                   char extras_separator) {
    if (names.size() != columns.size())
        throw std::invalid_argument(std::to_string(names.size()) + " column names for " +
                                    std::to_string(columns.size()) + " columns");
    std::optional<std::size_t> rows;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        // An extra field has as many rows as the extras it is read from. The branches below
        // replace this for other kinds, and a column that was not read has no length to compare.
        std::optional<std::size_t> length = extras.size();
        if (std::holds_alternative<NotRead>(columns[i])) {
            length = std::nullopt;
        } else if (const auto* values = std::get_if<NumberColumn>(&columns[i])) {
            length = values->size();
        } else if (is_numeric_name(name)) {
            // Numbers and unread columns were caught above, so whatever gets here under a numeric
            // name is text or an extra field.
            throw std::invalid_argument("column '" + name + "' must hold numbers");
        } else if (const auto* text = std::get_if<TextColumn>(&columns[i])) {
            length = text->size();
        } else if (is_known_name(name)) {
            throw std::invalid_argument("column '" + name + "' cannot be kept as read");
        }
        if (rows && length && *rows != *length)
            throw std::invalid_argument("column '" + name + "' has " + std::to_string(*length) + " rows, the table " +
                                        std::to_string(*rows));
        if (length) rows = length;
        // Only the known names must be unique. Other headings may repeat, and a search by name
        // then finds the first.
        if (is_known_name(name) && std::count(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(i), name) > 0)
            throw std::invalid_argument("duplicate column '" + name + "'");
    }
    row_count_ = rows.value_or(0);
    names_ = std::move(names);
    columns_ = std::move(columns);
    extras_ = std::move(extras);
    extras_separator_ = extras_separator;
    refresh_all_missing();
}

// The first column may have any length and sets the row count. Runs before add_column() changes a
// member, so a refused column leaves the table as it was.
void LogTable::check_new_column(const std::string& name, std::size_t rows) const {
    if (is_known_name(name) && has_column(name)) throw std::invalid_argument("duplicate column '" + name + "'");
    if (!columns_.empty() && rows != row_count_)
        throw std::invalid_argument("column '" + name + "' has " + std::to_string(rows) + " rows, the table " +
                                    std::to_string(row_count_));
}

void LogTable::add_column(std::string name, TextColumn values) {
    check_new_column(name, values.size());
    if (is_numeric_name(name)) throw std::invalid_argument("column '" + name + "' must hold numbers, not text");
    row_count_ = values.size();
    names_.push_back(std::move(name));
    columns_.emplace_back(std::move(values));
    refresh_all_missing();
}

// Copies the values into the table's own vector type and leaves the checks to the overload for it.
void LogTable::add_column(std::string name, const std::vector<double>& values) {
    add_column(std::move(name), NumberColumn(values.begin(), values.end()));
}

void LogTable::add_column(std::string name, NumberColumn values) {
    check_new_column(name, values.size());
    row_count_ = values.size();
    names_.push_back(std::move(name));
    columns_.emplace_back(std::move(values));
    refresh_all_missing();
}

// Keeps rows [0, first_row) and appends all of `rows`, so first_row == row_count_ is a plain
// append. The names, their order and the extras separator must match.
void LogTable::replace_tail(std::size_t first_row, const LogTable& rows) {
    if (first_row > row_count_ || rows.names_ != names_ || rows.extras_separator_ != extras_separator_)
        throw std::invalid_argument("rows to append do not fit the table");
    // Goes cell by cell so that a missing cell stays distinct from an empty one.
    const auto append_text = [first_row](TextColumn& column, const TextColumn& more) {
        column.resize(first_row);
        for (std::size_t row = 0; row < more.size(); ++row)
            more.is_missing(row) ? column.push_missing() : column.push_back(more[row]);
    };
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (auto* values = std::get_if<NumberColumn>(&columns_[i])) {
            const auto* more = std::get_if<NumberColumn>(&rows.columns_[i]);
            if (!more) throw std::invalid_argument("column '" + names_[i] + "' of the rows to append is not numeric");
            values->resize(first_row);
            values->insert(values->end(), more->begin(), more->end());
        } else if (auto* text = std::get_if<TextColumn>(&columns_[i])) {
            const auto* more = std::get_if<TextColumn>(&rows.columns_[i]);
            if (!more) throw std::invalid_argument("column '" + names_[i] + "' of the rows to append is not text");
            append_text(*text, *more);
        }
    }
    // Extras are carried on only where both tables hold one for each row. This compares with the
    // old row count and so has to come before the next line.
    if (extras_.size() == row_count_ && rows.extras_.size() == rows.row_count_) append_text(extras_, rows.extras_);
    row_count_ = first_row + rows.row_count_;
    // Grown, not refilled: a log without temperature keeps its missing column in step cheaply.
    if (!all_missing_.empty() || refresh_needed_after_append())
        all_missing_.resize(row_count_, std::numeric_limits<double>::quiet_NaN());
}

// Asks for the columns themselves, because an empty all_missing_ can also mean a table that had no
// rows so far.
bool LogTable::refresh_needed_after_append() const noexcept {
    const auto is_numeric = [this](std::string_view name) {
        const Column* column = find(name);
        return column && std::holds_alternative<NumberColumn>(*column);
    };
    return !(is_numeric(columns::current_A) && is_numeric(columns::temperature_C));
}

void LogTable::refresh_all_missing() {
    const auto is_numeric = [this](std::string_view name) {
        const Column* column = find(name);
        return column && std::holds_alternative<NumberColumn>(*column);
    };
    // Both columns have numbers, so nobody needs the NaN column; the swap frees its memory, which
    // clear() would keep.
    if (is_numeric(columns::current_A) && is_numeric(columns::temperature_C))
        std::vector<double>().swap(all_missing_);
    else if (all_missing_.size() != row_count_)
        all_missing_.assign(row_count_, std::numeric_limits<double>::quiet_NaN());
}

const LogTable::Column* LogTable::find(std::string_view name) const noexcept {
    const auto it = std::find(names_.begin(), names_.end(), name);
    return it == names_.end() ? nullptr : &columns_[static_cast<std::size_t>(it - names_.begin())];
}

bool LogTable::has_column(std::string_view name) const noexcept { return find(name) != nullptr; }

// An empty span stands for an unknown name, for a column that is not numeric, and for a numeric
// one without rows. number_column() tells the last case apart.
std::span<const double> LogTable::numeric(std::string_view name) const noexcept {
    const Column* column = find(name);
    const auto* values = column ? std::get_if<NumberColumn>(column) : nullptr;
    return values ? std::span<const double>(*values) : std::span<const double>();
}

const NumberColumn* LogTable::number_column(std::string_view name) const noexcept {
    const Column* column = find(name);
    return column ? std::get_if<NumberColumn>(column) : nullptr;
}

const TextColumn* LogTable::text(std::string_view name) const noexcept {
    const Column* column = find(name);
    return column ? std::get_if<TextColumn>(column) : nullptr;
}

namespace {

// Takes field `index` of the one record it is given.
struct FieldPicker {
    std::size_t index;
    std::optional<std::string> value;
    bool on_record(std::span<const CsvField> fields, std::size_t) {
        if (index < fields.size() && !is_missing_marker(fields[index].value)) value = std::string(fields[index].value);
        return false;
    }
};

}  // namespace

// A bad column index throws std::out_of_range. Cells of numeric or unread columns come back as
// nullopt, like missing ones.
std::optional<std::string> LogTable::text_cell(std::size_t column, std::size_t row) const {
    if (const auto* text = std::get_if<TextColumn>(&columns_.at(column))) {
        if (text->is_missing(row)) return std::nullopt;
        return std::string((*text)[row]);
    }
    const auto* extra = std::get_if<ExtraField>(&columns_[column]);
    if (!extra || extras_.is_missing(row) || extras_[row].empty()) return std::nullopt;
    FieldPicker picker{extra->index, std::nullopt};
    CsvParser parser(1, extras_separator_);
    // Later fields are of no use here: for index 3 the parser keeps the four fields 0 to 3.
    parser.set_keep_fields(extra->index + 1);
    parser.parse(extras_[row], CsvEnd::eof, picker);
    return picker.value;
}

// Meant for current and temperature only: all_missing_ is kept at full length just while one of
// these two lacks numbers.
std::span<const double> LogTable::numeric_or_missing(std::string_view name) const noexcept {
    const Column* column = find(name);
    const auto* values = column ? std::get_if<NumberColumn>(column) : nullptr;
    return values ? std::span<const double>(*values) : std::span<const double>(all_missing_);
}

std::span<const double> LogTable::current_A() const noexcept { return numeric_or_missing(columns::current_A); }
std::span<const double> LogTable::temperature_C() const noexcept { return numeric_or_missing(columns::temperature_C); }

bool LogTable::has_voltage() const noexcept {
    const Column* column = find(columns::voltage_V);
    return column && std::holds_alternative<NumberColumn>(*column);
}

}  // namespace logview
