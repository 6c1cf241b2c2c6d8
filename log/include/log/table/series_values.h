#pragma once

#include <cstddef>
#include <span>

namespace logview {

// The values of one drawn series, read from a table column on request rather
// than kept: a column as it is (NaN is a missing value), or the current curve,
// each reading with a missing one as 0 and averaged over a centred window
// when smoothing is on. A view: the column must outlive it.
class SeriesValues {
public:
    SeriesValues() = default;
    static SeriesValues column(std::span<const double> values) noexcept { return SeriesValues(values, false, 1); }
    // `window` 0 or 1: the readings themselves.
    static SeriesValues current(std::span<const double> readings, int window) noexcept {
        return SeriesValues(readings, true, window < 1 ? 1 : window);
    }

    std::size_t size() const noexcept { return source_.size(); }
    double operator[](std::size_t row) const noexcept;
    // Rows [first, end) into out[0, end - first).
    void copy(std::size_t first, std::size_t end, double* out) const noexcept;
    // The values where they lie, when they are the column as it is; else empty
    // (they are made on request: copy them).
    std::span<const double> in_place() const noexcept {
        return missing_as_zero_ ? std::span<const double>() : source_;
    }
    // The readings where they lie, when the values are them with a missing
    // one as 0 and not averaged; else empty.
    std::span<const double> zeroed_in_place() const noexcept {
        return missing_as_zero_ && window_ == 1 ? source_ : std::span<const double>();
    }

    bool averaged() const noexcept { return window_ > 1; }
    int window() const noexcept { return window_; }
    // The first row whose value may change when the source's rows from
    // `row` on change or more rows follow them: a centred average reaches
    // ahead of its row.
    std::size_t first_changed_by(std::size_t row) const noexcept {
        const auto ahead = static_cast<std::size_t>((window_ - 1) / 2);
        return row > ahead ? row - ahead : 0;
    }
    // Whether both read the same column the same way.
    bool same_as(const SeriesValues& other) const noexcept {
        return source_.data() == other.source_.data() && source_.size() == other.source_.size() &&
               missing_as_zero_ == other.missing_as_zero_ && window_ == other.window_;
    }

private:
    SeriesValues(std::span<const double> source, bool missing_as_zero, int window) noexcept
        : source_(source), missing_as_zero_(missing_as_zero), window_(window) {}

    std::span<const double> source_;
    bool missing_as_zero_ = false;
    int window_ = 1;
};

}  // namespace logview
