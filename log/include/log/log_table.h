#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace logview {

namespace columns {
inline constexpr std::string_view elapsed_hms = "elapsed_hms";
inline constexpr std::string_view current_A = "current_A";
inline constexpr std::string_view temperature_C = "temperature_C";
inline constexpr std::string_view timestamp_ms = "timestamp_ms";
}  // namespace columns

// Text cells of one column in a single character buffer; a missing cell is
// distinct from an empty one only by its flag (both read back as "").
class TextColumn {
public:
    void reserve(std::size_t rows, std::size_t bytes);
    void push_back(std::string_view value) {
        chars_.append(value);
        push_end(chars_.size(), 0);
    }
    void push_missing() { push_end(chars_.size(), missing_bit); }
    void append(const TextColumn& other);

    std::size_t size() const noexcept { return ends_.size(); }
    // Characters held by all cells together.
    std::size_t byte_size() const noexcept { return chars_.size(); }
    bool is_missing(std::size_t row) const noexcept { return (ends_[row] & missing_bit) != 0; }
    std::string_view operator[](std::size_t row) const noexcept {
        const std::size_t begin = row == 0 ? 0 : end_of(row - 1);
        return std::string_view(chars_).substr(begin, end_of(row) - begin);
    }

private:
    // Cell ends take 32 bits: the low 31 bits of the offset and the missing
    // flag. The bits above change only every 2 GiB of text; steps_ records
    // the rows where they do, so it stays empty for almost every log.
    static constexpr std::uint32_t missing_bit = std::uint32_t{1} << 31;
    static constexpr std::uint64_t low_bits = missing_bit - 1;

    std::size_t end_of(std::size_t row) const noexcept {
        const std::uint64_t high = steps_.empty() ? 0 : high_bits(row);
        return static_cast<std::size_t>(high | (ends_[row] & low_bits));
    }
    std::uint64_t high_bits(std::size_t row) const noexcept;
    // Inline: the reader calls this for every text cell of a log.
    void push_end(std::uint64_t end, std::uint32_t flag) {
        if ((end & ~low_bits) != high_) add_step(end);
        ends_.push_back(static_cast<std::uint32_t>(end & low_bits) | flag);
    }
    void add_step(std::uint64_t end);

    struct Step {
        std::size_t row;     // first row whose end has these high bits
        std::uint64_t high;  // the offset bits above low_bits
    };

    std::string chars_;
    std::vector<std::uint32_t> ends_;  // low bits of each cell's end offset in chars_, missing flag on top
    std::vector<Step> steps_;
    std::uint64_t high_ = 0;  // the high bits of the last cell's end
};

// The rows of one log, numbered 0..row_count()-1, with its columns by name in
// header order. current_A, temperature_C and timestamp_ms are numeric (NaN for
// a missing value or one that is not a number); every other column is text.
class LogTable {
public:
    static bool is_numeric_name(std::string_view name) noexcept;

    // Appends a column; its length must match the columns already present,
    // its name must be new, and current_A, temperature_C and timestamp_ms take
    // numbers only (std::invalid_argument otherwise).
    void add_column(std::string name, TextColumn values);
    void add_column(std::string name, std::vector<double> values);

    // One column's cells, text or numeric, for add_columns.
    using ColumnValues = std::variant<TextColumn, std::vector<double>>;
    // Appends several columns in order, with the checks of add_column; the
    // same as adding them one by one, without filling the stand-in of an
    // absent numeric column for every intermediate state.
    void add_columns(std::vector<std::string> names, std::vector<ColumnValues> values);

    std::size_t row_count() const noexcept { return row_count_; }
    const std::vector<std::string>& column_names() const noexcept { return names_; }
    bool has_column(std::string_view name) const noexcept;

    // A numeric column's values, or an empty span when there is no such numeric column.
    std::span<const double> numeric(std::string_view name) const noexcept;
    // A text column, or nullptr when there is no such text column.
    const TextColumn* text(std::string_view name) const noexcept;

    // row_count() values each; all NaN when the log has no such column, so a
    // log without temperature reads exactly like one whose readings are all missing.
    std::span<const double> current_A() const noexcept;
    std::span<const double> temperature_C() const noexcept;

private:
    using Column = ColumnValues;
    void check_new_column(const std::string& name, std::size_t rows) const;
    void refresh_all_missing();
    std::span<const double> numeric_or_missing(std::string_view name) const noexcept;

    std::vector<std::string> names_;
    std::vector<Column> columns_;
    std::size_t row_count_ = 0;
    std::vector<double> all_missing_;  // row_count() NaNs, for a numeric column the log lacks
};

}  // namespace logview
