#include "curve_reduction.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <type_traits>

#include "log/util/shared_tasks.h"

namespace logview::chart {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Pixel columns of positions as the painter will see them: QCustomPlot maps a
// key with QCPAxis::coordToPixel and, without antialiasing, rounds line ends
// with qRound. Columns within one of the clip rectangle are kept exactly; the
// rest fall into a bucket on either side.
class Columns {
public:
    // `by_key_range`: a graph draws only its points inside the time range and
    // one either side, so the rows outside the range, not outside the
    // columns, are the ones whose lines cannot show.
    Columns(const QCPAxis& time, bool by_key_range)
        : time_(time),
          first_(time.axisRect()->rect().left() - 1),
          last_(time.axisRect()->rect().right() + 1),
          lower_(time.range().lower),
          upper_(time.range().upper),
          positions_per_pixel_(time.range().size() / std::max(1, time.axisRect()->width())),
          by_key_range_(by_key_range) {}

    static constexpr std::int64_t left_bucket = std::numeric_limits<std::int64_t>::min();
    static constexpr std::int64_t right_bucket = std::numeric_limits<std::int64_t>::max();

    std::int64_t of(double key) const {
        if (by_key_range_ && key < lower_) return left_bucket;
        if (by_key_range_ && key > upper_) return right_bucket;
        const double pixel = time_.coordToPixel(key);
        if (!(pixel >= static_cast<double>(first_) - 1)) return left_bucket;
        if (pixel > static_cast<double>(last_) + 1) return right_bucket;
        const std::int64_t column = qRound(pixel);
        return column < first_ ? left_bucket : column > last_ ? right_bucket : column;
    }

    // The largest position whose column is `column` (or the left bucket), given
    // that `from` lies in it.
    std::int64_t last_position_in(std::int64_t column, std::int64_t from) const {
        double guess = 0;
        if (column == left_bucket && by_key_range_) {
            guess = std::ceil(lower_) - 1;
        } else {
            const double pixel_end =
                column == left_bucket ? static_cast<double>(first_) - 0.5 : static_cast<double>(column) + 0.5;
            const double left = static_cast<double>(time_.axisRect()->left());
            guess = std::floor(lower_ + (pixel_end - left) * positions_per_pixel_);
        }
        guess = std::clamp(guess, static_cast<double>(from), 4294967296.0);
        auto position = static_cast<std::int64_t>(guess);
        while (position > from && of(static_cast<double>(position)) != column) --position;
        while (position < 4294967296 && of(static_cast<double>(position + 1)) == column) ++position;
        return position;
    }

private:
    const QCPAxis& time_;
    std::int64_t first_, last_;
    double lower_, upper_, positions_per_pixel_;
    bool by_key_range_;
};

// The first row of (row, end) where `past` holds, else `end`; `past` is false
// at `row` and, once true, true for every later row. Looked for from `guess`
// (above `row`) in widening steps either way, then by halving the last step.
template <class Past>
std::size_t first_past(std::size_t row, std::size_t end, std::size_t guess, const Past& past) {
    std::size_t low = row, high = end;  // `low` is not past; `high` is past, or the end
    guess = std::min(guess, end);
    if (guess == end || past(guess)) {
        high = guess;
        for (std::size_t step = 1; high - low > step; step *= 2) {
            if (!past(high - step)) {
                low = high - step;
                break;
            }
            high -= step;
        }
    } else {
        low = guess;
        for (std::size_t step = 1; low + step < end; step *= 2) {
            if (past(low + step)) {
                high = low + step;
                break;
            }
            low += step;
        }
    }
    for (++low; low < high;) {
        const std::size_t middle = low + (high - low) / 2;
        if (past(middle))
            high = middle;
        else
            low = middle + 1;
    }
    return high;
}

// A row's value in either kind of index: a series' own, or the running charge.
double value_at(const SeriesIndex& series, std::size_t row) { return series.values()[row]; }
double value_at(const ChargeIndex& charge, std::size_t row) { return charge.charge_at(row); }

// Xs: the positions of the rows' labels (whole numbers) or their seconds on a
// time axis; Index: a series' index or the running charge's.
template <class Xs, class Index>
class Reducer {
public:
    Reducer(const Xs& x, const Index& series, const QCPAxis& time, const QCPAxis& value, bool graph,
            double value_limit, const ColumnRows* column_rows = nullptr)
        : x_(x), series_(series), columns_(time, graph), value_(value), limit_(value_limit), column_rows_(column_rows) {}

