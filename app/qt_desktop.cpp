/*
 * Puts the window's questions and messages to the user through Qt's modal dialogs. File dialogs
 * share two helpers: filter_text builds the filter list they open with, and chosen turns the name
 * they return into a path, or into nothing when the user cancelled.
 */
#include "app/qt_desktop.h"

#include "column_plan_dialog.h"

#include <QPushButton>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>
#include <QUrl>

namespace logview {

namespace {

// Builds Qt's filter syntax: the name "Файл CSV" with the pattern "*.csv" becomes "Файл CSV
// (*.csv)", and several filters are joined by ";;".
QString filter_text(const std::vector<FileFilter>& filters) {
    QStringList texts;
    for (const FileFilter& filter : filters) texts << filter.name + " (" + filter.pattern + ")";
    return texts.join(";;");
}

std::optional<std::filesystem::path> chosen(const QString& file) {
    // Qt returns an empty name when the dialog is cancelled.
    if (file.isEmpty()) return std::nullopt;
    // The file system's own encoding of the name, not UTF-8 by assumption.
    return std::filesystem::path(QFile::encodeName(file).toStdString());
}

}  // namespace

std::optional<std::filesystem::path> QtDesktop::ask_open_file(QWidget* parent, const QString& title,
                                                              const std::vector<FileFilter>& filters,
                                                              const QString& folder) {
    return chosen(QFileDialog::getOpenFileName(parent, title, folder, filter_text(filters)));
}

std::vector<std::filesystem::path> QtDesktop::ask_open_files(QWidget* parent, const QString& title,
                                                             const std::vector<FileFilter>& filters,
                                                             const QString& folder) {
    // Stays empty when the dialog is cancelled; callers get no separate sign of it.
    std::vector<std::filesystem::path> paths;
    for (const QString& name : QFileDialog::getOpenFileNames(parent, title, folder, filter_text(filters)))
        if (const auto path = chosen(name)) paths.push_back(*path);
    return paths;
}

std::optional<std::filesystem::path> QtDesktop::ask_save_file(QWidget* parent, const QString& title,
                                                              const std::vector<FileFilter>& filters,
                                                              const QString& folder, const QString& name) {
    // The suggested name goes into the folder: "/logs" and "a.csv" start the dialog at
    // "/logs/a.csv". Without a folder the bare name is passed, since QDir("") would mean the
    // current directory.
    const QString start = folder.isEmpty() ? name : QDir(folder).filePath(name);
    return chosen(QFileDialog::getSaveFileName(parent, title, start, filter_text(filters)));
}

void QtDesktop::show_error(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::critical(parent, title, text);
}

void QtDesktop::show_warning(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text);
}

// True only if the user pressed the button named by action; OK and closing the box both give
// false.
bool QtDesktop::show_error_offering(QWidget* parent, const QString& title, const QString& text,
                                    const QString& action) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
    const QPushButton* chosen = box.addButton(action, QMessageBox::AcceptRole);
    box.exec();
    // Compared while box still exists, as the box owns the added button.
    return box.clickedButton() == chosen;
}

bool QtDesktop::ask_yes_no(QWidget* parent, const QString& title, const QString& text) {
    // Yes is the default button, so Enter agrees; Escape or closing the box counts as No.
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
           QMessageBox::Yes;
}

void QtDesktop::open_url(const QUrl& url) { QDesktopServices::openUrl(url); }

}  // namespace logview

namespace logview {

std::optional<ColumnPlanAnswer> QtDesktop::ask_column_plan(QWidget* parent, const std::filesystem::path& log,
                                                           const PlanSearch& found, const PlanChoice& chosen) {
    // The dialog's answer is passed on as it is; an empty one means no choice was made, and
    // read_for_window then gives up the load.
    return run_column_plan_dialog(parent, log, found, chosen);
}

}  // namespace logview
