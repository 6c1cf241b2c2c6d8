// The range indexes against a plain pass over the rows, on random series with
// missing values, at sizes around the block and tree edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "log/stats/log_statistics.h"
#include "log/index/range_index.h"
#include "log/table/row_values.h"
#include "log/table/smoothing.h"
#include "same_statistics.h"
#include "support/test_tables.h"

namespace logview {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t block = range_block_rows;
constexpr std::size_t fanout_span = range_block_rows * range_fanout;

SeriesRange brute_range(std::span<const double> values, std::size_t first, std::size_t end) {
    SeriesRange out;
    for (std::size_t row = first; row < std::min(end, values.size()); ++row) {
        const double value = values[row];
        if (std::isnan(value)) {
            if (out.missing++ == 0) out.first_missing = row;
            continue;
        }
        if (!out.first) out.first = RowValue{row, value};
        out.last = RowValue{row, value};
        if (!out.min || value < out.min->value) out.min = RowValue{row, value};
        if (!out.max || value > out.max->value) out.max = RowValue{row, value};
    }
    return out;
}

// The next missing and next present row after every row, by a plain walk.
void expect_next_rows(const SeriesIndex& index, std::span<const double> values) {
    for (std::size_t row = 0; row <= values.size(); ++row) {
        std::size_t missing = row, present = row;
        while (missing < values.size() && !std::isnan(values[missing])) ++missing;
        while (present < values.size() && std::isnan(values[present])) ++present;
        ASSERT_EQ(index.next_missing(row), missing == values.size() ? no_row : missing) << "row " << row;
        ASSERT_EQ(index.next_present(row), present) << "row " << row;
    }
}

void expect_same(const SeriesRange& got, const SeriesRange& want) {
    EXPECT_EQ(got.min, want.min);
    EXPECT_EQ(got.max, want.max);
    EXPECT_EQ(got.first, want.first);
    EXPECT_EQ(got.last, want.last);
    EXPECT_EQ(got.first_missing, want.first_missing);
    EXPECT_EQ(got.missing, want.missing);
}

// Every gap-free piece asked for exactly, as a drawing asks (the index may
// answer these from summaries of their own).
void expect_pieces(const SeriesIndex& index, std::span<const double> values) {
    for (std::size_t row = index.next_present(0); row < values.size();) {
        const std::size_t end = std::min(index.next_missing(row), values.size());
        expect_same(index.range(row, end), brute_range(values, row, end));
        row = index.next_present(end);
    }
}

// The gap-free pieces of rows [first, end) as visit_pieces gives them, against a plain walk.
void expect_visited_pieces(const SeriesIndex& index, std::span<const double> values, std::size_t first,
                           std::size_t end) {
    std::vector<std::pair<SeriesRange, std::size_t>> visited;
    index.visit_pieces(first, end, [&](const SeriesRange& range, std::size_t gap_after) {
        visited.emplace_back(range, gap_after);
    });
    std::size_t k = 0;
    end = std::min(end, values.size());
    for (std::size_t row = first; row < end;) {
        if (std::isnan(values[row])) {
            ++row;
            continue;
        }
        std::size_t piece_end = row;
        while (piece_end < end && !std::isnan(values[piece_end])) ++piece_end;
        ASSERT_LT(k, visited.size()) << "a piece from row " << row << " is missing";
        expect_same(visited[k].first, brute_range(values, row, piece_end));
        EXPECT_EQ(visited[k].second, piece_end < end ? piece_end : no_row);
        ++k;
        row = piece_end;
    }
    EXPECT_EQ(k, visited.size());
}

// Value intervals sorted, those that overlap joined into one.
std::vector<std::pair<double, double>> joined(std::vector<std::pair<double, double>> spans) {
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<double, double>> out;
    for (const auto& span : spans) {
        if (!out.empty() && span.first <= out.back().second)
            out.back().second = std::max(out.back().second, span.second);
        else
            out.push_back(span);
    }
    return out;
}

// A pixel column of many pieces as its first and last piece and the strokes
// between them: the pieces visit_pieces gives (checked above against a plain
// walk), and between the first and the last the intervals from the lowest to
// the highest value of those of two rows or more, overlapping ones joined.
// The index answers so whenever there are three pieces or more and it keeps
// the pieces' summaries (pieces of 32 rows or more on average).
void expect_ends_and_strokes(const SeriesIndex& index, std::span<const double> values, std::size_t first,
                             std::size_t end) {
    std::vector<std::pair<SeriesRange, std::size_t>> pieces;
    index.visit_pieces(first, end, [&](const SeriesRange& range, std::size_t gap_after) {
        pieces.emplace_back(range, gap_after);
    });
    std::size_t runs = 0;
    for (std::size_t row = 0; row < values.size(); ++row)
        runs += static_cast<std::size_t>(std::isnan(values[row]) && (row == 0 || !std::isnan(values[row - 1])));
    const bool kept = runs + 1 <= values.size() / 32 + 1;

    std::vector<std::pair<SeriesRange, std::size_t>> ends;
    std::vector<std::pair<double, double>> strokes;
    std::vector<std::pair<std::size_t, double>> lone;
    const bool by_strokes = index.visit_ends_and_strokes(
        first, end, [&](const SeriesRange& range, std::size_t gap_after) { ends.emplace_back(range, gap_after); },
        [&](double lowest, double highest) { strokes.emplace_back(lowest, highest); },
        [&](std::size_t row, double value) { lone.emplace_back(row, value); });
    ASSERT_EQ(by_strokes, kept && pieces.size() >= 3) << pieces.size() << " pieces";
    if (!by_strokes) {
        EXPECT_TRUE(ends.empty() && strokes.empty());
        return;
    }
    ASSERT_EQ(ends.size(), 2u);
    expect_same(ends[0].first, pieces.front().first);
    EXPECT_EQ(ends[0].second, pieces.front().second);
    expect_same(ends[1].first, pieces.back().first);
    EXPECT_EQ(ends[1].second, pieces.back().second);
    std::vector<std::pair<double, double>> plain;
    std::vector<std::pair<std::size_t, double>> plain_lone;
    for (std::size_t k = 1; k + 1 < pieces.size(); ++k) {
        const SeriesRange& piece = pieces[k].first;
        if (piece.first->row != piece.last->row)
            plain.emplace_back(piece.min->value, piece.max->value);
        else
            plain_lone.emplace_back(piece.first->row, piece.first->value);
    }
    EXPECT_EQ(joined(strokes), joined(plain));
    EXPECT_EQ(lone, plain_lone) << "pieces of one row, in row order";
    for (const auto& [lowest, highest] : strokes) EXPECT_LE(lowest, highest);
}

struct SeriesCase {
    const char* name;
    std::size_t rows;
    double missing_share;
    int distinct_values;  // few distinct values make ties, whose first row must win
};

// Values from a handful of levels (ties) or a wide spread, with missing rows.
std::vector<double> random_series(const SeriesCase& c, std::mt19937_64& random) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> values(c.rows);
    for (double& value : values) {
        if (unit(random) < c.missing_share)
            value = nan;
        else
            value = c.distinct_values > 0 ? std::floor(unit(random) * c.distinct_values) - c.distinct_values / 2
                                          : (unit(random) - 0.5) * 1e3;
    }
    return values;
}

