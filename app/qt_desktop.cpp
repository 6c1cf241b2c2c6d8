#include "app/qt_desktop.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>
#include <QUrl>

namespace logview {

std::optional<std::filesystem::path> QtDesktop::ask_open_file(QWidget* parent, const QString& title,
                                                              const std::vector<FileFilter>& filters,
                                                              const QString& folder) {
    QStringList filter_texts;
    for (const FileFilter& filter : filters) filter_texts << filter.name + " (" + filter.pattern + ")";
    const QString file = QFileDialog::getOpenFileName(parent, title, folder, filter_texts.join(";;"));
    if (file.isEmpty()) return std::nullopt;
    // The file system's own encoding of the name, not UTF-8 by assumption.
    return std::filesystem::path(QFile::encodeName(file).toStdString());
}

void QtDesktop::show_error(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::critical(parent, title, text);
}

void QtDesktop::show_warning(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text);
}

void QtDesktop::open_url(const QUrl& url) { QDesktopServices::openUrl(url); }

}  // namespace logview
