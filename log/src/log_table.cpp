/*
 * Stores a log as named columns of equal length, each holding either text or doubles. TextColumn
 * keeps the characters of its cells in one buffer with a 32-bit end per row, and a short list of
 * steps supplies the high bits of large offsets. LogTable pairs names_ with columns_ by index and
 * checks names, types and lengths before it changes anything. Each addition ends in
 * refresh_all_missing, which maintains the NaN column that current_A and temperature_C fall back
 * on.
 */
#include "log/log_table.h"

#include "log/huge_pages.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <stdexcept>

namespace logview {

void TextColumn::reserve(std::size_t rows, std::size_t bytes) {
    ends_.reserve(rows);
    chars_.reserve(bytes);
    // Only the reserved but unused tail is advised. This has to follow both reserves, since a
    // reallocation would move the buffers away from the advised addresses.
    advise_huge_pages(ends_.data() + ends_.size(), (ends_.capacity() - ends_.size()) * sizeof(std::uint32_t));
    advise_huge_pages(chars_.data() + chars_.size(), chars_.capacity() - chars_.size());
}

void TextColumn::add_step(std::uint64_t end) {
    high_ = end & ~low_bits;
    // From row ends_.size() on, offsets carry these high bits. high_bits searches steps_ by
    // halves, so they must stay in row order.
    steps_.push_back({ends_.size(), high_});
}

std::uint64_t TextColumn::high_bits(std::size_t row) const noexcept {
    // Finds the first step that begins after the row; the one before it applies. With steps at
    // rows 100 and 250, row 99 gets 0, rows 100 to 249 the first step's bits and row 250 the
    // second's.
    const auto after = std::upper_bound(steps_.begin(), steps_.end(), row,
                                        [](std::size_t r, const Step& step) { return r < step.row; });
    return after == steps_.begin() ? 0 : std::prev(after)->high;
}

void TextColumn::append(const TextColumn& other) {
    // Must be read before the characters are appended. With 10 characters already here, the other
    // column's ends 3 and 7 become 13 and 17.
    const std::uint64_t base = chars_.size();
    chars_.append(other.chars_);
    ends_.reserve(ends_.size() + other.ends_.size());
    for (std::size_t row = 0; row < other.size(); ++row)
        push_end(base + other.end_of(row), other.is_missing(row) ? missing_bit : 0);
}

bool LogTable::is_numeric_name(std::string_view name) noexcept {
    return name == columns::current_A || name == columns::temperature_C || name == columns::timestamp_ms;
}

void LogTable::check_new_column(const std::string& name, std::size_t rows) const {
    if (has_column(name)) throw std::invalid_argument("duplicate column '" + name + "'");
    // The first column of an empty table may have any length and sets row_count_ for the rest.
    if (!columns_.empty() && rows != row_count_)
        throw std::invalid_argument("column '" + name + "' has " + std::to_string(rows) + " rows, the table " +
                                    std::to_string(row_count_));
}

void LogTable::add_column(std::string name, TextColumn values) {
    check_new_column(name, values.size());
    if (is_numeric_name(name)) throw std::invalid_argument("column '" + name + "' must hold numbers, not text");
    // Read before values is moved from, and after both checks, so a refused column leaves the
    // table as it was.
    row_count_ = values.size();
    names_.push_back(std::move(name));
    columns_.emplace_back(std::move(values));
    refresh_all_missing();
}

// Numbers may go under any name; only text under one of the numeric names is refused.
void LogTable::add_column(std::string name, std::vector<double> values) {
    check_new_column(name, values.size());
    row_count_ = values.size();
    names_.push_back(std::move(name));
    columns_.emplace_back(std::move(values));
    refresh_all_missing();
}

void LogTable::add_columns(std::vector<std::string> names, std::vector<ColumnValues> values) {
    if (names.size() != values.size())
        throw std::invalid_argument(std::to_string(names.size()) + " column names for " +
                                    std::to_string(values.size()) + " columns");
    // Names checked all at once: one by one would be quadratic in a header of a million columns.
    std::vector<std::string_view> sorted(names_.begin(), names_.end());
    sorted.insert(sorted.end(), names.begin(), names.end());
    // Sorting brings equal names together, whether both are new or one is already in the table.
    // The views point into names_ and names, so this must be done before the names are moved
    // below.
    std::sort(sorted.begin(), sorted.end());
    if (const auto twin = std::adjacent_find(sorted.begin(), sorted.end()); twin != sorted.end())
        throw std::invalid_argument("duplicate column '" + std::string(*twin) + "'");
    // Kept in a local until every column has passed, so a throw halfway leaves row_count_
    // untouched.
    std::size_t row_count = row_count_;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::size_t rows = std::visit([](const auto& cells) { return cells.size(); }, values[i]);
        if (is_numeric_name(names[i]) && std::holds_alternative<TextColumn>(values[i]))
            throw std::invalid_argument("column '" + names[i] + "' must hold numbers, not text");
        // On an empty table column 0 sets the length and the later ones are held to it: lengths 5,
        // 5, 4 throw at the third.
        if ((!columns_.empty() || i > 0) && rows != row_count)
            throw std::invalid_argument("column '" + names[i] + "' has " + std::to_string(rows) +
                                        " rows, the table " + std::to_string(row_count));
        row_count = rows;
    }
    row_count_ = row_count;
    names_.reserve(names_.size() + names.size());
    columns_.reserve(columns_.size() + values.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        names_.push_back(std::move(names[i]));
        columns_.push_back(std::move(values[i]));
    }
    refresh_all_missing();
}

