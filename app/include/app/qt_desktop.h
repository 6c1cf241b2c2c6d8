/*
 * Overrides every virtual function of Desktop, so none of the base's fallbacks, such as one file
 * at a time or a question answered no, applies here. It declares no state: a call brings its
 * parent window, texts and starting folder, and the user's choice goes back as the return value,
 * empty when cancelled.
 */
#pragma once

#include "app/desktop.h"

namespace logview {

// The real dialogs: QFileDialog, QMessageBox and QDesktopServices.
class QtDesktop final : public Desktop {
public:
    std::optional<std::filesystem::path> ask_open_file(QWidget* parent, const QString& title,
                                                        const std::vector<FileFilter>& filters,
                                                        const QString& folder) override;
    std::vector<std::filesystem::path> ask_open_files(QWidget* parent, const QString& title,
                                                      const std::vector<FileFilter>& filters,
                                                      const QString& folder) override;
    std::optional<std::filesystem::path> ask_save_file(QWidget* parent, const QString& title,
                                                        const std::vector<FileFilter>& filters, const QString& folder,
                                                        const QString& name) override;
    void show_error(QWidget* parent, const QString& title, const QString& text) override;
    void show_warning(QWidget* parent, const QString& title, const QString& text) override;
    // App::load_once loads the log again without its bad rows when this returns true, so closing
    // the box in any other way must give false.
    bool show_error_offering(QWidget* parent, const QString& title, const QString& text,
                             const QString& action) override;
    bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) override;
    void open_url(const QUrl& url) override;
    // Replaces the base's version, which cancels without asking.
    std::optional<ColumnPlanAnswer> ask_column_plan(QWidget* parent, const std::filesystem::path& log,
                                                    const PlanSearch& found, const PlanChoice& chosen) override;
};

}  // namespace logview
