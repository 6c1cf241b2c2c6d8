#include "log/index/time_positions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <charconv>
#include <cstring>
#include <functional>
#include <limits>
#include <span>
#include <string>

#include "log/table/log_table.h"
#include "log/util/hms_text.h"
#include "log/util/shared_tasks.h"
#include "table/row_storage.h"
#include "util/utf8.h"

namespace logview {

namespace {

// Seconds of a label written exactly as H:MM:SS would write them back in one
// of the two forms, and the forms it fits (hours of 10 and more fit both), else -1.
struct Canonical {
    std::int64_t seconds = -1;
    bool plain = false;   // "0:00:01"
    bool padded = false;  // "00:00:01"
};

Canonical canonical_seconds(std::string_view label) noexcept {
    const std::int64_t value = hms_seconds(label);
    if (value < 0) return {};
    const std::size_t n = label.size();
    if (label[n - 5] >= '6' || label[n - 2] >= '6') return {};
    const bool plain = n == 7 || label[0] != '0';
    const bool padded = n == 8 || (n > 8 && label[0] != '0');
    if (!plain && !padded) return {};
    return {value, plain, padded};
}

// A time label is a short text such as "123:04:05", but a damaged log can hold
// one of kilobytes or more, and the axis lays out and caches every tick label
// as a rotated picture: gigabytes for such a label. Shown labels are cut to
// this many bytes, at a character boundary, and end in "…".
constexpr std::size_t max_shown_label_bytes = 64;

std::string shown_label(std::string_view label) {
    if (label.size() <= max_shown_label_bytes) return std::string(label);
    return std::string(label.substr(0, character_boundary(label, max_shown_label_bytes))) + "…";
}

}  // namespace

const TimeLabels::Stretch& TimeLabels::stretch_of(std::size_t position) const noexcept {
    const auto after = std::upper_bound(stretches_.begin(), stretches_.end(), position,
                                        [](std::size_t p, const Stretch& s) { return p < s.first_position; });
    return *(after - 1);
}

std::uint32_t TimeLabels::code_of(std::size_t position) const noexcept {
    const Stretch& stretch = stretch_of(position);
    return stretch.first_code + static_cast<std::uint32_t>(position - stretch.first_position);
}

TimeLabels::Form TimeLabels::form_at(std::size_t position) const noexcept {
    const Stretch& stretch = stretch_of(position);
    return stretch.first_code & text_bit ? Form::text : stretch.padded ? Form::padded_hms : Form::hms;
}

std::size_t TimeLabels::find_rising(std::string_view label, std::int64_t seconds, std::size_t hint) const {
    const auto value_at = [&](std::size_t position) {
        const std::uint32_t code = code_of(position);
        return code & text_bit ? hms_seconds(text_of(code & ~text_bit)) : std::int64_t{code};
    };
    const auto is_at = [&](std::size_t position) {
        if (position >= size_ || value_at(position) != seconds) return false;
        const std::uint32_t code = code_of(position);
        return code & text_bit ? text_of(code & ~text_bit) == label : (*this)[position] == label;
    };
    if (is_at(hint)) return hint;
    std::size_t lo = 0, hi = size_;  // the first position whose value is not below `seconds`
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (value_at(mid) < seconds)
            lo = mid + 1;
        else
            hi = mid;
    }
    return is_at(lo) ? lo : size_;
}

bool TimeLabels::push_back(std::string_view label) {
    const Canonical canonical = canonical_seconds(label);
    if (canonical.seconds >= 0 && canonical.seconds < static_cast<std::int64_t>(text_bit)) {
        // A label that fits both forms keeps the form of the labels before it.
        const bool padded = canonical.plain && canonical.padded
                                ? !stretches_.empty() && !(stretches_.back().first_code & text_bit) &&
                                      stretches_.back().padded
                                : canonical.padded;
        push_code(static_cast<std::uint32_t>(canonical.seconds), padded);
        return true;
    }
    push_code(text_bit | static_cast<std::uint32_t>(text_ends_.size()), false);
    text_chars_.append(label);
    text_ends_.push_back(text_chars_.size());
    return false;
}