void LogTable::refresh_all_missing() {
    // Asks for name and type, because an empty span from numeric() could also be a numeric column
    // of no rows.
    const auto is_numeric_column = [this](std::string_view name) { return has_column(name) && !text(name); };
    const bool complete = is_numeric_column(columns::current_A) && is_numeric_column(columns::temperature_C);
    // Filled once per row count, not once per added column: a 10-million-row
    // table would otherwise rewrite 80 MB of NaN for every column before both are in.
    if (complete)
        std::vector<double>().swap(all_missing_);
    else if (all_missing_.size() != row_count_) {
        // Swapping frees the old buffer, which clear() would keep. The new one is reserved and
        // advised before assign first writes to it.
        std::vector<double>().swap(all_missing_);
        all_missing_.reserve(row_count_);
        advise_huge_pages(all_missing_.data(), row_count_ * sizeof(double));
        all_missing_.assign(row_count_, std::numeric_limits<double>::quiet_NaN());
    }
}

bool LogTable::has_column(std::string_view name) const noexcept {
    return std::find(names_.begin(), names_.end(), name) != names_.end();
}

std::span<const double> LogTable::numeric(std::string_view name) const noexcept {
    const auto it = std::find(names_.begin(), names_.end(), name);
    if (it == names_.end()) return {};
    // A position in names_ is the same position in columns_. For a text column get_if gives null,
    // which becomes an empty span.
    const auto* values = std::get_if<std::vector<double>>(&columns_[static_cast<std::size_t>(it - names_.begin())]);
    return values ? std::span<const double>(*values) : std::span<const double>();
}

// The pointer leads into columns_, so adding a column may reallocate the vector and leave it
// dangling.
const TextColumn* LogTable::text(std::string_view name) const noexcept {
    const auto it = std::find(names_.begin(), names_.end(), name);
    if (it == names_.end()) return nullptr;
    return std::get_if<TextColumn>(&columns_[static_cast<std::size_t>(it - names_.begin())]);
}

// An absent or text column reads as row_count_ NaNs, so callers can index the result by row. Such
// a span holds only until the next added column, when refresh_all_missing may free or refill the
// buffer.
std::span<const double> LogTable::numeric_or_missing(std::string_view name) const noexcept {
    const auto values = numeric(name);
    return has_column(name) && !text(name) ? values : std::span<const double>(all_missing_);
}

std::span<const double> LogTable::current_A() const noexcept { return numeric_or_missing(columns::current_A); }
std::span<const double> LogTable::temperature_C() const noexcept { return numeric_or_missing(columns::temperature_C); }

}  // namespace logview
