#pragma once

#include "log/plan/column_plan.h"

namespace logview {

// read_log_by_plan with the parse on all cores allowed or not, for tests that
// set the two readings of one log side by side.
PlannedLog read_log_by_plan(const LogText& text, const ColumnPlan& plan, bool all_cores);

}  // namespace logview