    void reduce_run(std::size_t begin, std::size_t end) {
        if constexpr (!std::is_integral_v<typename Xs::value_type>) {
            reduce_run_by_columns(begin, end);
        } else {
            for (std::size_t row = begin; row < end;) {
                const std::int64_t column = columns_.of(static_cast<double>(x_[row]));
                std::size_t row_end = end;
                if (column != Columns::right_bucket) row_end = end_of_column(column, row, end);
                if (column == Columns::left_bucket || column == Columns::right_bucket)
                    add_bucket(row, row_end);
                else
                    add_column(row, row_end);
                row = row_end;
            }
        }
    }

    // No line joins the points before and after this: the rows on either side of a gap.
    void break_before(std::size_t row) { add_break(row - 1); }

    std::vector<CurvePoint> take() {
        close_column();
        return std::move(points_);
    }
    bool opens_with_break() const noexcept { return opens_with_break_; }

private:
    // A gap-free piece of rows inside one pixel column, and the first missing
    // row after it there (no_row when the column ends first).
    struct Piece {
        SeriesRange range;
        std::size_t gap_after;
    };

    // The rows of [begin, end) column by column, as found beforehand.
    void reduce_run_by_columns(std::size_t begin, std::size_t end) {
        const std::vector<ColumnStart>& columns = column_rows_->columns;
        // Runs come in row order: the column holding `begin` is at or after the last one's.
        auto column = std::upper_bound(columns.begin() + static_cast<std::ptrdiff_t>(next_column_), columns.end(),
                                       begin, [](std::size_t row, const ColumnStart& c) { return row < c.first_row; });
        if (column == columns.begin()) return;  // before the columns' rows: none of the part's
        --column;
        for (std::size_t row = begin; row < end && column != columns.end(); ++column) {
            const std::size_t column_end =
                std::min(column + 1 != columns.end() ? column[1].first_row : column_rows_->end_row, end);
            const bool bucket = column->column == Columns::left_bucket || column->column == Columns::right_bucket;
            if (bucket || column->column != open_column_) {
                close_column();
                if (!bucket) open_column(column->column);
            }
            if (bucket)
                add_bucket(row, column_end);
            else
                add_column(row, column_end);
            row = column_end;
            next_column_ = static_cast<std::size_t>(column - columns.begin());
        }
    }

    void open_column(std::int64_t column) {
        open_column_ = column;
        column_begin_ = points_.size();
        column_point_rows_.clear();
    }

