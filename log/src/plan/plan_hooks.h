#pragma once

#include "log/plan/column_plan.h"
#include "read/read_hooks.h"

namespace logview {

// read_log_by_plan with the parse on all cores allowed or not, for tests that
// set the two readings of one log side by side.
PlannedLog read_log_by_plan(const LogText& text, const ColumnPlan& plan, bool all_cores);

// read_log_by_plan of a file with hooks into its steps, as read_log has them:
// the chunks parsed one after another on one worker.
PlannedLog read_log_by_plan(const std::filesystem::path& path, const ColumnPlan& plan, const ReadHooks& hooks);

}  // namespace logview
