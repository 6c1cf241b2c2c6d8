#include "log/index/range_index.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>

#include "log/util/shared_tasks.h"
#include "table/row_storage.h"

namespace logview {
namespace detail {

SeriesSummary SeriesSummary::join(const SeriesSummary& a, const SeriesSummary& b) noexcept {
    if (a.first == no_row && a.missing == 0) return b;
    if (b.first == no_row && b.missing == 0) return a;
    SeriesSummary out = a;
    out.missing = a.missing + b.missing;
    if (out.first_missing == no_row) out.first_missing = b.first_missing;
    if (b.first == no_row) return out;
    if (a.first == no_row) {
        out.min = b.min, out.max = b.max, out.min_row = b.min_row, out.max_row = b.max_row;
        out.first = b.first, out.last = b.last;
        out.first_value = b.first_value, out.last_value = b.last_value;
        return out;
    }
    // `a` holds the earlier rows: on a tie its row stays.
    if (b.min < a.min) out.min = b.min, out.min_row = b.min_row;
    if (b.max > a.max) out.max = b.max, out.max_row = b.max_row;
    out.last = b.last;
    out.last_value = b.last_value;
    return out;
}

PieceSummary PieceSummary::of(const SeriesSummary& s, std::size_t begin) noexcept {
    PieceSummary out;
    if (s.first == no_row) return out;
    const auto offset = [begin](std::size_t row) { return static_cast<std::uint32_t>(row - begin); };
    out.min = s.min, out.max = s.max, out.first_value = s.first_value, out.last_value = s.last_value;
    out.min_offset = offset(s.min_row), out.max_offset = offset(s.max_row);
    out.first_offset = offset(s.first), out.last_offset = offset(s.last);
    return out;
}

SeriesSummary PieceSummary::at(std::size_t begin) const noexcept {
    SeriesSummary out;
    if (first_offset == no_offset) return out;
    out.min = min, out.max = max, out.first_value = first_value, out.last_value = last_value;
    out.min_row = begin + min_offset, out.max_row = begin + max_offset;
    out.first = begin + first_offset, out.last = begin + last_offset;
    return out;
}

ChargeExtent ChargeExtent::join(const ChargeExtent& a, const ChargeExtent& b) noexcept {
    if (a.min_row == no_row) return b;
    if (b.min_row == no_row) return a;
    // `a` holds the earlier blocks: on a tie its row stays.
    ChargeExtent out = a;
    if (b.min < a.min) out.min = b.min, out.min_row = b.min_row;
    if (b.max > a.max) out.max = b.max, out.max_row = b.max_row;
    return out;
}

}  // namespace detail

namespace {

// How summarise reads a value: as it is (NaN is missing), or as a current
// reading with a missing one as 0 (never missing), the same bits as
// current_or_zero gives, so that a column read in place summarises as a copy
// of its values made by SeriesValues::copy would.
struct AsIs {
    template <class T>
    static T load(T v) noexcept {
        return v;
    }
};
struct MissingAsZero {
    static double load(double v) noexcept { return current_or_zero(v); }
    template <class Pair>
    static Pair load(Pair v) noexcept {
        const Pair zero = {0.0, 0.0};
        return v == v ? v : zero;
    }
};

// The first i from `from` on with v[i] == value, which one is. A plain loop:
// four values a step was slower, its way out as hard to foresee.
template <class Read>
std::size_t first_equal(const double* v, std::size_t from, double value) noexcept {
    std::size_t i = from;
    while (Read::load(v[i]) != value) ++i;
    return i;
}

// Whether any of v[0, count) is missing (NaN), four values a step.
bool any_missing(const double* v, std::size_t count) noexcept {
    using DoublePair = double __attribute__((vector_size(16)));
    using CountPair = std::int64_t __attribute__((vector_size(16)));
    CountPair missing = {0, 0};
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        DoublePair v01, v23;
        std::memcpy(&v01, v + i, sizeof v01);
        std::memcpy(&v23, v + i + 2, sizeof v23);
        missing -= v01 != v01;  // a true comparison is -1 in its lane
        missing -= v23 != v23;
    }
    bool found = missing[0] + missing[1] != 0;
    for (; i < count; ++i) found = found || std::isnan(v[i]);
    return found;
}

// The summary of rows [first, first + count) whose values are Read::load of v[0, count).
template <class Read = AsIs>
detail::SeriesSummary summarise(const double* v, std::size_t first, std::size_t count) noexcept {
    // One branch-free pass for the extremes and the count of missing values,
    // in four lanes (one running minimum waits for the comparison before it;
    // four keep the processor busy), two at a step as the compiler's pairs of
    // doubles (one instruction compares or picks both), then short searches
    // for the rows that hold them. A NaN fails every comparison, so it is
    // never an extreme.
    using DoublePair = double __attribute__((vector_size(16)));
    using CountPair = std::int64_t __attribute__((vector_size(16)));
    detail::SeriesSummary out;
    if (count == 0) return out;
    constexpr double inf = std::numeric_limits<double>::infinity();
    DoublePair low01 = {inf, inf}, low23 = low01;
    DoublePair high01 = {-inf, -inf}, high23 = high01;
    CountPair missing01 = {0, 0}, missing23 = missing01;
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        DoublePair v01, v23;
        std::memcpy(&v01, v + i, sizeof v01);
        std::memcpy(&v23, v + i + 2, sizeof v23);
        v01 = Read::load(v01);
        v23 = Read::load(v23);
        low01 = v01 < low01 ? v01 : low01;
        low23 = v23 < low23 ? v23 : low23;
        high01 = v01 > high01 ? v01 : high01;
        high23 = v23 > high23 ? v23 : high23;
        missing01 -= v01 != v01;  // a true comparison is -1 in its lane
        missing23 -= v23 != v23;
    }
    double low0 = low01[0], low1 = low01[1], low2 = low23[0], low3 = low23[1];
    double high0 = high01[0], high1 = high01[1], high2 = high23[0], high3 = high23[1];
    auto missing = static_cast<std::size_t>(missing01[0] + missing01[1] + missing23[0] + missing23[1]);
    for (; i < count; ++i) {
        const double value = Read::load(v[i]);
        low0 = value < low0 ? value : low0;
        high0 = value > high0 ? value : high0;
        missing += std::isnan(value) ? std::size_t{1} : 0;
    }
    const double lowest = std::min({low0, low1, low2, low3});
    const double highest = std::max({high0, high1, high2, high3});
    const auto missing_at = [v](std::size_t k) { return std::isnan(Read::load(v[k])); };
    out.missing = missing;
    if (out.missing > 0) {
        i = 0;
        while (!missing_at(i)) ++i;
        out.first_missing = first + i;
        if (out.missing == count) return out;
    }
    i = 0;
    while (missing_at(i)) ++i;
    const std::size_t first_present = i;
    out.first = first + i;
    out.first_value = Read::load(v[i]);
    i = count - 1;
    while (missing_at(i)) --i;
    out.last = first + i;
    out.last_value = Read::load(v[i]);
    out.min = lowest;
    out.max = highest;
    out.min_row = first + first_equal<Read>(v, first_present, lowest);
    out.max_row = first + first_equal<Read>(v, first_present, highest);
    return out;
}