    // A pixel column whose rows are all reduced: its points between the first
    // and the last (which lines from the columns beside it reach) replaced by
    // the strokes their lines make there, joined where they overlap or touch
    // on screen. Within a column every line is a stroke up or down it, and
    // a time axis's gaps (a logger's pauses, several to a column) otherwise
    // leave each piece between them its own first, lowest, highest and last
    // points, which the painter goes through one by one.
    void close_column() {
        if (open_column_ == no_column) return;
        open_column_ = no_column;
        const std::span<CurvePoint> column(points_.data() + column_begin_, points_.size() - column_begin_);
        // The points' x, left until now: each reads a row's stamp, far from the others'.
        const auto place_all = [&] {
            for (std::size_t i = 0; i < column.size(); ++i) column[i].x = static_cast<double>(x_[column_point_rows_[i]]);
        };
        if (column.size() <= 8) return place_all();
        const auto pixel = [&](double value) {
            return std::llround(std::clamp(value_.coordToPixel(value), -1e9, 1e9));
        };
        column_strokes_.clear();
        for (std::size_t i = 0; i + 1 < column.size(); ++i) {
            const CurvePoint &a = column[i], &b = column[i + 1];
            if (std::isnan(a.value) || std::isnan(b.value)) continue;
            const long long pa = pixel(a.value), pb = pixel(b.value);
            column_strokes_.push_back(pa <= pb ? ColumnStroke{pa, pb, a.value, b.value} : ColumnStroke{pb, pa, b.value, a.value});
        }
        std::sort(column_strokes_.begin(), column_strokes_.end(),
                  [](const ColumnStroke& a, const ColumnStroke& b) { return a.top < b.top; });
        std::size_t joined = 0;
        for (const ColumnStroke& stroke : column_strokes_) {
            ColumnStroke* last = joined > 0 ? &column_strokes_[joined - 1] : nullptr;
            if (last && stroke.top <= last->bottom + 1) {
                if (stroke.bottom > last->bottom) {
                    last->bottom = stroke.bottom;
                    last->bottom_value = stroke.bottom_value;
                }
            } else {
                column_strokes_[joined++] = stroke;
            }
        }
        column_strokes_.resize(joined);
        // Points between two breaks inside the column join nothing: each is a dot.
        lone_.clear();
        for (std::size_t i = 1; i + 1 < column.size(); ++i)
            if (!std::isnan(column[i].value) && std::isnan(column[i - 1].value) && std::isnan(column[i + 1].value))
                lone_.push_back({column_point_rows_[i], column[i].value});
        keep_one_lone_per_pixel();
        // The first and the last point, joined to a stroke inside the column,
        // stay joined (to themselves): a break either side would make a dot of them.
        const std::size_t n = column.size();
        const bool first_joined = !std::isnan(column[0].value) && !std::isnan(column[1].value);
        const bool last_joined = !std::isnan(column[n - 1].value) && !std::isnan(column[n - 2].value);
        const std::size_t kept = 2 + 3 * joined + (std::isnan(column.front().value) ? 0 : 1) + 2 * lone_.size() +
                                 (first_joined ? 1 : 0) + (last_joined ? 1 : 0);
        if (kept >= column.size()) return place_all();
        const CurvePoint first{static_cast<double>(x_[column_point_rows_.front()]), column.front().value};
        const CurvePoint last{static_cast<double>(x_[column_point_rows_.back()]), column.back().value};
        points_.resize(column_begin_);
        points_.push_back(first);
        if (first_joined) points_.push_back(first);
        if (!std::isnan(first.value)) points_.push_back({first.x, nan});
        for (const ColumnStroke& stroke : column_strokes_) {
            points_.push_back({first.x, stroke.top_value});
            points_.push_back({first.x, stroke.bottom_value});
            points_.push_back({first.x, nan});
        }
        for (const LonePoint& point : lone_) {
            points_.push_back({static_cast<double>(x_[point.row]), point.value});
            points_.push_back({static_cast<double>(x_[point.row]), nan});
        }
        if (last_joined) points_.push_back(last);
        if (!std::isnan(last.value)) points_.push_back(last);
    }

    // The lone points of one pixel column, in row order, thinned to the first
    // at each pixel row they are drawn at: the same dots, a few to a column
    // even where every row is lone.
    void keep_one_lone_per_pixel() {
        if (lone_.size() < 2) return;
        for (LonePoint& point : lone_)
            point.pixel = std::llround(std::clamp(value_.coordToPixel(clamped(point.value)), -1e9, 1e9));
        std::stable_sort(lone_.begin(), lone_.end(),
                         [](const LonePoint& a, const LonePoint& b) { return a.pixel < b.pixel; });
        lone_.erase(std::unique(lone_.begin(), lone_.end(),
                                [](const LonePoint& a, const LonePoint& b) { return a.pixel == b.pixel; }),
                    lone_.end());
        std::sort(lone_.begin(), lone_.end(), [](const LonePoint& a, const LonePoint& b) { return a.row < b.row; });
    }
    void add_lone_points() {
        keep_one_lone_per_pixel();
        for (const LonePoint& point : lone_) {
            add_point(point.row, point.value);
            add_break(point.row);
        }
    }

