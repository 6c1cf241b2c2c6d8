#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace logview {
class TextColumn;
}

namespace logview::chart {

// The distinct elapsed-time labels of a log in order of first appearance; the
// label of position p is labels[p]. One character buffer, so ten million short
// labels cost about 16 bytes each.
class TimeLabels {
public:
    std::size_t size() const noexcept { return ends_.size(); }
    bool empty() const noexcept { return ends_.empty(); }
    std::string_view operator[](std::size_t position) const noexcept {
        const std::size_t begin = position == 0 ? 0 : ends_[position - 1];
        return std::string_view(chars_).substr(begin, ends_[position] - begin);
    }
    void push_back(std::string_view label);
    void reserve(std::size_t count, std::size_t bytes);

    // The label at the position nearest to x; empty beyond the first and last positions.
    std::string_view label_near(double x) const noexcept;

private:
    std::string chars_;
    std::vector<std::size_t> ends_;
};

// The x coordinate of every row and the labels those coordinates stand for.
struct TimePositions {
    std::vector<double> x;    // one per row
    std::shared_ptr<const TimeLabels> labels;  // one per distinct position, never null
    bool non_decreasing = true;  // x never goes back from one row to the next
};

// Numeric value of an H:MM:SS label (hours of any number of digits, then two
// digits each for minutes and seconds), or -1 when the text has another form.
std::int64_t hms_seconds(std::string_view label) noexcept;

// Positions of the rows of an elapsed_hms column: distinct labels take 0, 1, 2, ...
// in order of first appearance and equal labels share one. A missing cell
// belongs to the row before it (so a gap in the time column does not pull the
// curve back to an earlier position); missing cells at the very start read as
// the empty label. Labels that are not H:MM:SS (plain numbers, dates, ...) are
// treated as text like any other.
TimePositions compute_time_positions(const TextColumn& elapsed);

}  // namespace logview::chart
