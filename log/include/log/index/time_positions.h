#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "log/table/log_table.h"

namespace logview {

// The distinct elapsed-time labels of a log in order of first appearance; the
// label of position p is labels[p]. A label written the usual way (minutes and
// seconds below 60, hours without leading zeros or zero-padded to two digits,
// as loggers write them) is kept as its number of seconds and written out again
// the same way when asked for; other labels keep their text.
// Positions whose codes count up by one (consecutive seconds, or text labels
// one after the other) share one stretch of 8 bytes: a log of one label a
// second keeps a few thousand stretches for ten million positions.
class TimeLabels {
public:
    // How a label is kept: as text, or as seconds written "0:00:01" or "00:00:01".
    enum class Form : std::uint8_t { text, hms, padded_hms };

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    std::string operator[](std::size_t position) const;
    // True when the label is kept as its number of seconds (it is written as they would be).
    bool push_back(std::string_view label);
    // Labels kept as seconds are below this many.
    static constexpr std::int64_t seconds_limit = std::int64_t{1} << 31;
    // `count` (> 0) labels known to be the texts of the consecutive seconds
    // first, first + 1, ..., all below seconds_limit, written in `form` (not
    // text): a log that counts seconds hands them over a stretch at a time.
    void push_second_run(std::int64_t first, std::size_t count, Form form) {
        push_code(static_cast<std::uint32_t>(first), form == Form::padded_hms);
        size_ += count - 1;  // the stretch push_code left open goes on
    }
    // How the label at `position` is kept.
    Form form_at(std::size_t position) const noexcept;
    // How the last label is kept (not empty).
    Form back_form() const noexcept {
        const Stretch& last = stretches_.back();
        return last.first_code & text_bit ? Form::text : last.padded ? Form::padded_hms : Form::hms;
    }
    // The position of `label`, whose H:MM:SS value is `seconds`, among labels
    // whose values rise with their positions (as those of a log that counts
    // up do), looking at `hint` first; size() when it is not found there.
    std::size_t find_rising(std::string_view label, std::int64_t seconds, std::size_t hint) const;
    // Room for `labels` more labels kept as text, of `bytes` bytes in all.
    void reserve_text(std::size_t labels, std::size_t bytes);
    // Gives back room reserved for labels that did not come.
    void shrink_to_fit();
    // The labels of `later` follow these, their positions moved on by size().
    void append(const TimeLabels& later);

    // The label at the position nearest to x, as shown: a label of more than 64
    // bytes is cut there and ends in "…". Empty beyond the first and last positions.
    std::string label_near(double x) const;

    // The largest H:MM:SS value among the labels (-1 when none has that form),
    // without writing out the labels kept as seconds.
    std::int64_t largest_hms_seconds() const;

    // The text of a position whose label is kept as text (push_back returned
    // false for it); a view into this object.
    std::string_view text_at(std::size_t position) const noexcept;
    // The number of seconds of a position whose label is kept as seconds, or
    // -1 when it is kept as text (see text_at).
    std::int64_t seconds_at(std::size_t position) const noexcept {
        const std::uint32_t code = code_of(position);
        return (code & text_bit) != 0 ? -1 : static_cast<std::int64_t>(code);
    }

private:
    static constexpr std::uint32_t text_bit = static_cast<std::uint32_t>(seconds_limit);
    struct Stretch {
        std::uint32_t first_position;
        std::uint32_t first_code;  // seconds, or text_bit | index into text_ends_; +1 per position
        bool padded;               // seconds written with two hour digits at least
    };
    // Inline: called for every new position of a log.
    void push_code(std::uint32_t code, bool padded) {
        const bool continues = !stretches_.empty() &&
                               (code & text_bit) == (stretches_.back().first_code & text_bit) &&
                               padded == stretches_.back().padded &&
                               size_ - stretches_.back().first_position ==
                                   code - static_cast<std::size_t>(stretches_.back().first_code);
        if (!continues) stretches_.push_back({static_cast<std::uint32_t>(size_), code, padded});
        ++size_;
    }
    const Stretch& stretch_of(std::size_t position) const noexcept;
    std::uint32_t code_of(std::size_t position) const noexcept;
    // The text of the label kept as text number `index`.
    std::string_view text_of(std::size_t index) const noexcept {
        const std::size_t begin = index == 0 ? 0 : text_ends_[index - 1];
        return std::string_view(text_chars_).substr(begin, text_ends_[index] - begin);
    }

