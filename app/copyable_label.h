#pragma once

#include <QLabel>

namespace logview {

// Lets the user select and copy a label's text without changing how it looks:
// mouse selection, Ctrl+C, and a context menu whose "Копировать" copies the
// selection, or the whole text when nothing is selected.
void make_copyable(QLabel& label);

}  // namespace logview
