#pragma once

#include <span>

#include "log/table/log_table.h"

namespace logview {

// An elapsed_hms label for each row of a log that has only its time: the time
// since the first row's (milliseconds in), H:MM:SS, with milliseconds
// ("0:00:01.250") when rows come faster than a second (their median
// interval), else rounded to whole seconds; missing where the time is.
TextColumn elapsed_labels(std::span<const double> time_ms);

}  // namespace logview