// A logger that misses one temperature in a hundred cuts every pixel column
// into dozens of pieces; read from the rows, they cost a drawing every row in
// view. Their summaries are kept while pieces average this many rows or more:
// at most a couple of bytes a row.
constexpr std::size_t piece_summary_rows = 32;

// Room for `size` elements, and an eighth more when it has to grow.
template <class T>
void reserve_room(std::vector<T>& v, std::size_t size) {
    if (size > v.capacity()) reserve_rows(v, rows_with_room(size));
}

}  // namespace

struct SeriesIndex::Share {
    std::vector<MissingRun> runs;
    // The rows before its first run (all its rows when it has none) and after its last.
    detail::SeriesSummary head, tail;
    std::vector<detail::PieceSummary> pieces;  // those between two of its runs, each from the run before
    bool pieces_dropped = false;                // more pieces than are kept
};

// Pieces the shares may still keep, claimed a batch at a time, so that a
// series cut into very short pieces does not hold a summary each in every
// share before they are dropped.
struct SeriesIndex::PieceBudget {
    static constexpr std::ptrdiff_t batch = 1024;
    std::atomic<std::ptrdiff_t> left;
};

void SeriesIndex::extend(SeriesValues values, std::size_t first_changed) {
    // Whole blocks before the first changed row stay; the rest is read again.
    const std::size_t kept =
        std::min({first_changed, values_.size(), values.size()}) / range_block_rows * range_block_rows;
    tree_.truncate(kept);
    while (!missing_runs_.empty() && missing_runs_.back().first >= kept) missing_runs_.pop_back();
    if (!missing_runs_.empty()) missing_runs_.back().end = std::min(missing_runs_.back().end, kept);
    values_ = values;
    // The new blocks are read once each, in shares on every core when they are many.
    std::vector<Share> shares;
    PieceBudget budget{static_cast<std::ptrdiff_t>(size() / piece_summary_rows + 1) -
                       static_cast<std::ptrdiff_t>(missing_runs_.size() + 1)};
    tree_.grow_filled(size(), [&](std::size_t first_block, std::span<detail::SeriesSummary> summaries) {
        const std::size_t blocks = summaries.size();
        const std::size_t count =
            blocks >= split_from_blocks_ && blocks > 1 ? std::min(blocks, std::max<std::size_t>(2, task_threads())) : 1;
        shares.resize(count);
        const auto begin = [&](std::size_t k) { return first_block + share_range(k, count, blocks).first; };
        share_tasks(count > 1, count, [&](std::size_t k) {
            read_share(begin(k), begin(k + 1), summaries.data() + (begin(k) - first_block), shares[k], budget);
        });
    });
    join_shares(kept, shares);
}