    // The first row of [row, end) past the pixel column `column`, which row is
    // in, for positions (a time axis's columns are found beforehand).
    std::size_t end_of_column(std::int64_t column, std::size_t row, std::size_t end) {
        // Positions mostly rise by one a row, so the row past the column
        // is looked for near where that puts it: a search over all rows
        // reads a row in every few megabytes of a long log, each a cache
        // miss, and this a page or two.
        const auto last = static_cast<std::int64_t>(columns_.last_position_in(column, x_[row]));
        return first_past(row, end, row + 1 + static_cast<std::size_t>(last - x_[row]),
                          [&](std::size_t r) { return static_cast<std::int64_t>(x_[r]) > last; });
    }

    double clamped(double value) const { return std::isnan(value) ? nan : std::clamp(value, -limit_, limit_); }

    // A point at a row's x; in a column by time the x is found when the column closes.
    void push_point(std::size_t row, double value) {
        if (open_column_ == no_column) {
            points_.push_back({static_cast<double>(x_[row]), value});
        } else {
            points_.push_back({nan, value});
            column_point_rows_.push_back(row);
        }
    }
    void add_row(std::size_t row) { push_point(row, clamped(value_at(series_, row))); }
    void add_point(std::size_t row, double value) { push_point(row, clamped(value)); }

    void add_break(std::size_t row) {
        if (!points_.empty() && std::isnan(points_.back().value)) return;
        if (points_.empty()) opens_with_break_ = true;
        push_point(row, nan);
    }

    // Rows beyond the visible columns: their lines do not show, only the
    // lines into the view from the last of them and from earlier rows into
    // the first of them do.
    void add_bucket(std::size_t first, std::size_t end) {
        add_row(first);
        if (end - first > 1) add_row(end - 1);
    }

    void add_piece(const Piece& piece) {
        // In row order; at one row, first before lowest before highest before
        // last, as a piece stretched by strokes (see add_inner_pieces) may
        // hold another value there. A point equal to the one before is left out.
        const SeriesRange& range = piece.range;
        std::array<RowValue, 4> points{*range.first, *range.min, *range.max, *range.last};
        std::stable_sort(points.begin(), points.end(),
                         [](const RowValue& a, const RowValue& b) { return a.row < b.row; });
        for (std::size_t i = 0; i < points.size(); ++i)
            if (i == 0 || points[i] != points[i - 1]) add_point(points[i].row, points[i].value);
        if (piece.gap_after != no_row) add_break(piece.gap_after);
    }

    void add_column(std::size_t first, std::size_t end) {
        if (series_.next_missing(first) == first) add_break(first);  // the column starts in a gap
        if (add_column_by_strokes(first, end)) return;
        pieces_.clear();
        series_.visit_pieces(first, end, [&](const SeriesRange& range, std::size_t gap_after) {
            pieces_.push_back({range, gap_after});
        });
        if (pieces_.size() <= 2) {
            for (const Piece& piece : pieces_) add_piece(piece);
            return;
        }
        add_inner_pieces(pieces_.front(), std::span<const Piece>(pieces_).subspan(1, pieces_.size() - 2),
                         pieces_.back());
    }

    // A column of many pieces whose strokes the index joins where they
    // overlap: the same picture as add_inner_pieces draws, at a cost of the
    // strokes it holds, not of its pieces (a logger missing one reading in a
    // hundred puts dozens in every column).
    bool add_column_by_strokes(std::size_t first, std::size_t end) {
        std::array<Piece, 2> ends{};
        std::size_t ends_seen = 0;
        strokes_.clear();
        lone_.clear();
        const bool joined = series_.visit_ends_and_strokes(
            first, end,
            [&](const SeriesRange& range, std::size_t gap_after) { ends[ends_seen++] = {range, gap_after}; },
            [&](double lowest, double highest) {
                const double low = value_.coordToPixel(clamped(lowest));
                const double high = value_.coordToPixel(clamped(highest));
                strokes_.push_back({std::min(low, high), std::max(low, high), lowest, highest});
            },
            [&](std::size_t row, double value) { lone_.push_back({row, value}); });
        if (!joined) return false;
        merge_strokes();
        absorb_strokes(ends[0]);
        absorb_strokes(ends[1]);
        add_piece(ends[0]);
        // One key for all strokes, the first row after the first piece's gap: keys stay in order.
        const std::size_t key_row = series_.next_present(ends[0].gap_after);
        for (const Stroke& stroke : strokes_) {
            add_point(key_row, stroke.min);
            add_point(key_row, stroke.max);
            add_break(key_row);
        }
        add_lone_points();
        add_piece(ends[1]);
        return true;
    }

