/*
 * Joins the running sums of two stretches of a log and turns such sums into finished figures.
 * Sums, counts and durations add up while extremes combine by min or max, so a log can be summed
 * in pieces. Averages are formed only at the end, in to_statistics(), because a mean of two means
 * would ignore how many rows stand behind each.
 */
#include "log/stats/statistics_sums.h"

#include <algorithm>

#include "log/stats/log_statistics.h"

namespace logview {

StatisticsSums StatisticsSums::join(const StatisticsSums& earlier, const StatisticsSums& later) noexcept {
    StatisticsSums out;
    out.charge_in_ = earlier.charge_in_ + later.charge_in_;
    out.charge_out_ = earlier.charge_out_ + later.charge_out_;
    out.sum_pos_ = earlier.sum_pos_ + later.sum_pos_;
    out.sum_neg_ = earlier.sum_neg_ + later.sum_neg_;
    out.count_pos_ = earlier.count_pos_ + later.count_pos_;
    out.count_neg_ = earlier.count_neg_ + later.count_neg_;
    out.max_pos_ = std::max(earlier.max_pos_, later.max_pos_);
    out.min_neg_ = std::min(earlier.min_neg_, later.min_neg_);
    out.duration_s_ = earlier.duration_s_ + later.duration_s_;
    out.temp_sum_ = earlier.temp_sum_ + later.temp_sum_;
    out.temp_count_ = earlier.temp_count_ + later.temp_count_;
    out.temp_min_ = std::min(earlier.temp_min_, later.temp_min_);
    out.temp_max_ = std::max(earlier.temp_max_, later.temp_max_);
    return out;
}

RangeStatistics StatisticsSums::to_statistics() const noexcept {
    RangeStatistics range;
    range.duration_s = duration_s_;
    LogStatistics& statistics = range.statistics;
    // The sums are in ampere-seconds, so 7200 becomes 2.0 Ah.
    statistics.total_in = charge_in_ / 3600.0;
    statistics.total_out = charge_out_ / 3600.0;
    statistics.net_balance = statistics.total_in - statistics.total_out;
    statistics.max_pos = max_pos_;
    statistics.min_neg = min_neg_;
    // The count guards the division: without positive rows the average is 0.0, not NaN.
    statistics.avg_pos = count_pos_ > 0 ? sum_pos_ / static_cast<double>(count_pos_) : 0.0;
    statistics.avg_neg = count_neg_ > 0 ? sum_neg_ / static_cast<double>(count_neg_) : 0.0;
    if (temp_count_ > 0) {
        statistics.temp_min = temp_min_;
        statistics.temp_max = temp_max_;
        statistics.temp_mean = temp_sum_ / static_cast<double>(temp_count_);
    }
    return range;
}

}  // namespace logview