void SeriesIndex::read_share(std::size_t first_block, std::size_t end_block, detail::SeriesSummary* summaries,
                             Share& share, PieceBudget& budget) const {
    const std::span<const double> column = values_.in_place();
    const std::span<const double> readings = values_.zeroed_in_place();
    std::array<double, range_block_rows> made;
    detail::SeriesSummary open;  // of the piece being read
    for (std::size_t block = first_block; block < end_block; ++block) {
        const std::size_t first = block * range_block_rows;
        const std::size_t count = std::min(size(), first + range_block_rows) - first;
        if (!readings.empty()) {  // never missing
            const detail::SeriesSummary whole = summarise<MissingAsZero>(readings.data() + first, first, count);
            summaries[block - first_block] = whole;
            open = detail::SeriesSummary::join(open, whole);
            continue;
        }
        const double* v = made.data();
        if (column.empty())
            values_.copy(first, first + count, made.data());
        else
            v = column.data() + first;
        if (!any_missing(v, count)) {
            const detail::SeriesSummary whole = summarise(v, first, count);
            summaries[block - first_block] = whole;
            open = detail::SeriesSummary::join(open, whole);
            continue;
        }
        // The block is summarised from its parts, which are also parts of
        // pieces, and its runs are found, while its rows are at hand.
        detail::SeriesSummary whole;
        for (std::size_t i = 0; i < count;) {
            std::size_t j = i + 1;
            if (!std::isnan(v[i])) {
                while (j < count && !std::isnan(v[j])) ++j;
                const detail::SeriesSummary part = summarise(v + i, first + i, j - i);
                whole = detail::SeriesSummary::join(whole, part);
                open = detail::SeriesSummary::join(open, part);
            } else {
                while (j < count && std::isnan(v[j])) ++j;
                detail::SeriesSummary gap;
                gap.missing = j - i;
                gap.first_missing = first + i;
                whole = detail::SeriesSummary::join(whole, gap);
                if (!share.runs.empty() && share.runs.back().end == first + i) {
                    share.runs.back().end = first + j;  // on from the block before
                } else {
                    if (share.runs.empty()) {
                        share.head = open;
                    } else if (!share.pieces_dropped) {
                        share.pieces.push_back(detail::PieceSummary::of(open, share.runs.back().end));
                        if (share.pieces.size() % PieceBudget::batch == 0 &&
                            budget.left.fetch_sub(PieceBudget::batch) < PieceBudget::batch)
                            share.pieces = {}, share.pieces_dropped = true;
                    }
                    share.runs.push_back({first + i, first + j});
                }
                open = {};
            }
            i = j;
        }
        summaries[block - first_block] = whole;
    }
    (share.runs.empty() ? share.head : share.tail) = open;
}

