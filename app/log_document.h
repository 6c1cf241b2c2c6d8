#pragma once

#include "log/analysis/gap_rows.h"
#include "log/analysis/log_analysis.h"
#include "log/follow/log_follow.h"
#include "log/index/time_positions.h"
#include "log/read/column_numbers.h"
#include "log/read/row_lines.h"
#include "log/stats/log_statistics.h"
#include "log/table/log_table.h"

#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <span>

namespace logview {

// The log the window shows and what is worked out from it: the table
// (`_last_df`), the time positions of its rows, its phase analysis and, while
// it grows, the sums of its summary. A load makes a new one; following grows
// it. The chart drawn from it shares its table and positions read-only and is
// told of each growth (LogChart::append_rows) once the document has grown.
class LogDocument {
public:
    LogDocument(LogTable table, RowPlaces places);

    const std::shared_ptr<const LogTable>& table() const noexcept { return shared_table_; }

    // Where the rows lie in the log's file, as its reader counted them.
    const RowPlaces& row_places() const noexcept { return row_places_; }

    // The rows' time positions, which every chart of the document draws by:
    // null until found; they grow in place once following starts, as the
    // table does.
    std::shared_ptr<const TimePositions> positions() const noexcept { return positions_; }
    // Finds the positions unless found: a load does it beside the summary, on
    // a core of its own (a load that failed before that, when it is drawn).
    // Throws LoadFailure when the log has no labels to place its rows by, or
    // more rows than a chart holds.
    void find_positions();

    // Whether the chart on screen draws this document: not yet after a load
    // whose chart phase failed, which leaves the log before on screen.
    bool charted() const noexcept { return charted_; }
    void set_charted() noexcept { charted_ = true; }

    // The phase and quality analysis of the rows as they were when it was made.
    const std::optional<LogAnalysis>& analysis() const noexcept { return analysis_; }
    // Analyses the rows now; on a failure (rethrown) the document has no analysis.
    // After start_analysis it takes what that thread found for the same rows.
    void analyse();
    // Starts the analysis on a thread of its own, so that a load has it made
    // while the chart is built and shown; analyse() waits for it.
    void start_analysis();
    void forget_analysis() noexcept { analysis_.reset(), gap_rows_ = {}; }
    // The gap rows the analysis counted, for the gaps of any stretch of rows.
    const GapRows& gap_rows() const noexcept { return gap_rows_; }

    // Makes the document ready to grow: the summary's sums of its rows, and
    // its positions (found now unless found), which grow in place from here
    // on. Throws LoadFailure when they cannot be found.
    void start_growing();
    // Puts the rows read (steps in the order read) into the table, then grows
    // the positions and the sums with them. Returns the first row changed.
    // Only after start_growing.
    std::size_t append(std::span<const FollowStep> steps);
    // The sums of the summary over the rows, grown by append.
    const StatisticsAccumulator& summary() const noexcept { return summary_; }

    // The numbers of the column at `column` (its place in the header), read
    // on first asking (telling `progress` how far, when given) and grown by append from then on.
    std::shared_ptr<const ColumnNumbers> column_numbers(std::size_t column, const ProgressSink& progress = {});
    // Whether they have been read.
    bool has_column_numbers(std::size_t column) const { return column_numbers_.contains(column); }
    // The power of each row, voltage times current (NaN where either is
    // missing), made on first asking and grown by append; null without a voltage.
    std::shared_ptr<const NumberColumn> power();

private:
    // The power of rows [first, row_count) made again.
    void grow_power(std::size_t first);

    std::shared_ptr<LogTable> table_;
    std::shared_ptr<const LogTable> shared_table_;  // the same table, as the chart and the window read it
    RowPlaces row_places_;
    std::shared_ptr<TimePositions> positions_;
    // The labels append grows, the positions' own once start_growing has run.
    std::shared_ptr<TimeLabels> growing_labels_;
    std::int64_t largest_seconds_ = -1;  // of the labels, for extending the positions
    bool charted_ = false;
    std::optional<LogAnalysis> analysis_;
    GapRows gap_rows_;
    StatisticsAccumulator summary_;
    std::map<std::size_t, std::shared_ptr<ColumnNumbers>> column_numbers_;
    std::shared_ptr<NumberColumn> power_;
    // The analysis start_analysis began and its rows; last, so that it ends before the table goes.
    std::future<LogAnalysis> analysing_;
    std::size_t analysing_rows_ = 0;
};

}  // namespace logview
