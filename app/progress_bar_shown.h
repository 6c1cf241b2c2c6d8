#pragma once

namespace logview {

class App;

// Lets the window lay out and repaint what is pending, while user input waits
// in the queue: a load never overlaps another or a restyle.
void process_idle_work();

// The progress bar of one load: shown at 0 and painted on construction;
// hidden and reset to 0 on destruction, whichever way the load ends.
class ProgressBarShown {
public:
    explicit ProgressBarShown(App& app);
    ~ProgressBarShown();
    ProgressBarShown(const ProgressBarShown&) = delete;
    ProgressBarShown& operator=(const ProgressBarShown&) = delete;

private:
    App& app_;
};

}  // namespace logview
