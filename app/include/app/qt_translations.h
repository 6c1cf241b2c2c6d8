#pragma once

class QCoreApplication;

namespace logview {

// Installs Qt's own Russian texts (file dialog, message box buttons, context
// menus) on `application`, whatever the system locale: every text of the
// window is Russian, so Qt's must be too. False when the translation files
// are missing; the window then works with Qt's English texts.
bool install_russian_qt_translations(QCoreApplication& application);

}  // namespace logview
