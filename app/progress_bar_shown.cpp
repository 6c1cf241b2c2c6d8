/*
 * Keeps the window's progress bar on screen for one scope, letting pending events run once so that
 * it appears before the work begins.
 */
#include "progress_bar_shown.h"

#include "app/app.h"

#include <QCoreApplication>
#include <QProgressBar>

namespace logview {

void process_idle_work() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

ProgressBarShown::ProgressBarShown(App& app) : app_(app) {
    app_.set_progress(0.0);
    app_.progress_bar()->show();
    process_idle_work();
}

ProgressBarShown::~ProgressBarShown() {
    app_.progress_bar()->hide();
    app_.set_progress(0.0);
}

}  // namespace logview