void TimeLabels::reserve_text(std::size_t labels, std::size_t bytes) {
    text_ends_.reserve(text_ends_.size() + labels);
    text_chars_.reserve(text_chars_.size() + bytes);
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
        // The stretch's first position: a stretch of its own, or the last one's continuation.
        push_code(code, stretch.padded);
        size_ += end - stretch.first_position - 1;
    }
}

void TimeLabels::shrink_to_fit() {
    if (stretches_.capacity() > 2 * stretches_.size()) stretches_.shrink_to_fit();
}

std::string TimeLabels::operator[](std::size_t position) const {
    const Stretch& stretch = stretch_of(position);
    const std::uint32_t code = stretch.first_code + static_cast<std::uint32_t>(position - stretch.first_position);
    if (code & text_bit) return std::string(text_of(code & ~text_bit));
    // Written as the log writes it: hours below 10 with a leading zero where its labels have one.
    return (stretch.padded && code < 36000 ? "0" : "") + format_hms(std::uint64_t{code});
}

std::string_view TimeLabels::text_at(std::size_t position) const noexcept {
    return text_of(code_of(position) & ~text_bit);
}

std::int64_t TimeLabels::largest_hms_seconds() const {
    // A stretch of seconds counts up by one a position; only labels kept as text are read.
    std::int64_t largest = -1;
    for (std::size_t k = 0; k < stretches_.size(); ++k) {
        const Stretch& stretch = stretches_[k];
        const std::size_t end = k + 1 < stretches_.size() ? stretches_[k + 1].first_position : size_;
        const std::size_t count = end - stretch.first_position;
        if (!(stretch.first_code & text_bit)) {
            largest = std::max(largest, static_cast<std::int64_t>(stretch.first_code + count - 1));
            continue;
        }
        for (std::size_t index = stretch.first_code & ~text_bit, last = index + count; index < last; ++index)
            largest = std::max(largest, hms_seconds(text_of(index)));
    }
    return largest;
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
    return shown_label(text_of(code & ~text_bit));
}

std::int64_t hms_seconds(std::string_view label) noexcept {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const std::size_t n = label.size();
    if (n < 7) return -1;  // at least "H:MM:SS"
    const std::size_t h_end = n - 6;
    if (label[h_end] != ':' || label[n - 3] != ':') return -1;
    std::int64_t hours = 0;
    for (std::size_t i = 0; i < h_end; ++i) {
        if (!digit(label[i])) return -1;
        hours = hours * 10 + (label[i] - '0');
        if (hours > hms_seconds_limit / 3600) return -1;  // beyond the limit, and never overflowing
    }
    const char m1 = label[h_end + 1], m2 = label[h_end + 2], s1 = label[n - 2], s2 = label[n - 1];
    if (!digit(m1) || !digit(m2) || !digit(s1) || !digit(s2)) return -1;
    const std::int64_t value = hours * 3600 + ((m1 - '0') * 10 + (m2 - '0')) * 60 + (s1 - '0') * 10 + (s2 - '0');
    return value < hms_seconds_limit ? value : -1;
}

namespace {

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

// Distinct texts by their hash: one flat table of 8-byte slots (32 bits of
// the hash and the first row with the text, plus 1), which compares texts in
// the column; about a tenth of the memory and time of a map of nodes for ten
// million labels.
class FirstRowIndex {
public:
    // Room for `count` texts, so that the table need not grow while they come.
    explicit FirstRowIndex(std::size_t count) {
        std::size_t size = 64;
        while (size < 2 * count) size *= 2;
        reserve_rows(slots_, size);  // in huge pages: every lookup lands on another page
        slots_.assign(size, 0);
    }


    // The first row added with the text of `row`, or `row` itself after adding it.
    std::uint32_t find_or_add(std::string_view label, std::uint32_t hash, std::uint32_t row, const TextColumn& texts) {
        if (2 * (count_ + 1) > slots_.size()) grow();
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const std::uint64_t slot = slots_[i];
            if (slot == 0) {
                slots_[i] = std::uint64_t{hash} << 32 | (std::uint64_t{row} + 1);
                ++count_;
                return row;
            }
            const auto first = static_cast<std::uint32_t>(slot) - 1;
            if (slot >> 32 == hash && same_text(texts[first], label)) return first;
        }
    }