void SeriesIndex::join_shares(std::size_t kept, std::vector<Share>& shares) {
    // Whether the pieces are kept, from the runs there will be: a run that
    // goes on over a seam is one.
    std::size_t runs = missing_runs_.size();
    std::size_t last_run_end = runs > 0 ? missing_runs_.back().end : no_row;
    bool keep_pieces = true;
    for (const Share& share : shares) {
        keep_pieces = keep_pieces && !share.pieces_dropped;
        if (share.runs.empty()) continue;
        runs += share.runs.size() - (last_run_end == share.runs.front().first ? 1 : 0);
        last_run_end = share.runs.back().end;
    }
    // (A piece's rows are counted in 32 bits, from its first.)
    keep_pieces = keep_pieces && runs + 1 <= size() / piece_summary_rows + 1 &&
                  size() < detail::PieceSummary::no_offset;
    const auto read_rows = [this](std::size_t from, std::size_t to) { return read(from, to); };
    // Pieces that end before `kept` read rows that did not change. The one
    // open at `kept`, and any the kept rows held that were not kept before,
    // are summarised from the tree.
    const std::size_t valid = std::min(pieces_.size(), missing_runs_.size());
    pieces_.resize(valid);
    // An eighth more room, for the rows a followed log appends (as the tree keeps).
    reserve_room(missing_runs_, runs);
    if (keep_pieces) reserve_room(pieces_, runs + 1);
    detail::SeriesSummary open;
    if (keep_pieces) {
        for (std::size_t k = valid; k < missing_runs_.size(); ++k)
            pieces_.push_back(
                detail::PieceSummary::of(tree_.query(piece_begin(k), piece_end(k), read_rows), piece_begin(k)));
        open = tree_.query(piece_begin(missing_runs_.size()), kept, read_rows);
    }
    for (Share& share : shares) {
        if (share.runs.empty()) {
            open = detail::SeriesSummary::join(open, share.head);
            continue;
        }
        // A run that goes on over the seam has no rows before it in the share.
        const bool goes_on = !missing_runs_.empty() && missing_runs_.back().end == share.runs.front().first;
        if (keep_pieces && !goes_on)
            pieces_.push_back(detail::PieceSummary::of(detail::SeriesSummary::join(open, share.head),
                                                       piece_begin(missing_runs_.size())));
        if (goes_on)
            missing_runs_.back().end = share.runs.front().end;
        else
            missing_runs_.push_back(share.runs.front());
        missing_runs_.insert(missing_runs_.end(), share.runs.begin() + 1, share.runs.end());
        if (keep_pieces) pieces_.insert(pieces_.end(), share.pieces.begin(), share.pieces.end());
        open = share.tail;
    }
    if (!keep_pieces) {
        pieces_ = {};
        span_levels_ = {};
        return;
    }
    pieces_.push_back(detail::PieceSummary::of(open, piece_begin(missing_runs_.size())));
    update_spans(valid);
}

SeriesIndex::StrokeSpan SeriesIndex::join_spans(const StrokeSpan& a, const StrokeSpan& b) noexcept {
    const bool holds_lone = a.holds_lone || b.holds_lone;
    if (a.kind == StrokeSpan::Kind::none) return {b.low, b.high, b.kind, holds_lone};
    if (b.kind == StrokeSpan::Kind::none) return {a.low, a.high, a.kind, holds_lone};
    const bool overlap = a.kind == StrokeSpan::Kind::joined && b.kind == StrokeSpan::Kind::joined &&
                         a.low <= b.high && b.low <= a.high;
    return {std::min(a.low, b.low), std::max(a.high, b.high),
            overlap ? StrokeSpan::Kind::joined : StrokeSpan::Kind::apart, holds_lone};
}

SeriesIndex::StrokeSpan SeriesIndex::piece_span(std::size_t k) const noexcept {
    // A piece of one row draws no line, only a dot.
    const detail::PieceSummary& s = pieces_[k];
    if (s.first_offset == detail::PieceSummary::no_offset) return {};
    if (s.first_offset == s.last_offset) return {.holds_lone = true};
    return {s.min, s.max, StrokeSpan::Kind::joined};
}

void SeriesIndex::update_spans(std::size_t valid) {
    // Spans over pieces from `valid` on are worked out again.
    std::size_t below = pieces_.size();
    std::size_t from = valid;
    std::size_t level = 0;
    for (; below > 1; ++level) {
        const std::size_t count = (below + 1) / 2;
        from /= 2;
        if (span_levels_.size() <= level) span_levels_.emplace_back();
        std::vector<StrokeSpan>& nodes = span_levels_[level];
        nodes.resize(std::min(nodes.size(), from));
        reserve_room(nodes, count);
        const auto child = [&](std::size_t c) {
            if (c >= below) return StrokeSpan{};
            return level == 0 ? piece_span(c) : span_levels_[level - 1][c];
        };
        for (std::size_t i = nodes.size(); i < count; ++i) nodes.push_back(join_spans(child(2 * i), child(2 * i + 1)));
        below = count;
    }
    span_levels_.resize(level);
}

