#include "log_document.h"

#include "chart/log_chart.h"
#include "log/table/row_values.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace logview {

LogDocument::LogDocument(LogTable table, RowPlaces places)
    : table_(std::make_shared<LogTable>(std::move(table))), shared_table_(table_), row_places_(std::move(places)) {}

void LogDocument::find_positions() {
    if (!positions_) positions_ = chart::time_positions_of(*table_);
}

void LogDocument::start_analysis() {
    analysing_rows_ = table_->row_count();
    try {
        analysing_ = std::async(std::launch::async, [table = shared_table_] { return analyse_log(*table); });
    } catch (const std::system_error&) {
        // No thread to be had: analyse() works it out itself.
    }
}

void LogDocument::analyse() {
    forget_analysis();
    std::future<LogAnalysis> started = std::move(analysing_);
    const bool same_rows = started.valid() && analysing_rows_ == table_->row_count();
    analysis_ = same_rows ? started.get() : analyse_log(*table_);
    if (analysis_->quality.gaps > 0) gap_rows_ = GapRows(*table_, analysis_->quality.median_interval_s);
}

void LogDocument::start_growing() {
    if (!growing_labels_) {
        find_positions();
        // The positions grow where they are (a copy would be 4 bytes a row more
        // while following); their labels as a copy of the document's own (text
        // labels, if any, are few beside the rows), which the chart is given
        // with the first rows appended.
        growing_labels_ = std::make_shared<TimeLabels>(*positions_->labels);
        positions_->labels = growing_labels_;
        largest_seconds_ = growing_labels_->largest_hms_seconds();
    }
    summary_ = {};
    summary_.add_rows(*table_, 0, table_->row_count());
}

std::size_t LogDocument::append(std::span<const FollowStep> steps) {
    std::size_t first_changed = table_->row_count();
    for (const FollowStep& step : steps) {
        if (!step.rows) continue;
        first_changed = std::min(first_changed, step.first_row);
        table_->replace_tail(step.first_row, *step.rows);
        if (step.place)
            row_places_.grow(*step.place);
        else
            row_places_.starts.clear();  // rows skipped: the table's numbers are not the file's from here on
    }

    const TextColumn& elapsed = *table_->text(columns::elapsed_hms);
    if (!extend_time_positions(*positions_, *growing_labels_, elapsed, first_changed, largest_seconds_)) {
        // A label seen before, or a row read again: all positions afresh (rare),
        // into the objects the chart shares.
        TimePositions fresh = compute_time_positions(elapsed);
        *growing_labels_ = *fresh.labels;
        fresh.labels = growing_labels_;
        *positions_ = std::move(fresh);
        largest_seconds_ = growing_labels_->largest_hms_seconds();
    }

    if (first_changed < summary_.rows()) summary_ = {};  // a row read again: its sums cannot be taken back
    summary_.add_rows(*table_, summary_.rows(), table_->row_count());
    for (auto& [column, numbers] : column_numbers_) read_column_numbers(*table_, column, first_changed, *numbers);
    if (power_) grow_power(first_changed);
    return first_changed;
}

std::shared_ptr<const ColumnNumbers> LogDocument::column_numbers(std::size_t column, const ProgressSink& progress) {
    if (const auto found = column_numbers_.find(column); found != column_numbers_.end()) return found->second;
    auto read = std::make_shared<ColumnNumbers>();
    read_column_numbers(*table_, column, 0, *read, progress);
    column_numbers_[column] = read;
    return read;
}

std::shared_ptr<const NumberColumn> LogDocument::power() {
    if (!table_->has_voltage()) return nullptr;
    if (!power_) {
        power_ = std::make_shared<NumberColumn>();
        grow_power(0);
    }
    return power_;
}

void LogDocument::grow_power(std::size_t first) { fill_power(*table_, first, *power_); }

}  // namespace logview
