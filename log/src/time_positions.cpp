#include "log/time_positions.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <cstring>
#include <functional>
#include <future>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include "log/log_table.h"
#include "row_storage.h"

namespace logview {

namespace {

// Seconds of a label written exactly as H:MM:SS would write them back, else -1.
std::int64_t canonical_seconds(std::string_view label) noexcept {
    const std::int64_t value = hms_seconds(label);
    if (value < 0) return -1;
    const std::size_t n = label.size();
    const bool hours_plain = n == 7 || label[0] != '0';
    const bool below_sixty = label[n - 5] < '6' && label[n - 2] < '6';
    return hours_plain && below_sixty ? value : -1;
}

// A time label is a short text such as "123:04:05", but a damaged log can hold
// one of kilobytes or more, and the axis lays out and caches every tick label
// as a rotated picture: gigabytes for such a label. Shown labels are cut to
// this many bytes, at a character boundary, and end in "…".
constexpr std::size_t max_shown_label_bytes = 64;

std::string shown_label(std::string_view label) {
    if (label.size() <= max_shown_label_bytes) return std::string(label);
    std::size_t end = max_shown_label_bytes;
    while (end > 0 && (static_cast<unsigned char>(label[end]) & 0xC0) == 0x80) --end;
    return std::string(label.substr(0, end)) + "…";
}

}  // namespace

std::uint32_t TimeLabels::code_of(std::size_t position) const noexcept {
    const auto after = std::upper_bound(stretches_.begin(), stretches_.end(), position,
                                        [](std::size_t p, const Stretch& s) { return p < s.first_position; });
    const Stretch& stretch = *(after - 1);
    return stretch.first_code + static_cast<std::uint32_t>(position - stretch.first_position);
}

bool TimeLabels::push_back(std::string_view label) {
    const std::int64_t seconds = canonical_seconds(label);
    if (seconds >= 0 && seconds < static_cast<std::int64_t>(text_bit)) {
        push_code(static_cast<std::uint32_t>(seconds));
        return true;
    }
    push_code(text_bit | static_cast<std::uint32_t>(text_ends_.size()));
    text_chars_.append(label);
    text_ends_.push_back(text_chars_.size());
    return false;
}

void TimeLabels::reserve(std::size_t count) {
    (void)count;  // stretches grow with the jumps between labels, not with their number
}

void TimeLabels::append(const TimeLabels& later) {
    const std::size_t text_offset = text_ends_.size();
    const std::size_t chars_offset = text_chars_.size();
    text_chars_ += later.text_chars_;
    for (const std::size_t end : later.text_ends_) text_ends_.push_back(end + chars_offset);
    for (std::size_t k = 0; k < later.stretches_.size(); ++k) {
        const Stretch& stretch = later.stretches_[k];
        const std::size_t end = k + 1 < later.stretches_.size() ? later.stretches_[k + 1].first_position : later.size_;
        std::uint32_t code = stretch.first_code;
        if (code & text_bit) code = text_bit | static_cast<std::uint32_t>((code & ~text_bit) + text_offset);
        push_code(code);  // the stretch's first position: a stretch of its own, or the last one's continuation
        size_ += end - stretch.first_position - 1;
    }
}

void TimeLabels::shrink_to_fit() {
    if (stretches_.capacity() > 2 * stretches_.size()) stretches_.shrink_to_fit();
}

std::string TimeLabels::operator[](std::size_t position) const {
    const std::uint32_t code = code_of(position);
    if (code & text_bit) {
        const std::size_t index = code & ~text_bit;
        const std::size_t begin = index == 0 ? 0 : text_ends_[index - 1];
        return text_chars_.substr(begin, text_ends_[index] - begin);
    }
    char text[24];
    auto [end, error] = std::to_chars(text, text + 16, code / 3600);
    const std::uint32_t minutes = code / 60 % 60, seconds = code % 60;
    for (char c : {':', static_cast<char>('0' + minutes / 10), static_cast<char>('0' + minutes % 10), ':',
                   static_cast<char>('0' + seconds / 10), static_cast<char>('0' + seconds % 10)})
        *end++ = c;
    return std::string(text, end);
}

std::string_view TimeLabels::text_at(std::size_t position) const noexcept {
    const std::size_t index = code_of(position) & ~text_bit;
    const std::size_t begin = index == 0 ? 0 : text_ends_[index - 1];
    return std::string_view(text_chars_).substr(begin, text_ends_[index] - begin);
}

std::string TimeLabels::label_near(double x) const {
    if (empty() || !std::isfinite(x)) return {};
    // Tick values are computed in floating point: allow for rounding at the ends.
    constexpr double end_tolerance = 1e-9;
    const double last = static_cast<double>(size() - 1);
    if (x < -end_tolerance || x > last + end_tolerance) return {};
    const auto position = static_cast<std::size_t>(std::round(std::clamp(x, 0.0, last)));
    const std::uint32_t code = code_of(position);
    if (!(code & text_bit)) return (*this)[position];
    // Cut before copying: the label may be megabytes long.
    const std::size_t index = code & ~text_bit;
    const std::size_t begin = index == 0 ? 0 : text_ends_[index - 1];
    return shown_label(std::string_view(text_chars_).substr(begin, text_ends_[index] - begin));
}

std::int64_t hms_seconds(std::string_view label) noexcept {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const std::size_t n = label.size();
    // At least "H:MM:SS"; at most 12 hour digits so the value cannot overflow.
    if (n < 7 || n > 18) return -1;
    const std::size_t h_end = n - 6;
    if (label[h_end] != ':' || label[n - 3] != ':') return -1;
    std::int64_t hours = 0;
    for (std::size_t i = 0; i < h_end; ++i) {
        if (!digit(label[i])) return -1;
        hours = hours * 10 + (label[i] - '0');
    }
    const char m1 = label[h_end + 1], m2 = label[h_end + 2], s1 = label[n - 2], s2 = label[n - 1];
    if (!digit(m1) || !digit(m2) || !digit(s1) || !digit(s2)) return -1;
    return hours * 3600 + ((m1 - '0') * 10 + (m2 - '0')) * 60 + (s1 - '0') * 10 + (s2 - '0');
}

namespace {

// Earlier labels by text (views into the column), with their positions.
using LabelIndex = std::unordered_map<std::string_view, std::uint32_t>;

// Equality of two short texts without a call into the library: labels are a
// few bytes, and the comparisons below run for every row of the log.
inline bool same_text(std::string_view a, std::string_view b) noexcept {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    const auto load8 = [](const char* p) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    };
    const auto load4 = [](const char* p) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    };
    if (n >= 8 && n <= 16)  // two loads that may overlap cover the text
        return load8(a.data()) == load8(b.data()) && load8(a.data() + n - 8) == load8(b.data() + n - 8);
    if (n >= 4 && n < 8) return load4(a.data()) == load4(b.data()) && load4(a.data() + n - 4) == load4(b.data() + n - 4);
    return a == b;
}