detail::SeriesSummary SeriesIndex::read(std::size_t first, std::size_t end) const noexcept {
    if (const std::span<const double> column = values_.in_place(); !column.empty())
        return summarise(column.data() + first, first, end - first);
    // A current (missing readings as 0, not averaged) is read in place too:
    // a drawing asks for the rows at both ends of every column.
    if (const std::span<const double> readings = values_.zeroed_in_place(); !readings.empty())
        return summarise<MissingAsZero>(readings.data() + first, first, end - first);
    // The values are made on request (a smoothed curve is averaged here), a
    // block or two at a time.
    std::array<double, 2 * range_block_rows> values;
    detail::SeriesSummary out;
    for (std::size_t from = first; from < end; from += values.size()) {
        const std::size_t to = std::min(end, from + values.size());
        values_.copy(from, to, values.data());
        out = detail::SeriesSummary::join(out, summarise(values.data(), from, to - from));
    }
    return out;
}

SeriesRange SeriesIndex::range_in_piece(std::size_t first, std::size_t end, std::size_t k) const {
    if (!pieces_.empty() && first < end && piece_begin(k) == first && piece_end(k) == end)
        return range_of(pieces_[k].at(first));
    return range_of(tree_.query(first, end, [this](std::size_t from, std::size_t to) { return read(from, to); }));
}

SeriesRange SeriesIndex::range_of(const detail::SeriesSummary& s) {
    SeriesRange out;
    out.first_missing = s.first_missing;
    out.missing = s.missing;
    if (s.first != no_row) {
        out.min = RowValue{s.min_row, s.min};
        out.max = RowValue{s.max_row, s.max};
        out.first = RowValue{s.first, s.first_value};
        out.last = RowValue{s.last, s.last_value};
    }
    return out;
}

SeriesRange SeriesIndex::range(std::size_t first, std::size_t end) const {
    end = std::min(end, size());
    // The piece `first` lies in, if any: a range that is exactly one is answered from its summary.
    return range_in_piece(first, end, run_after(first));
}

std::size_t SeriesIndex::next_missing(std::size_t row) const noexcept {
    const std::size_t k = run_after(row);
    if (k == missing_runs_.size()) return no_row;
    return std::max(row, missing_runs_[k].first);
}

std::size_t SeriesIndex::next_present(std::size_t row) const noexcept {
    const std::size_t k = run_after(row);
    if (k == missing_runs_.size() || row < missing_runs_[k].first) return std::min(row, values_.size());
    return missing_runs_[k].end;
}

void StatisticsIndex::extend(const LogTable& table, std::size_t first_changed) {
    current_ = table.current_A();
    temperature_ = table.temperature_C();
    intervals_.emplace(table);
    tree_.truncate(std::min(first_changed, tree_.size()));
    tree_.grow(table.row_count(), [this](std::size_t first, std::size_t end) { return read(first, end); });
}

StatisticsSums StatisticsIndex::read(std::size_t first, std::size_t end) const noexcept {
    StatisticsSums out;
    const RowIntervals& intervals = *intervals_;
    for (std::size_t row = first; row < end; ++row) out.add_row(current_[row], intervals[row], temperature_[row]);
    return out;
}

RangeStatistics StatisticsIndex::statistics(std::size_t first, std::size_t end) const {
    return tree_.query(first, end, [this](std::size_t from, std::size_t to) { return read(from, to); }).to_statistics();
}

namespace {

// Adds a row's value to a summary of the rows before it.
void add_value(SeriesRange& out, std::size_t row, double value) noexcept {
    if (!out.first) {
        out.first = out.last = out.min = out.max = RowValue{row, value};
        return;
    }
    out.last = RowValue{row, value};
    if (value < out.min->value) out.min = RowValue{row, value};
    if (value > out.max->value) out.max = RowValue{row, value};
}

}  // namespace

double ChargeIndex::step(std::size_t row) const noexcept {
    // Times the reciprocal rather than divided: a division a row was a third of the index's build.
    constexpr double per_hour = 1.0 / 3600.0;
    return current_or_zero(current_[row]) * (*intervals_)[row] * per_hour;
}

