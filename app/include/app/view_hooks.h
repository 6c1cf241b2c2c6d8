#pragma once

#include <QString>

#include <functional>

namespace logview {

class LogTable;

// The presentation steps the window runs on a table, in the order a load and a
// restyle run them: a load's failure scope ends with make_toolbar; the phase
// analysis and the set-up of following come after the chart is shown.
enum class ViewStep { summary, build_chart, make_toolbar, redraw_chart, analysis, follow_setup };

// Where tests reach into the presentation steps: `before_step` runs just
// before each step and makes it fail by throwing. The window always runs the
// real steps.
struct ViewHooks {
    std::function<void(ViewStep)> before_step;
};

// The statistics panel text of a table with at least one row.
QString statistics_summary(const LogTable& table);

// No hooks: the steps as they are.
ViewHooks default_view_hooks();

}  // namespace logview