// Ranges that start and end on, next to and between block edges, and random ones.
std::vector<std::pair<std::size_t, std::size_t>> ranges_of(std::size_t rows, std::mt19937_64& random) {
    std::vector<std::size_t> edges{0, 1, block - 1, block, block + 1, 2 * block, fanout_span - 1, fanout_span,
                                   fanout_span + 1, rows / 2, rows - std::min<std::size_t>(rows, 1), rows, rows + 5};
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (std::size_t a : edges)
        for (std::size_t b : edges)
            if (a <= b) out.emplace_back(a, b);
    std::uniform_int_distribution<std::size_t> pick(0, rows);
    for (int i = 0; i < 200; ++i) {
        std::size_t a = pick(random), b = pick(random);
        out.emplace_back(std::min(a, b), std::max(a, b));
    }
    return out;
}

TEST(SeriesIndexTest, AgreesWithAPlainPassOverEveryRange) {
    const SeriesCase cases[] = {
        {.name = "empty", .rows = 0, .missing_share = 0.1, .distinct_values = 0},
        {.name = "one row", .rows = 1, .missing_share = 0, .distinct_values = 0},
        {.name = "one missing row", .rows = 1, .missing_share = 1, .distinct_values = 0},
        {.name = "one block less a row", .rows = block - 1, .missing_share = 0.2, .distinct_values = 3},
        {.name = "one block", .rows = block, .missing_share = 0.05, .distinct_values = 0},
        {.name = "one block and a row", .rows = block + 1, .missing_share = 0.05, .distinct_values = 2},
        {.name = "one full node", .rows = fanout_span, .missing_share = 0.01, .distinct_values = 5},
        {.name = "three levels and a row", .rows = fanout_span * range_fanout + 1, .missing_share = 0.02,
         .distinct_values = 0},
        {.name = "all missing", .rows = 3 * block + 7, .missing_share = 1, .distinct_values = 0},
        {.name = "ties everywhere", .rows = 20'000, .missing_share = 0.3, .distinct_values = 2},
        {.name = "large, few missing", .rows = 100'003, .missing_share = 0.001, .distinct_values = 0},
        // A lone missing reading every few dozen rows, as loggers miss them:
        // strokes that overlap, and with few values strokes apart and of one value.
        {.name = "a lone missing row every few dozen", .rows = 60'000, .missing_share = 0.025,
         .distinct_values = 0},
        {.name = "a lone missing row every few dozen, few values", .rows = 60'000, .missing_share = 0.025,
         .distinct_values = 3},
    };
    std::mt19937_64 random(8);
    for (const SeriesCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> values = random_series(c, random);
        const SeriesIndex index(values);
        expect_next_rows(index, values);
        expect_pieces(index, values);
        for (const auto& [first, end] : ranges_of(c.rows, random)) {
            SCOPED_TRACE("rows " + std::to_string(first) + ".." + std::to_string(end));
            expect_same(index.range(first, end), brute_range(values, first, end));
            expect_visited_pieces(index, values, first, end);
            expect_ends_and_strokes(index, values, first, end);
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// Pieces whose values lie in bands apart, of one row, of one value, of a
// band another piece shares: strokes apart stay apart, one-row pieces draw none.
TEST(SeriesIndexTest, StrokesOfPiecesApartOfOneRowAndOfOneValue) {
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> values;
    const std::size_t lengths[] = {60, 1, 45, 2, 70, 33};
    for (std::size_t piece = 0; values.size() < 20'000; ++piece) {
        const std::size_t length = lengths[piece % std::size(lengths)];
        const double band = static_cast<double>(piece * 7 % 5) * 10;
        for (std::size_t row = 0; row < length; ++row) values.push_back(piece % 4 == 3 ? band : band + unit(random));
        values.push_back(nan);
    }
    const SeriesIndex index(values);
    for (const auto& [first, end] : ranges_of(values.size(), random)) {
        SCOPED_TRACE("rows " + std::to_string(first) + ".." + std::to_string(end));
        expect_ends_and_strokes(index, values, first, end);
        if (::testing::Test::HasFailure()) return;
    }
    for (std::size_t first = 0; first < 3'000; first += 97) expect_ends_and_strokes(index, values, first, first + 600);
}

TEST(SeriesIndexTest, RowsAppendedInPiecesIndexAsIfReadAtOnce) {
    // A column as it is, the current curve as read (missing readings as 0)
    // and averaged over 10 rows, whose last rows change as rows follow them.
    // Many gaps, and few enough that the index keeps a summary per piece
    // (with a lone gap every few dozen rows, and the strokes between them).
    for (const auto& [window, missing_share] :
         {std::pair{0, 0.05}, {10, 0.05}, {1, 0.05}, {0, 0.002}, {10, 0.002}, {0, 0.025}}) {
        SCOPED_TRACE("window " + std::to_string(window) + ", missing " + std::to_string(missing_share));
        const auto values_of = [window = window](std::span<const double> column) {
            return window == 0 ? SeriesValues::column(column) : SeriesValues::current(column, window);
        };
        const auto expected = [window = window](std::span<const double> column) {
            return window == 0 ? std::vector<double>(column.begin(), column.end()) : smooth_current(column, window);
        };
        std::mt19937_64 random(3);
        std::vector<double> all = random_series({.name = "", .rows = 9'000, .missing_share = missing_share,
                                                 .distinct_values = 7},
                                                random);
        std::vector<double> growing;
        SeriesIndex index(values_of(growing));
        // Pieces that end inside a block, on a block edge and past a node of
        // the tree; a negative one reads the last row again with another value.
        for (const int piece : {1, 5, 122, 128, 1000, -1, 1, 2047, 5696}) {
            std::size_t first_changed = growing.size();
            if (piece < 0) {
                first_changed = growing.size() - 1;
                all[first_changed] = 1e6;
            }
            const std::size_t size = std::min(all.size(), growing.size() + static_cast<std::size_t>(std::max(piece, 0)));
            growing.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(size));  // may move the rows
            const SeriesValues values = values_of(growing);
            index.extend(values, values.first_changed_by(first_changed));
            const std::vector<double> want = expected(growing);
            expect_next_rows(index, want);
            expect_pieces(index, want);
            for (const auto& [first, end] : ranges_of(growing.size(), random)) {
                expect_same(index.range(first, end), brute_range(want, first, end));
                expect_ends_and_strokes(index, want, first, end);
            }
            if (::testing::Test::HasFailure()) return;
        }
        EXPECT_EQ(index.size(), all.size());
    }
}

// Pieces too short to keep at first (a gap every few rows), then so many
// rows without a gap follow that they are kept: the pieces among the first
// rows are summarised then, as a fresh read would.
TEST(SeriesIndexTest, PiecesDroppedWhileShortAreKeptOnceRowsFollow) {
    std::vector<double> all;
    for (std::size_t row = 0; row < 600; ++row) all.push_back(row % 4 == 3 ? nan : static_cast<double>(row % 11));
    for (std::size_t row = 0; row < 40'000; ++row) all.push_back(static_cast<double>(row % 17) - 8.5);
    std::vector<double> growing(all.begin(), all.begin() + 600);
    SeriesIndex index(SeriesValues::column(growing));
    std::mt19937_64 random(21);
    for (const std::size_t rows : {std::size_t{600}, std::size_t{5'000}, all.size()}) {
        SCOPED_TRACE("rows " + std::to_string(rows));
        growing.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(rows));
        index.extend(SeriesValues::column(growing), rows);
        expect_pieces(index, growing);
        for (const auto& [first, end] : ranges_of(growing.size(), random)) {
            expect_same(index.range(first, end), brute_range(growing, first, end));
            expect_ends_and_strokes(index, growing, first, end);
        }
        for (std::size_t first = 0; first < 600; first += 50) expect_ends_and_strokes(index, growing, first, first + 300);
        if (::testing::Test::HasFailure()) return;
    }
}

// A followed log's last rows read again: row 256 (a block's first) now
// missing starts a gap there, and the piece before it ends at 256, not where
// the gap after it began.
TEST(SeriesIndexTest, ARowReadAgainAsMissingOnABlockEdgeEndsThePieceBeforeIt) {
    std::vector<double> values(306);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = i < 300 ? static_cast<double>(i % 100) : nan;
    SeriesIndex index(SeriesValues::column(values));
    values[256] = nan;
    index.extend(SeriesValues::column(values), 256);
    expect_pieces(index, values);
    expect_same(index.range(0, 256), brute_range(values, 0, 256));
}

// Reading an index's new blocks in two halves on two cores (forced on by
// split_from(0)) against reading them on one: each block is summarised alone,
// so every answer is bit for bit the same, extremes' rows on ties and signed
// zeros included.
bool same_bits(const std::optional<RowValue>& a, const std::optional<RowValue>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->row == b->row && std::bit_cast<std::uint64_t>(a->value) == std::bit_cast<std::uint64_t>(b->value));
}

void expect_bit_for_bit(const SeriesRange& split, const SeriesRange& serial) {
    EXPECT_TRUE(same_bits(split.min, serial.min));
    EXPECT_TRUE(same_bits(split.max, serial.max));
    EXPECT_TRUE(same_bits(split.first, serial.first));
    EXPECT_TRUE(same_bits(split.last, serial.last));
    EXPECT_EQ(split.first_missing, serial.first_missing);
    EXPECT_EQ(split.missing, serial.missing);
}

// `parts` one after the other: {{nan, 3}, {1.5, 2}} is three missing rows, then two of 1.5.
std::vector<double> series_of(std::initializer_list<std::pair<double, std::size_t>> parts) {
    std::vector<double> values;
    for (const auto& [value, rows] : parts) values.insert(values.end(), rows, value);
    return values;
}

// Ranges from ranges_of and every range that starts or ends within two rows of `border`.
std::vector<std::pair<std::size_t, std::size_t>> ranges_around(std::size_t rows, std::size_t border,
                                                               std::mt19937_64& random) {
    std::vector<std::pair<std::size_t, std::size_t>> out = ranges_of(rows, random);
    for (std::size_t a = border < 2 ? 0 : border - 2; a <= border + 2; ++a) {
        for (const std::size_t b : {std::size_t{0}, std::size_t{1}, border - std::min<std::size_t>(border, 1), border,
                                    border + 1, rows / 2, rows}) {
            out.emplace_back(std::min(a, b), std::max(a, b));
        }
    }
    return out;
}

TEST(SeriesIndexSplitTest, TwoHalvesOnTwoCoresAnswerBitForBitAsOne) {
    // Four blocks split after the second, at row `border`.
    constexpr std::size_t border = 2 * block;
    const struct {
        const char* name;
        std::vector<double> values;
    } cases[] = {
        {"empty", {}},
        {"one row", {2.5}},
        {"one missing row", {nan}},
        {"a block and a row: the second half holds one row", series_of({{1.0, block}, {-3.0, 1}})},
        {"a blank first half", series_of({{nan, border}, {4.0, 5}, {-2.0, border - 5}})},
        {"a blank second half", series_of({{4.0, 7}, {-2.0, border - 7}, {nan, border}})},
        {"a gap across the border", series_of({{1.0, border - 3}, {nan, 6}, {2.0, border - 3}})},
        {"tied extremes on both sides of the border: the first row wins",
         series_of({{0.5, border - 1}, {9.0, 1}, {9.0, 1}, {-9.0, 1}, {0.5, 2 * block - 3}, {-9.0, 1}})},
        {"signed zeros on either side of the border",
         series_of({{1.0, border - 1}, {-0.0, 1}, {0.0, 1}, {1.0, border - 1}})},
        {"every row missing", series_of({{nan, 4 * block}})},
    };
    std::mt19937_64 random(11);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SeriesIndex split;
        split.split_from(0);
        split.extend(c.values);
        const SeriesIndex serial(c.values);
        // The current averaged over 10 rows, whose averages reach back over the border.
        SeriesIndex split_smooth;
        split_smooth.split_from(0);
        split_smooth.extend(SeriesValues::current(c.values, 10));
        const SeriesIndex serial_smooth(SeriesValues::current(c.values, 10));
        expect_next_rows(split, c.values);
        expect_pieces(split, c.values);
        for (const auto& [first, end] : ranges_around(c.values.size(), border, random)) {
            SCOPED_TRACE("rows " + std::to_string(first) + ".." + std::to_string(end));
            expect_bit_for_bit(split.range(first, end), serial.range(first, end));
            expect_same(split.range(first, end), brute_range(c.values, first, end));
            expect_bit_for_bit(split_smooth.range(first, end), serial_smooth.range(first, end));
            expect_ends_and_strokes(split, c.values, first, end);
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// The current as drawn unaveraged (a missing reading as 0) is read where its
// readings lie: every range answers to the bit as an index of a zeroed copy
// does, read on one core or in shares, signed zeros and zeros in place of a
// missing reading tying with readings of 0 (the first row wins).
TEST(SeriesIndexTest, CurrentReadInPlaceAnswersBitForBitAsItsZeroedCopy) {
    std::mt19937_64 random(21);
    const struct {
        const char* name;
        std::vector<double> values;
    } cases[] = {
        {"empty", {}},
        {"one missing row", {nan}},
        {"signed zeros and missing readings, blocks and their ends",
         series_of({{-0.0, 3}, {nan, 2}, {0.0, 1}, {nan, block}, {-0.0, block - 1}, {-1.0, 1}, {nan, 5},
                    {2.0, 2}, {-0.0, 7}})},
        {"every row missing", series_of({{nan, 3 * block + 7}})},
        {"few values, many missing", random_series({.name = "", .rows = 9'001, .missing_share = 0.3,
                                                    .distinct_values = 3},
                                                   random)},
        {"a lone missing reading every few dozen", random_series({.name = "", .rows = 20'003,
                                                                  .missing_share = 0.025, .distinct_values = 0},
                                                                 random)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> zeroed(c.values.size());
        std::transform(c.values.begin(), c.values.end(), zeroed.begin(), current_or_zero);
        const SeriesIndex copy(zeroed);
        const SeriesIndex serial(SeriesValues::current(c.values, 1));
        SeriesIndex split;
        split.split_from(0);
        split.extend(SeriesValues::current(c.values, 1));
        for (const SeriesIndex* index : {&serial, static_cast<const SeriesIndex*>(&split)}) {
            expect_next_rows(*index, zeroed);
            for (const auto& [first, end] : ranges_of(c.values.size(), random)) {
                SCOPED_TRACE("rows " + std::to_string(first) + ".." + std::to_string(end));
                expect_bit_for_bit(index->range(first, end), copy.range(first, end));
                expect_visited_pieces(*index, zeroed, first, end);
                if (::testing::Test::HasFailure()) return;
            }
        }
    }
}

// Many shares (one per core, at least two), their seams inside gaps and
// pieces: the runs and pieces the shares found are joined as one read finds
// them, and a series cut too fine keeps no pieces' summaries in either.
TEST(SeriesIndexSplitTest, SharesJoinTheirGapsAndPiecesAsOneRead) {
    const SeriesCase cases[] = {
        {.name = "a lone missing row every few dozen", .rows = 60'000, .missing_share = 0.025, .distinct_values = 0},
        {.name = "gaps of a few rows, few values", .rows = 30'011, .missing_share = 0.01, .distinct_values = 3},
        {.name = "pieces too short to keep", .rows = 60'000, .missing_share = 0.3, .distinct_values = 0},
    };
    std::mt19937_64 random(13);
    for (const SeriesCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> values = random_series(c, random);
        // Runs of missing rows over block edges, where shares meet.
        for (std::size_t edge = 7 * block; edge + 3 < values.size(); edge += 37 * block)
            std::fill_n(values.begin() + static_cast<std::ptrdiff_t>(edge - 2), 5, nan);
        SeriesIndex split;
        split.split_from(0);
        split.extend(values);
        const SeriesIndex serial(values);
        expect_next_rows(split, values);
        expect_pieces(split, values);
        for (const auto& [first, end] : ranges_of(values.size(), random)) {
            SCOPED_TRACE("rows " + std::to_string(first) + ".." + std::to_string(end));
            expect_bit_for_bit(split.range(first, end), serial.range(first, end));
            expect_visited_pieces(split, values, first, end);
            expect_ends_and_strokes(split, values, first, end);
            if (::testing::Test::HasFailure()) return;
        }
    }
}

TEST(SeriesIndexSplitTest, RowsAppendedInPiecesSplitAsTheyComeAnswerBitForBitAsOne) {
    // Each append's new blocks are split in two, the first half starting at
    // the partial block read again; pieces of a row, of blank rows, of a block.
    std::vector<double> all = series_of({{nan, 3 * block}, {1.0, 1}, {nan, 2}, {-4.0, 3 * block}, {7.0, 1}});
    std::vector<double> growing;
    SeriesIndex split;
    split.split_from(0);
    SeriesIndex serial;
    std::mt19937_64 random(12);
    for (const std::size_t piece : {std::size_t{0}, std::size_t{1}, 2 * block - 1, block + 2, std::size_t{1},
                                    std::size_t{2}, 2 * block + 1, block}) {
        growing.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), growing.size() + piece)));
        split.extend(growing);
        serial.extend(growing);
        SCOPED_TRACE("rows " + std::to_string(growing.size()));
        expect_next_rows(split, growing);
        expect_pieces(split, growing);
        for (const auto& [first, end] : ranges_of(growing.size(), random)) {
            expect_bit_for_bit(split.range(first, end), serial.range(first, end));
            expect_ends_and_strokes(split, growing, first, end);
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// A table of `log` whose rows are all labelled "x", with a temperature column even when it has no rows.
LogTable labelled_x(test_support::TestLog log) {
    log.labels = test_support::text_column(std::vector<std::optional<std::string>>(log.current.size(), "x"));
    log.with_temperature = true;
    return test_support::make_table(std::move(log));
}

// A table of `rows` with a current that changes sign, missing cells, and
// optionally time stamps that sometimes go back or are missing.
LogTable random_table(std::size_t rows, bool stamped, std::mt19937_64& random, bool spike = false) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> current(rows), temperature(rows), stamps(rows);
    double stamp = 1.7e12;
    for (std::size_t i = 0; i < rows; ++i) {
        current[i] = unit(random) < 0.05 ? nan : unit(random) < 0.1 ? 0.0 : (unit(random) - 0.45) * 20;
        temperature[i] = unit(random) < 0.1 ? nan : 15 + unit(random) * 30;
        stamp += unit(random) < 0.02 ? -500 : 500 + unit(random) * 1500;
        stamps[i] = unit(random) < 0.01 ? nan : stamp;
    }
    if (spike && rows > 10) current[rows / 3] = 9.9e37, temperature[rows / 3] = 9.9e37;
    return labelled_x({.current = std::move(current),
                       .stamps = stamped ? std::move(stamps) : std::vector<double>{},
                       .temperature = std::move(temperature)});
}

void expect_near(double got, double want, const char* what) {
    EXPECT_NEAR(got, want, 1e-9 * std::max(1.0, std::abs(want))) << what;
}

void expect_same(const RangeStatistics& got, const RangeStatistics& want) {
    const LogStatistics& g = got.statistics;
    const LogStatistics& w = want.statistics;
    expect_near(got.duration_s, want.duration_s, "duration");
    expect_near(g.total_in, w.total_in, "total_in");
    expect_near(g.total_out, w.total_out, "total_out");
    expect_near(g.net_balance, w.net_balance, "net_balance");
    EXPECT_EQ(g.max_pos, w.max_pos);
    EXPECT_EQ(g.min_neg, w.min_neg);
    expect_near(g.avg_pos, w.avg_pos, "avg_pos");
    expect_near(g.avg_neg, w.avg_neg, "avg_neg");
    EXPECT_EQ(g.temp_min, w.temp_min);
    EXPECT_EQ(g.temp_max, w.temp_max);
    ASSERT_EQ(g.temp_mean.has_value(), w.temp_mean.has_value());
    if (g.temp_mean) expect_near(*g.temp_mean, *w.temp_mean, "temp_mean");
}

TEST(StatisticsIndexTest, AgreesWithComputeRangeStatistics) {
    const struct {
        const char* name;
        std::size_t rows;
        bool stamped;
        bool spike;
    } cases[] = {
        {.name = "empty", .rows = 0, .stamped = false, .spike = false},
        {.name = "one row", .rows = 1, .stamped = true, .spike = false},
        {.name = "a block and a row, one second a row", .rows = statistics_block_rows + 1, .stamped = false, .spike = false},
        {.name = "time stamps", .rows = 30'001, .stamped = true, .spike = false},
        // Ranges after the overflow code keep their precision: sums are per block, not running totals.
        {.name = "an overflow code", .rows = 30'001, .stamped = true, .spike = true},
    };
    std::mt19937_64 random(5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LogTable table = random_table(c.rows, c.stamped, random, c.spike);
        const StatisticsIndex index(table);
        for (const auto& [first, end] : ranges_of(c.rows, random)) {
            SCOPED_TRACE("rows " + std::to_string(first) + ".." + std::to_string(end));
            expect_same(index.statistics(first, end), compute_range_statistics(table, first, end));
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// A followed log whose last rows are read again with other readings, then
// grows: the index keeps the blocks before them and answers as a fresh one.
TEST(StatisticsIndexTest, RowsReadAgainIndexAsAFreshIndex) {
    std::mt19937_64 random(6);
    const LogTable before = random_table(3 * statistics_block_rows + 10, true, random);
    const LogTable more = random_table(5 * statistics_block_rows, true, random);
    const std::size_t first_changed = 2 * statistics_block_rows + 7;
    // The rows before first_changed as they were, the others read anew.
    const auto joined = [&](std::span<const double> old_rows, std::span<const double> new_rows) {
        std::vector<double> out(old_rows.begin(), old_rows.begin() + static_cast<std::ptrdiff_t>(first_changed));
        out.insert(out.end(), new_rows.begin() + static_cast<std::ptrdiff_t>(first_changed), new_rows.end());
        return out;
    };
    const LogTable after = test_support::make_table(
        {.current = joined(before.current_A(), more.current_A()),
         .stamps = joined(before.numeric(columns::timestamp_ms), more.numeric(columns::timestamp_ms)),
         .temperature = joined(before.temperature_C(), more.temperature_C())});
    StatisticsIndex index(before);
    index.extend(after, first_changed);
    const StatisticsIndex fresh(after);
    for (const auto& [first, end] : ranges_of(after.row_count(), random))
        expect_bit_for_bit(index.statistics(first, end), fresh.statistics(first, end));
}

// Rows [first, end) of `table` with every reading missing: no current, no temperature, no stamp.
LogTable with_blank_rows(const LogTable& table, std::size_t first, std::size_t end) {
    std::vector<double> current(table.current_A().begin(), table.current_A().end());
    std::vector<double> temperature(table.temperature_C().begin(), table.temperature_C().end());
    const std::span<const double> stamps = table.numeric(columns::timestamp_ms);
    std::vector<double> stamp(stamps.begin(), stamps.end());
    for (std::size_t row = first; row < std::min(end, current.size()); ++row) {
        current[row] = temperature[row] = nan;
        if (!stamp.empty()) stamp[row] = nan;
    }
    return labelled_x({.current = std::move(current), .stamps = std::move(stamp), .temperature = std::move(temperature)});
}

TEST(StatisticsIndexSplitTest, TwoHalvesOnTwoCoresAnswerBitForBitAsOne) {
    // Four blocks split after the second, at row `border`.
    constexpr std::size_t border = 2 * statistics_block_rows;
    std::mt19937_64 random(13);
    const LogTable stamped = random_table(2 * border, true, random);
    const struct {
        const char* name;
        LogTable table;
    } cases[] = {
        {"empty", random_table(0, true, random)},
        {"one row", random_table(1, true, random)},
        {"a block and a row: the second half holds one row", random_table(statistics_block_rows + 1, true, random)},
        {"a blank first half", with_blank_rows(stamped, 0, border)},
        {"a blank second half", with_blank_rows(stamped, border, 2 * border)},
        {"blank rows across the border", with_blank_rows(stamped, border - 3, border + 3)},
        {"one second a row, an overflow code", random_table(2 * border, false, random, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StatisticsIndex split;
        split.split_from(0);
        split.extend(c.table);
        const StatisticsIndex serial(c.table);
        for (const auto& [first, end] : ranges_around(c.table.row_count(), border, random)) {
            SCOPED_TRACE("rows " + std::to_string(first) + ".." + std::to_string(end));
            expect_bit_for_bit(split.statistics(first, end), serial.statistics(first, end));
            expect_same(split.statistics(first, end), compute_range_statistics(c.table, first, end));
            if (::testing::Test::HasFailure()) return;
        }
    }
}

}  // namespace
}  // namespace logview