detail::ChargeBlock ChargeIndex::summarise(std::size_t block) const noexcept {
    detail::ChargeBlock out;
    const std::size_t first = block * range_block_rows;
    const std::size_t end = std::min(rows_, first + range_block_rows);
    double sum = 0;  // as scan() sums: from 0, row by row
    sum += step(first);
    out.low = out.high = sum;
    for (std::size_t row = first + 1; row < end; ++row) {
        sum += step(row);
        const auto offset = static_cast<std::uint32_t>(row - first);
        if (sum < out.low) out.low = sum, out.low_row = offset;
        if (sum > out.high) out.high = sum, out.high_row = offset;
    }
    out.total = sum;
    return out;
}

detail::ChargeExtent ChargeIndex::extent_of(std::size_t from, std::size_t to) const noexcept {
    detail::ChargeExtent out;
    for (std::size_t block = from; block < to; ++block) {
        const detail::ChargeBlock& b = blocks_[block];
        const std::size_t first = block * range_block_rows;
        out = detail::ChargeExtent::join(out, {b.start + b.low, b.start + b.high, first + b.low_row, first + b.high_row});
    }
    return out;
}

void ChargeIndex::extend(const LogTable& table, std::size_t first_changed) {
    current_ = table.current_A();
    intervals_.emplace(table);
    // Whole blocks before the first changed row stay; a partial last block is read again.
    const std::size_t kept = std::min({first_changed, rows_, table.row_count()}) / range_block_rows;
    rows_ = table.row_count();
    blocks_.resize(kept);
    const std::size_t blocks = (rows_ + range_block_rows - 1) / range_block_rows;
    // An eighth more room for the rows a followed log appends, as the block trees keep.
    if (blocks > blocks_.capacity()) blocks_.reserve(blocks + blocks / 8);
    // A block's own sums need nothing before it: many are summed in two halves
    // on two cores, then the charge before each follows in one short pass.
    blocks_.resize(blocks);
    const auto summarise_blocks = [this](std::size_t from, std::size_t to) {
        for (std::size_t block = from; block < to; ++block) blocks_[block] = summarise(block);
    };
    const std::size_t middle = kept + (blocks - kept) / 2;
    run_both(blocks > kept && blocks - kept >= split_from_blocks_, [&] { summarise_blocks(kept, middle); },
             [&] { summarise_blocks(middle, blocks); });
    for (std::size_t block = kept; block < blocks; ++block)
        blocks_[block].start = block == 0 ? 0.0 : blocks_[block - 1].start + blocks_[block - 1].total;
    tree_.truncate(kept);
    tree_.grow(blocks_.size(), [this](std::size_t from, std::size_t to) { return extent_of(from, to); });
}

void ChargeIndex::scan(std::size_t first, std::size_t end, SeriesRange& out) const noexcept {
    for (std::size_t block = first / range_block_rows; block * range_block_rows < end; ++block) {
        const double start = blocks_[block].start;
        const std::size_t block_end = std::min(end, (block + 1) * range_block_rows);
        double sum = 0;
        for (std::size_t row = block * range_block_rows; row < block_end; ++row) {
            sum += step(row);
            if (row >= first) add_value(out, row, start + sum);
        }
    }
}

double ChargeIndex::charge_at(std::size_t row) const noexcept {
    SeriesRange one;
    scan(row, row + 1, one);
    return one.first ? one.first->value : 0.0;
}

SeriesRange ChargeIndex::range(std::size_t first, std::size_t end) const {
    end = std::min(end, rows_);
    SeriesRange out;
    if (first >= end) return out;
    // Partial blocks at either end are read row by row, whole ones come from the tree.
    const std::size_t whole_first = (first + range_block_rows - 1) / range_block_rows;
    const std::size_t whole_end = end == rows_ ? blocks_.size() : end / range_block_rows;
    if (whole_first >= whole_end) {
        scan(first, end, out);
        return out;
    }
    if (first % range_block_rows != 0) scan(first, whole_first * range_block_rows, out);
    else add_value(out, first, blocks_[whole_first].start + step(first));
    const detail::ChargeExtent middle =
        tree_.query(whole_first, whole_end, [this](std::size_t from, std::size_t to) { return extent_of(from, to); });
    // The first row was added above; a tie with it keeps it.
    if (middle.min < out.min->value) out.min = RowValue{middle.min_row, middle.min};
    if (middle.max > out.max->value) out.max = RowValue{middle.max_row, middle.max};
    const detail::ChargeBlock& last_whole = blocks_[whole_end - 1];
    out.last = RowValue{std::min(rows_, whole_end * range_block_rows) - 1, last_whole.start + last_whole.total};
    if (whole_end * range_block_rows < end) scan(whole_end * range_block_rows, end, out);
    return out;
}

}  // namespace logview
