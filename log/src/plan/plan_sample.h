#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log/plan/column_plan.h"

namespace logview {

// A log's header as found (the plan's layout: lines, separator, levels,
// encoding, names) and its first rows' fields, from which the columns are chosen.
struct PlanSample {
    ColumnPlan plan;
    std::vector<std::vector<std::string>> rows;
};

// The header and the first rows of the text `bytes` begins (all of it when `whole_text`).
std::optional<PlanSample> sample_log(std::string_view bytes, bool whole_text, TextEncoding encoding);

// Whether `fields` are a row of the log (not a record of another header
// level); a separator ending the row is taken off.
bool is_planned_row(const ColumnPlan& plan, std::vector<std::string>& fields);

// The columns of the sample's layout, each part of `choice` set as chosen.
PlanSearch make_plan(const PlanSample& sample, const PlanChoice& choice);

// The whole search on the first bytes of a log.
PlanSearch search_plan(std::string_view bytes, bool whole_text, const PlanChoice& choice);

}  // namespace logview