// Labels kept as text, by their hash: one flat table of 8-byte slots (32 bits
// of the hash and the position) that compares texts in the TimeLabels, about
// a tenth of the memory and time of a map of nodes for ten million labels.
class TextLabelIndex {
public:
    // The position of `label` if it was added before; otherwise adds it as
    // `position` (already pushed to `labels`) and returns -1.
    std::int64_t find_or_add(std::string_view label, std::uint32_t position, const TimeLabels& labels) {
        if (2 * (count_ + 1) > slots_.size()) grow();
        const auto hash = static_cast<std::uint32_t>(std::hash<std::string_view>{}(label));
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const std::uint64_t slot = slots_[i];
            if (slot == 0) {
                slots_[i] = std::uint64_t{hash} << 32 | (std::uint64_t{position} + 1);
                ++count_;
                return -1;
            }
            const auto candidate = static_cast<std::uint32_t>(slot) - 1;
            if (slot >> 32 == hash && labels.text_at(candidate) == label) return candidate;
        }
    }

    // Asks the memory for the slot a coming label will look at first: ten
    // million labels spread over a table far larger than the caches, and a
    // lookup otherwise waits for memory on every row.
    void prefetch(std::string_view label) const noexcept {
        if (slots_.empty()) return;
        const auto hash = static_cast<std::uint32_t>(std::hash<std::string_view>{}(label));
        __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
    }

