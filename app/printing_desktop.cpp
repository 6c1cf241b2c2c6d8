/*
 * Answers the window's questions without a display or a user: file dialogs count as cancelled, and
 * messages go to standard error through print, which also counts them.
 */
#include "app/printing_desktop.h"

#include <cstdio>

namespace logview {

std::optional<std::filesystem::path> PrintingDesktop::ask_open_file(QWidget*, const QString&,
                                                                    const std::vector<FileFilter>&, const QString&) {
    return std::nullopt;
}

std::optional<std::filesystem::path> PrintingDesktop::ask_save_file(QWidget*, const QString&,
                                                                    const std::vector<FileFilter>&, const QString&,
                                                                    const QString&) {
    return std::nullopt;
}

void PrintingDesktop::show_error(QWidget*, const QString& title, const QString& text) { print(title, text); }

void PrintingDesktop::show_warning(QWidget*, const QString& title, const QString& text) { print(title, text); }

// Accepts the choice it was given and never asks to remember it, so the user's settings stay
// untouched. If that choice gives no plan, read_for_window throws instead of asking again.
std::optional<ColumnPlanAnswer> PrintingDesktop::ask_column_plan(QWidget*, const std::filesystem::path&,
                                                                 const PlanSearch&, const PlanChoice& chosen) {
    return ColumnPlanAnswer{chosen, false};
}

void PrintingDesktop::print(const QString& title, const QString& text) {
    // The count decides the exit status of window_snapshot: 3 unless it is 0.
    ++boxes_;
    std::fprintf(stderr, "[%s] %s\n", title.toUtf8().constData(), text.toUtf8().constData());
}

}  // namespace logview
