#pragma once

namespace logview {

// With TAVREL_EXIT_AFTER_CHART set, the process ends as soon as a chart has
// been painted and put on screen, writing the milliseconds since this call to
// standard error: a whole process from its start to the chart painted, to be
// timed from outside. Without it, nothing. Call once, after the application object.
void exit_after_first_chart_if_asked();

}  // namespace logview