    // Joins the strokes that overlap on screen, which cover the same pixels as one.
    void merge_strokes() {
        std::sort(strokes_.begin(), strokes_.end(), [](const Stroke& a, const Stroke& b) { return a.top < b.top; });
        std::size_t merged_count = 0;
        for (std::size_t i = 0; i < strokes_.size();) {
            Stroke merged = strokes_[i];
            for (++i; i < strokes_.size() && strokes_[i].top <= merged.bottom; ++i) merged.add(strokes_[i]);
            strokes_[merged_count++] = merged;
        }
        strokes_.resize(merged_count);
    }

    // Pieces between the column's first and last connect to nothing outside
    // it: each is drawn as a vertical stroke over its range of values. Strokes
    // that overlap on screen cover the same pixels as one, and one that
    // overlaps the first or the last piece the same pixels as that piece
    // stretched over it: a log with a gap every few rows otherwise hands the
    // painter thousands of short lines for every column. Pieces of one row
    // draw nothing and pieces of one value a dot; both are kept as they are.
    void add_inner_pieces(Piece& first, std::span<const Piece> inner, Piece& last) {
        strokes_.clear();
        as_they_are_.clear();
        for (const Piece& piece : inner) {
            if (const std::optional<Stroke> stroke = stroke_of(piece))
                strokes_.push_back(*stroke);
            else
                as_they_are_.push_back(&piece);
        }
        merge_strokes();
        absorb_strokes(first);
        absorb_strokes(last);

        add_piece(first);
        // One key for all strokes, the first inner row: keys stay in order.
        const std::size_t key_row = inner.front().range.first->row;
        for (const Stroke& stroke : strokes_) {
            add_point(key_row, stroke.min);
            add_point(key_row, stroke.max);
            add_break(key_row);
        }
        // Pieces of one row thinned as lone points are, the rest kept, in row order.
        lone_.clear();
        for (const Piece* piece : as_they_are_)
            if (piece->range.first->row == piece->range.last->row)
                lone_.push_back({piece->range.first->row, piece->range.first->value});
        keep_one_lone_per_pixel();
        auto next_lone = lone_.begin();
        for (const Piece* piece : as_they_are_) {
            if (piece->range.first->row != piece->range.last->row) {
                add_piece(*piece);
            } else if (next_lone != lone_.end() && next_lone->row == piece->range.first->row) {
                add_piece(*piece);
                ++next_lone;
            }
        }
        add_piece(last);
    }

    struct Stroke {
        double top, bottom;  // pixels
        double min, max;     // values
        void add(const Stroke& other) {
            top = std::min(top, other.top);
            bottom = std::max(bottom, other.bottom);
            min = std::min(min, other.min);
            max = std::max(max, other.max);
        }
    };

    std::optional<Stroke> stroke_of(const Piece& piece) const {
        const SeriesRange& range = piece.range;
        const double low = value_.coordToPixel(clamped(range.min->value));
        const double high = value_.coordToPixel(clamped(range.max->value));
        if (range.first->row == range.last->row || low == high) return std::nullopt;
        return Stroke{std::min(low, high), std::max(low, high), range.min->value, range.max->value};
    }