    // Asks the memory for the slot a coming label will look at first: ten
    // million labels spread over a table far larger than the caches, and a
    // lookup otherwise waits for memory on every row.
    void prefetch(std::uint32_t hash) const noexcept {
        if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
    }

private:
    void grow() {
        std::vector<std::uint64_t> old = std::move(slots_);
        const std::size_t size = 2 * old.size();
        reserve_rows(slots_, size);
        slots_.assign(size, 0);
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

// The positions of rows taken in order by the rule of a log whose labels
// count up, with no lookup of most rows: a row shares the position of the row
// before when its label is the same (or missing), an H:MM:SS label whose value
// exceeds every earlier one is new (equal texts have equal values), and one
// whose value does not is a step back of the clock to a label seen before,
// found among the labels so far by its value (they rise with their positions).
// A row with any other label ends the scan. Fresh positions and rows a
// followed log appends are both placed by this one rule.
class ForwardScan {
public:
    // The running state, which a scan can start from.
    struct State {
        std::int64_t largest = -1;  // largest H:MM:SS value so far
        std::string_view previous;
        bool previous_is_latest = false;  // `previous` is the latest label so far, kept as its seconds
        TimeLabels::Form previous_form = TimeLabels::Form::hms;  // how it is written, when so
        bool has_previous = false;
        std::uint32_t position = 0;
        // Consecutive seconds since the last label handed to the labels:
        // pushing each one kept the labels' counts going through memory.
        std::int64_t run_first = 0;
        std::size_t run_count = 0;
    };

    // From the log's first row, `x` holding the positions of rows first, first + 1, ...
    ForwardScan(TimeLabels& labels, std::span<std::uint32_t> x, std::size_t first,
                std::vector<std::size_t>& run_starts)
        : labels_(labels), x_(x), first_(first), run_starts_(run_starts) {}

    // From row `first` on, as if `previous` (an H:MM:SS label) were the latest
    // label so far, at position 0; the new labels take positions from 1.
    ForwardScan(TimeLabels& labels, std::span<std::uint32_t> x, std::size_t first, std::string_view previous,
                std::vector<std::size_t>& run_starts)
        : labels_(labels), x_(x), first_(first), run_starts_(run_starts), first_position_(1), start_label_(previous) {
        const Canonical canonical = canonical_seconds(previous);
        state_ = {.largest = hms_seconds(previous),
                  .previous = previous,
                  .previous_is_latest = canonical.seconds >= 0,
                  .previous_form = canonical.plain ? TimeLabels::Form::hms : TimeLabels::Form::padded_hms,
                  .has_previous = true};
    }

    // From row `first` on, after rows placed by an earlier scan (or by first
    // appearance) that ended in `state`, their labels in `labels`.
    ForwardScan(TimeLabels& labels, std::span<std::uint32_t> x, std::size_t first, const State& state,
                std::vector<std::size_t>& run_starts)
        : labels_(labels), x_(x), first_(first), run_starts_(run_starts), state_(state) {}

    // Places rows from..end, which follow the rows placed so far; false, with
    // the positions of no use, at a row that needs a lookup.
    bool scan(const TextColumn& elapsed, std::size_t from, std::size_t end) {
        // The running state in a local, which the compiler keeps in registers:
        // as members it was stored and reloaded for every row (twice the time).
        State s = state_;
        bool forward = true;
        elapsed.visit(from, end, [&](std::size_t row, std::string_view label, bool missing) {
            if (s.has_previous && (missing || same_text(label, s.previous))) {
                x_[row - first_] = s.position;
                return true;
            }
            if (s.previous_is_latest && next_second(s.previous, label) && s.largest + 1 < TimeLabels::seconds_limit) {
                if (s.run_count++ == 0) s.run_first = s.largest + 1;
                ++s.largest;
            } else {
                const Canonical canonical = canonical_seconds(label);
                const std::int64_t value = canonical.seconds >= 0 ? canonical.seconds : hms_seconds(label);
                if (value <= s.largest) return forward = step_back(s, row, label, value);
                if (s.previous_is_latest && value == s.largest + 1 && value < TimeLabels::seconds_limit &&
                    (s.previous_form == TimeLabels::Form::padded_hms ? canonical.padded : canonical.plain)) {
                    // The next second with a carry ("0:01:00" after "0:00:59"),
                    // written as the label before: the run of seconds goes on.
                    if (s.run_count++ == 0) s.run_first = value;
                    s.largest = value;
                } else {
                    s.largest = value;
                    hand_over_run(s);
                    s.previous_is_latest = labels_.push_back(label);
                    if (s.previous_is_latest) s.previous_form = labels_.back_form();
                }
            }
            s.position = static_cast<std::uint32_t>(first_position_ + labels_.size() + s.run_count - 1);
            x_[row - first_] = s.position;
            s.previous = label;
            s.has_previous = true;
            return true;
        });
        hand_over_run(s);
        state_ = s;
        return forward;
    }

    const State& state() const noexcept { return state_; }
    std::uint32_t position() const noexcept { return state_.position; }
    // The last row placed is at the latest label: what follows may be scanned as if after it.
    bool at_latest() const noexcept { return state_.position + 1 == first_position_ + labels_.size(); }

private:
    void hand_over_run(State& s) {
        if (s.run_count == 0) return;
        labels_.push_second_run(s.run_first, s.run_count, s.previous_form);
        s.run_count = 0;
    }

    // A label at or below the largest value so far: the position of the same
    // label earlier, a new run of rows when it is below the row before's.
    // False when it is not among the labels (a new label below the largest, or
    // not a time at all), which the forward rule cannot place.
    [[gnu::noinline]] bool step_back(State& s, std::size_t row, std::string_view label, std::int64_t value) {
        if (value < 0 || !s.has_previous) return false;
        hand_over_run(s);
        std::uint32_t position = 0;
        if (first_position_ == 1 && value <= hms_seconds(start_label_)) {
            // At or before the label this scan started after, which belongs to the rows before.
            if (!same_text(label, start_label_)) return false;
        } else {
            const std::size_t hint = s.position + 1 - first_position_;
            const std::size_t found = labels_.find_rising(label, value, hint);
            if (found == labels_.size()) return false;
            position = static_cast<std::uint32_t>(first_position_ + found);
        }
        if (position < s.position) run_starts_.push_back(row);
        s.position = position;
        x_[row - first_] = position;
        s.previous = label;
        s.previous_is_latest = false;
        return true;
    }

    TimeLabels& labels_;
    std::span<std::uint32_t> x_;
    std::size_t first_;
    std::vector<std::size_t>& run_starts_;  // rows whose position is below the row before's
    std::uint32_t first_position_ = 0;      // of the first label pushed
    std::string_view start_label_;          // the label at position 0 before the first pushed, if any
    State state_;
};

// Positions of a log whose labels count up, as most logs' do (see
// ForwardScan). False, with `out` and `labels` of no use, at the first row
// with any other label. On many rows the rows are cut into shares scanned on
// all cores meanwhile, each as if it followed the latest label so far, which
// is the last label before it when the rows before end at their latest label;
// where that does not hold, the scan goes on from there in one pass.
bool number_forward(const TextColumn& elapsed, TimePositions& out, TimeLabels& labels, const PositionsSplit& split) {
    const std::size_t rows = elapsed.size();
    const std::size_t wanted = split.label_shares > 0 ? split.label_shares : task_threads();
    const std::size_t count = rows >= split.from_rows && rows > 1 ? std::min(wanted, rows) : 1;
    const auto begin = [&](std::size_t k) { return share_range(k, count, rows).first; };
    struct Share {
        TimeLabels labels;
        std::vector<std::size_t> run_starts;
        ForwardScan::State state;
        bool forward = false;
        bool at_latest = false;
    };
    std::vector<Share> shares(count);
    share_tasks(count > 1, count, [&](std::size_t k) {
        Share& share = shares[k];
        if (k == 0) {
            ForwardScan scan(labels, out.x, 0, out.run_starts);
            share.forward = scan.scan(elapsed, 0, begin(1));
            share.state = scan.state();
            share.at_latest = scan.at_latest();
            return;
        }
        std::size_t before = begin(k);
        while (before > 0 && elapsed.is_missing(before - 1)) --before;
        if (before == 0 || begin(k) == begin(k + 1)) return;
        ForwardScan scan(share.labels, std::span(out.x).subspan(begin(k)), begin(k), elapsed[before - 1],
                         share.run_starts);
        share.forward = scan.scan(elapsed, begin(k), begin(k + 1));
        share.state = scan.state();
        share.at_latest = scan.at_latest();
    });
    if (!shares[0].forward) return false;
    ForwardScan::State state = shares[0].state;
    bool at_latest = shares[0].at_latest;
    for (std::size_t k = 1; k < count; ++k) {
        if (begin(k) == begin(k + 1)) continue;
        Share& share = shares[k];
        if (share.forward && at_latest) {
            const std::uint32_t shift = state.position;  // of the label the share took as its position 0
            for (std::size_t row = begin(k); row < begin(k + 1); ++row) out.x[row] += shift;
            labels.append(share.labels);
            out.run_starts.insert(out.run_starts.end(), share.run_starts.begin(), share.run_starts.end());
            state = share.state;
            state.position += shift;
            at_latest = share.at_latest;
            continue;
        }
        // On from here in one pass, writing over the shares' rows.
        ForwardScan rest(labels, out.x, 0, state, out.run_starts);
        if (!rest.scan(elapsed, begin(k), rows)) return false;
        break;
    }
    out.non_decreasing = out.run_starts.size() <= 1;
    return true;
}

// Positions by first appearance, for logs whose labels do not just count up.
// Each thread indexes the labels whose hashes fall to it, over all rows, and
// writes for each of its rows the first row with the same text; one pass in
// row order then numbers those first rows and gives every other row its first
// row's position. Rows are numbered in 32 bits, as positions are.
void number_by_first_appearance(const TextColumn& elapsed, TimePositions& out, TimeLabels& labels,
                                const PositionsSplit& split) {
    const std::size_t rows = elapsed.size();
    constexpr std::uint32_t missing_row = std::numeric_limits<std::uint32_t>::max();
    const bool parallel = rows >= split.from_rows;
    const std::size_t threads = !parallel ? 1 : split.label_shares > 0 ? split.label_shares : task_threads();
    struct NewLabels {
        std::size_t count = 0;
        std::size_t bytes = 0;
    };
    std::vector<NewLabels> new_labels(threads);
    // Distinct labels are at most the rows whose label differs from the row
    // before's (and the first): so many, from a sample, and a quarter more.
    constexpr std::size_t sample_rows = 1 << 16;
    std::size_t changes = 0;
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    for (std::size_t k = 0; rows > 1 && k < sample_rows; ++k) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;  // a linear congruential walk
        const std::size_t row = 1 + static_cast<std::size_t>((state >> 33) % (rows - 1));
        changes += static_cast<std::size_t>(!elapsed.is_missing(row) && !same_text(elapsed[row], elapsed[row - 1]));
    }
    const auto expected_labels = static_cast<std::size_t>(1.25 * static_cast<double>(changes) / sample_rows *
                                                          static_cast<double>(rows)) + 64;
    share_tasks(parallel, threads, [&](std::size_t thread) {
        const auto hash_of = [&](std::size_t row) { return std::hash<std::string_view>{}(elapsed[row]); };
        const auto mine = [&](std::uint64_t hash) { return (hash >> 32) % threads == thread; };
        // Hashes of the rows ahead, so that their slots are asked for early.
        constexpr std::size_t ahead = 32;
        std::array<std::uint64_t, ahead> hashes{};
        FirstRowIndex index(expected_labels / threads);
        NewLabels found;
        for (std::size_t row = 0; row < std::min(ahead, rows); ++row) hashes[row] = hash_of(row);
        elapsed.visit(0, rows, [&](std::size_t row, std::string_view label, bool missing) {
            const std::uint64_t hash = hashes[row % ahead];
            if (row + ahead < rows) {
                const std::uint64_t coming = hash_of(row + ahead);
                hashes[row % ahead] = coming;
                if (mine(coming)) index.prefetch(static_cast<std::uint32_t>(coming));
            }
            if (row > 0 && missing) {
                if (thread == 0) out.x[row] = missing_row;
            } else if (mine(hash)) {
                const std::uint32_t first =
                    index.find_or_add(label, static_cast<std::uint32_t>(hash), static_cast<std::uint32_t>(row), elapsed);
                out.x[row] = first;
                if (first == row) {
                    ++found.count;
                    found.bytes += label.size();
                }
            }
        });
        new_labels[thread] = found;
    });
    // Room for every label as text, so that ten million of them are not copied as they come.
    std::size_t count = 0;
    std::size_t bytes = 0;
    for (const NewLabels& found : new_labels) {
        count += found.count;
        bytes += found.bytes;
    }
    labels.reserve_text(count, bytes);
    std::uint32_t next_position = 0;
    elapsed.visit(0, rows, [&](std::size_t row, std::string_view label, bool) {
        const std::uint32_t first = out.x[row];
        std::uint32_t position = 0;
        if (first == missing_row) {
            position = out.x[row - 1];
        } else if (first == row) {
            position = next_position++;
            labels.push_back(label);
        } else {
            position = out.x[first];  // already a position: the first row comes earlier
        }
        if (row > 0 && position < out.x[row - 1]) {
            out.non_decreasing = false;
            out.run_starts.push_back(row);
        }
        out.x[row] = position;
    });
}

}  // namespace