private:
    void grow() {
        std::vector<std::uint64_t> old = std::move(slots_);
        slots_.assign(std::max<std::size_t>(64, 2 * old.size()), 0);
        const std::size_t mask = slots_.size() - 1;
        for (const std::uint64_t slot : old) {
            if (slot == 0) continue;
            std::size_t i = (slot >> 32) & mask;
            while (slots_[i] != 0) i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    std::vector<std::uint64_t> slots_;  // 0: empty
    std::size_t count_ = 0;
};

// Whether `label` is `previous` one second later with only its last digit
// changed ("1:02:03" after "1:02:02"): nine rows in ten of a log that counts
// up one second a row, recognised without reading either as a number.
inline bool next_second(std::string_view previous, std::string_view label) noexcept {
    const std::size_t n = label.size();
    if (n != previous.size() || n < 7) return false;
    const char last = previous[n - 1];
    return last >= '0' && last < '9' && label[n - 1] == last + 1 &&
           same_text(label.substr(0, n - 1), previous.substr(0, n - 1));
}

// Positions of rows [first, end), written into `x`, worked out on their own
// as if the label before them were the latest H:MM:SS label so far and
// written as its seconds would be: that label is position 0 and each new one
// the next. Nothing (and `x` of no use) when a row needs what the rows before
// know (an earlier label again, a label of another form, or a first label
// that is not the latest).
struct ForwardScan {
    TimeLabels labels;  // the new labels, from position 1 on
};

std::optional<ForwardScan> scan_forward(const TextColumn& elapsed, std::size_t first, std::size_t end,
                                        std::span<std::uint32_t> x) {
    std::size_t before = first;
    while (before > 0 && elapsed.is_missing(before - 1)) --before;
    if (before == 0) return std::nullopt;
    std::string_view previous = elapsed[before - 1];
    std::int64_t largest = canonical_seconds(previous);
    if (largest < 0) return std::nullopt;
    ForwardScan out;
    std::uint32_t position = 0;
    bool whole = true;
    elapsed.visit(first, end, [&](std::size_t row, std::string_view label, bool missing) {
        if (missing || same_text(label, previous)) {
            x[row - first] = position;
            return true;
        }
        if (next_second(previous, label)) {
            out.labels.push_seconds(++largest, label);
        } else {
            const std::int64_t value = hms_seconds(label);
            if (value <= largest || canonical_seconds(label) < 0) return whole = false;
            largest = value;
            if (!out.labels.push_back(label)) return whole = false;
        }
        position = static_cast<std::uint32_t>(out.labels.size());
        x[row - first] = position;
        previous = label;
        return true;
    });
    if (!whole) return std::nullopt;
    return out;
}

// From this many rows on, the second half of the rows is scanned on another
// core while the first is scanned here.
constexpr std::size_t parallel_rows = 1'000'000;

}  // namespace