    // Stretches `piece` over the strokes that overlap it, which are then drawn by it.
    void absorb_strokes(Piece& piece) {
        std::optional<Stroke> own = stroke_of(piece);
        if (!own) return;
        for (bool grew = true; grew;) {
            grew = false;
            for (std::size_t i = 0; i < strokes_.size(); ++i) {
                if (strokes_[i].top > own->bottom || strokes_[i].bottom < own->top) continue;
                own->add(strokes_[i]);
                strokes_.erase(strokes_.begin() + static_cast<std::ptrdiff_t>(i--));
                grew = true;
            }
        }
        piece.range.min->value = own->min;
        piece.range.max->value = own->max;
    }

    const Xs& x_;
    const Index& series_;
    Columns columns_;
    const QCPAxis& value_;
    double limit_;
    std::vector<CurvePoint> points_;
    std::vector<Piece> pieces_;
    std::vector<Stroke> strokes_;
    std::vector<const Piece*> as_they_are_;  // inner pieces of one row or one value
    struct LonePoint {
        std::size_t row;
        double value;
        long long pixel = 0;  // on the value axis
    };
    std::vector<LonePoint> lone_;  // rows of one pixel column joined to no other
    const ColumnRows* column_rows_;          // the rows' columns when found beforehand
    std::size_t next_column_ = 0;            // where the next run's column is looked for from
    bool opens_with_break_ = false;
    // The pixel column whose points are being made (by time), from points_[column_begin_] on.
    static constexpr std::int64_t no_column = std::numeric_limits<std::int64_t>::min() + 1;
    std::int64_t open_column_ = no_column;
    std::size_t column_begin_ = 0;
    struct ColumnStroke {
        long long top, bottom;  // pixels
        double top_value, bottom_value;
    };
    std::vector<ColumnStroke> column_strokes_;
    std::vector<std::size_t> column_point_rows_;  // the row of each point of the open column
};

// The rows [from, to) reduced run by run, broken at the time axis's gaps
// (to's too when a part after it goes on in the same run).
template <class Xs, class Index>
void reduce_rows(Reducer<Xs, Index>& reducer, const RowPlacement& placement, const Index& series, std::size_t from,
                 std::size_t to) {
    const TimePositions& positions = placement.positions();
    const std::span<const std::size_t> breaks = placement.breaks();
    auto next_break = std::lower_bound(breaks.begin(), breaks.end(), from);
    for (std::size_t run = 0; run < positions.run_count(); ++run) {
        const std::size_t run_end = std::min(positions.run_end(run), series.size());
        const std::size_t end = std::min(run_end, to);
        std::size_t begin = std::max(positions.run_begin(run), from);
        if (begin >= end) continue;
        // A time axis is one run, cut at its gaps.
        for (; next_break != breaks.end() && (*next_break < end || (*next_break == to && to < run_end));
             ++next_break) {
            if (*next_break <= begin) continue;
            reducer.reduce_run(begin, *next_break);
            reducer.break_before(*next_break);
            begin = *next_break;
        }
        reducer.reduce_run(begin, end);
    }
}

template <class Xs, class Index>
std::vector<CurvePoint> reduce_rows(const RowPlacement& placement, const Xs& x, const Index& series,
                                    const QCPAxis& time, const QCPAxis& value, double value_limit) {
    Reducer<Xs, Index> reducer(x, series, time, value, placement.non_decreasing(), value_limit);
    reduce_rows(reducer, placement, series, 0, series.size());
    return reducer.take();
}

// The rows' seconds on a time axis, read as the reducer reads positions.
struct SecondsOfRows {
    using value_type = double;
    const TimeAxis& axis;
    double operator[](std::size_t row) const noexcept { return axis.x(row); }
};

template <class Index>
CurvePart reduce_columns_of(const RowPlacement& placement, const ColumnRows& columns, const Index& series,
                            const QCPAxis& time, const QCPAxis& value, double value_limit) {
    const SecondsOfRows seconds{*placement.time()};
    Reducer<SecondsOfRows, Index> reducer(seconds, series, time, value, placement.non_decreasing(), value_limit,
                                          &columns);
    reduce_rows(reducer, placement, series, columns.first_row(), columns.end_row);
    const bool opens_with_break = reducer.opens_with_break();
    return {reducer.take(), opens_with_break};
}

template <class Index>
std::vector<CurvePoint> reduce_any(const RowPlacement& placement, const Index& series, const QCPAxis& time,
                                   const QCPAxis& value, double value_limit) {
    if (placement.time()) return reduce_columns_of(placement, column_rows(placement, time), series, time, value,
                                                   value_limit).points;
    return reduce_rows(placement, placement.positions().x, series, time, value, value_limit);
}

template <class Index>
std::vector<CurvePoint> every_row_of(const RowPlacement& placement, const Index& series, double value_limit) {
    std::vector<CurvePoint> points;
    points.reserve(series.size() + placement.breaks().size());
    const std::span<const std::size_t> breaks = placement.breaks();
    auto next_break = breaks.begin();
    for (std::size_t row = 0; row < series.size(); ++row) {
        if (next_break != breaks.end() && *next_break == row) {
            points.push_back({placement.x(row - 1), nan});
            ++next_break;
        }
        const double value = value_at(series, row);
        points.push_back({placement.x(row), std::isnan(value) ? nan : std::clamp(value, -value_limit, value_limit)});
    }
    return points;
}

}  // namespace