TimePositions compute_time_positions(const TextColumn& elapsed, const PositionsSplit& split) {
    const std::size_t rows = elapsed.size();
    TimePositions out;
    reserve_rows(out.x, rows_with_room(rows));
    out.x.resize(rows);  // unset: written by row, by several threads
    if (rows > 0) out.run_starts.push_back(0);
    auto labels = std::make_shared<TimeLabels>();
    if (!number_forward(elapsed, out, *labels, split)) {
        *labels = TimeLabels();
        out.run_starts.resize(std::min<std::size_t>(rows, 1));
        out.non_decreasing = true;
        number_by_first_appearance(elapsed, out, *labels, split);
    }
    labels->shrink_to_fit();
    out.labels = std::move(labels);
    return out;
}

bool extend_time_positions(TimePositions& positions, TimeLabels& labels, const TextColumn& elapsed,
                           std::size_t first_row, std::int64_t& largest) {
    const std::size_t rows = elapsed.size();
    if (first_row != positions.x.size() || first_row == 0 || first_row >= rows) return first_row == rows;
    std::size_t labelled = first_row;
    while (labelled > 0 && elapsed.is_missing(labelled - 1)) --labelled;
    if (labelled == 0 || labels.empty()) return false;  // no label so far: the rows read as the empty one
    const std::uint32_t position = positions.x.back();
    const std::string_view previous = elapsed[labelled - 1];
    const TimeLabels::Form form = labels.form_at(position);
    const ForwardScan::State state{
        .largest = largest,
        .previous = previous,
        .previous_is_latest = position + 1 == labels.size() && form != TimeLabels::Form::text &&
                              hms_seconds(previous) == largest,
        .previous_form = form,
        .has_previous = true,
        .position = position};
    const std::size_t runs = positions.run_starts.size();
    positions.x.resize(rows);
    ForwardScan scan(labels, std::span(positions.x).subspan(first_row), first_row, state, positions.run_starts);
    if (!scan.scan(elapsed, first_row, rows)) {
        positions.x.resize(first_row);
        positions.run_starts.resize(runs);
        return false;
    }
    largest = scan.state().largest;
    positions.non_decreasing = positions.run_starts.size() <= 1;
    return true;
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