    std::vector<Stretch> stretches_;
    std::size_t size_ = 0;
    std::string text_chars_;
    std::vector<std::size_t> text_ends_;
};

// The x position of every row (0, 1, 2, ...) and the labels those positions stand for.
struct TimePositions {
    // One per row; resize() leaves new ones unset (see UnsetAllocator), for
    // the threads that work them out to write first.
    std::vector<std::uint32_t, UnsetAllocator<std::uint32_t>> x;
    std::shared_ptr<const TimeLabels> labels;  // one per distinct position, never null
    bool non_decreasing = true;                 // x never goes back from one row to the next
    // Where the rows split into runs whose positions never go back: the first
    // row of each run, starting with 0 (empty for a log without rows).
    std::vector<std::size_t> run_starts;

    std::size_t run_count() const noexcept { return run_starts.size(); }
    // Rows [first, end) of run `run`.
    std::size_t run_begin(std::size_t run) const noexcept { return run_starts[run]; }
    std::size_t run_end(std::size_t run) const noexcept {
        return run + 1 < run_starts.size() ? run_starts[run + 1] : x.size();
    }
};

// From `from_rows` rows on, the positions are worked out on several cores in
// `label_shares` shares (0: one per core) of the rows, for a log whose labels
// count up, or else of the labels' hashes.
struct PositionsSplit {
    std::size_t from_rows = 1'000'000;
    std::size_t label_shares = 0;
};

// A range of rows [first, end).
struct RowRange {
    std::size_t first = 0;
    std::size_t end = 0;
    friend bool operator==(const RowRange&, const RowRange&) = default;
};

// The rows whose positions lie in [lower, upper]: one range per run that has
// any, in row order. O(runs x log rows).
std::vector<RowRange> rows_between(const TimePositions& positions, double lower, double upper);

// An H:MM:SS label is a time only below this many seconds (hours of up to 13
// digits): a double holds every whole second below it, so that two labels of
// one second are one x and the next second is another.
inline constexpr std::int64_t hms_seconds_limit = std::int64_t{1} << 53;

// Numeric value of an H:MM:SS label (hours of any number of digits, then two
// digits each for minutes and seconds), or -1 when the text has another form
// or its value is not below hms_seconds_limit.
std::int64_t hms_seconds(std::string_view label) noexcept;

// Positions of the rows of an elapsed_hms column (at most 2^31 distinct labels): distinct labels take 0, 1, 2, ...
// in order of first appearance and equal labels share one. A missing cell
// belongs to the row before it (so a gap in the time column does not pull the
// curve back to an earlier position); missing cells at the very start read as
// the empty label. Labels that are not H:MM:SS (plain numbers, dates, ...) are
// treated as text like any other. `split` says when the work is shared among
// the cores; the positions and labels are the same either way.
TimePositions compute_time_positions(const TextColumn& elapsed, const PositionsSplit& split = {});

// Places rows [first_row, size) of `elapsed` after the positions of the rows
// before them by the rule compute_time_positions follows for a log whose
// labels count up (the same code): a row repeating the label before it (or
// missing) shares its position, an H:MM:SS label above `largest` (at least the
// largest value of any label so far, which it raises) is new, and one at or
// below it that is among `labels` takes its position, a step back. The rows
// before are not looked at again. False when a row needs the full index
// (another label, or first_row before the positions' end): the caller
// computes the positions again.
bool extend_time_positions(TimePositions& positions, TimeLabels& labels, const TextColumn& elapsed,
                           std::size_t first_row, std::int64_t& largest);

}  // namespace logview