ColumnRows column_rows(const RowPlacement& placement, const QCPAxis& time) {
    const TimeAxis& axis = *placement.time();
    const Columns columns(time, placement.non_decreasing());
    ColumnRows found;
    found.end_row = axis.size();
    // x never goes back on a time axis, so neither do the rows' columns.
    for (std::size_t row = 0; row < axis.size();) {
        const std::int64_t column = columns.of(axis.x(row));
        found.columns.push_back({column, row});
        if (column == Columns::right_bucket) break;
        row = axis.first_row_past(row + 1, [&](double x) { return columns.of(x) > column; });
    }
    return found;
}

std::vector<ColumnRows> split_columns(const ColumnRows& columns, std::size_t count) {
    std::vector<ColumnRows> parts;
    const std::size_t total = columns.columns.size();
    count = std::clamp<std::size_t>(count, 1, std::max<std::size_t>(total, 1));
    for (std::size_t k = 0; k < count; ++k) {
        const ShareRange share = share_range(k, count, total);
        ColumnRows part;
        part.columns.assign(columns.columns.begin() + static_cast<std::ptrdiff_t>(share.first),
                            columns.columns.begin() + static_cast<std::ptrdiff_t>(share.end));
        part.end_row = share.end < total ? columns.columns[share.end].first_row : columns.end_row;
        parts.push_back(std::move(part));
    }
    return parts;
}

CurvePart reduce_columns(const RowPlacement& placement, const ColumnRows& columns, const SeriesIndex& series,
                         const QCPAxis& time, const QCPAxis& value, double value_limit) {
    return reduce_columns_of(placement, columns, series, time, value, value_limit);
}

CurvePart reduce_columns(const RowPlacement& placement, const ColumnRows& columns, const ChargeIndex& charge,
                         const QCPAxis& time, const QCPAxis& value, double value_limit) {
    return reduce_columns_of(placement, columns, charge, time, value, value_limit);
}

std::vector<CurvePoint> reduce_curve(const RowPlacement& placement, const SeriesIndex& series, const QCPAxis& time,
                                     const QCPAxis& value, double value_limit) {
    return reduce_any(placement, series, time, value, value_limit);
}

std::vector<CurvePoint> reduce_curve(const RowPlacement& placement, const ChargeIndex& charge, const QCPAxis& time,
                                     const QCPAxis& value, double value_limit) {
    return reduce_any(placement, charge, time, value, value_limit);
}

std::vector<CurvePoint> every_row(const RowPlacement& placement, const SeriesIndex& series, double value_limit) {
    return every_row_of(placement, series, value_limit);
}

std::vector<CurvePoint> every_row(const RowPlacement& placement, const ChargeIndex& charge, double value_limit) {
    return every_row_of(placement, charge, value_limit);
}

}  // namespace logview::chart