TimePositions compute_time_positions(const TextColumn& elapsed) {
    // Logs mostly repeat a label over consecutive rows and otherwise count up,
    // so a hash lookup per row (over a second on ten million rows) is avoided:
    // a row equal to the row before shares its position, and an H:MM:SS label
    // whose value exceeds every earlier one is new (equal texts have equal
    // values). Other H:MM:SS labels are looked up in an index of the earlier
    // labels that is brought up to date only when such a lookup comes; labels of
    // any other form can only equal each other and keep a small index of their own.
    const std::size_t rows = elapsed.size();
    TimePositions out;
    out.x.reserve(rows_with_room(rows));
    out.x.resize(rows);  // unset: written by row, the second half by another thread
    if (rows > 0) out.run_starts.push_back(0);
    auto labels = std::make_shared<TimeLabels>();
    labels->reserve(rows);  // address space only: pages never written cost nothing

    LabelIndex time_index;      // H:MM:SS labels of the rows before `scanned`
    TextLabelIndex other_index;  // labels of any other form
    std::int64_t largest = -1;  // largest H:MM:SS value so far
    std::size_t scanned = 0;
    std::uint32_t indexed = 0;  // positions that first appeared before `scanned`
    std::string_view previous;
    std::uint32_t previous_position = 0;
    bool previous_is_latest = false;  // `previous` is the largest H:MM:SS label so far, written as its seconds would be

    // Brings time_index up to the rows before `row`: positions are numbered in
    // order of first appearance, so a row whose position is the next number is
    // where that label first appeared. Each row is walked at most once.
    const auto catch_up_index = [&](std::size_t row) {
        for (; scanned < row; ++scanned) {
            const std::uint32_t position = out.x[scanned];
            if (position != indexed) continue;
            ++indexed;
            const std::string_view label = elapsed[scanned];
            if (hms_seconds(label) >= 0) time_index.emplace(label, position);
        }
    };

    const auto scan = [&](std::size_t row, std::string_view label, bool missing) {
        if (row > 0 && missing) {
            out.x[row] = previous_position;
            return;
        }
        if (row > 0 && same_text(label, previous)) {
            out.x[row] = previous_position;
            return;
        }
        auto position = static_cast<std::uint32_t>(labels->size());
        if (previous_is_latest && next_second(previous, label)) {
            labels->push_seconds(++largest, label);
            out.x[row] = position;
            previous = label;
            previous_position = position;
            return;
        }
        const std::int64_t value = hms_seconds(label);
        previous_is_latest = false;
        if (value > largest) {
            largest = value;
            previous_is_latest = labels->push_back(label);
        } else if (value >= 0) {
            catch_up_index(row);
            if (const auto found = time_index.find(label); found != time_index.end())
                position = found->second;
            else
                labels->push_back(label);
        } else {
            constexpr std::size_t ahead = 8;  // rows of text labels looked up in advance
            if (row + ahead < rows) other_index.prefetch(elapsed[row + ahead]);
            if (const std::int64_t found = other_index.find_or_add(label, position, *labels); found >= 0)
                position = static_cast<std::uint32_t>(found);
            else
                labels->push_back(label);  // the position other_index has just taken for it
        }
        if (row > 0 && position < previous_position) {
            out.non_decreasing = false;
            out.run_starts.push_back(row);
        }
        out.x[row] = position;
        previous = label;
        previous_position = position;
    };
    // A log that counts up mostly takes the fast paths above, which the second
    // half can take on its own; it is kept when the first half ends, as
    // assumed, on its latest label.
    const std::size_t half = rows >= parallel_rows ? rows / 2 : rows;
    std::future<std::optional<ForwardScan>> later;
    if (half < rows)
        later = std::async(std::launch::async, [&elapsed, half, rows, tail = std::span(out.x).subspan(half)] {
            return scan_forward(elapsed, half, rows, tail);
        });
    elapsed.visit(0, half, scan);
    if (half < rows) {
        const std::optional<ForwardScan> tail = later.get();
        if (tail && previous_is_latest) {
            for (std::size_t row = half; row < rows; ++row) out.x[row] += previous_position;
            labels->append(tail->labels);
        } else {
            elapsed.visit(half, rows, scan);  // writes over what the second half's scan wrote
        }
    }
    labels->shrink_to_fit();
    out.labels = std::move(labels);
    return out;
}

std::vector<RowRange> rows_between(const TimePositions& positions, double lower, double upper) {
    std::vector<RowRange> out;
    if (!(lower <= upper)) return out;
    for (std::size_t run = 0; run < positions.run_count(); ++run) {
        const auto begin = positions.x.begin() + static_cast<std::ptrdiff_t>(positions.run_begin(run));
        const auto end = positions.x.begin() + static_cast<std::ptrdiff_t>(positions.run_end(run));
        const auto first = std::lower_bound(begin, end, lower, [](std::uint32_t x, double v) { return x < v; });
        const auto last = std::upper_bound(first, end, upper, [](double v, std::uint32_t x) { return v < x; });
        if (first != last)
            out.push_back({static_cast<std::size_t>(first - positions.x.begin()),
                           static_cast<std::size_t>(last - positions.x.begin())});
    }
    return out;
}

}  // namespace logview
