#pragma once

#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

#include "log/plan/column_plan.h"

class QUrl;
class QWidget;

namespace logview {

// A file type choice of the open dialog, e.g. {"CSV files", "*.csv"}.
struct FileFilter {
    QString name;
    QString pattern;
};

// What the user settled in the "Столбцы журнала" dialog.
struct ColumnPlanAnswer {
    PlanChoice choice;
    bool remember = false;  // "Запомнить для таких файлов"
};

// What the window asks of the desktop around it: the modal dialogs and the
// browser. The application uses the real ones (QtDesktop); tests answer them.
class Desktop {
public:
    virtual ~Desktop() = default;

    // Modal file-open dialog starting in `folder` (the system's choice when
    // empty); no value when the user cancels.
    virtual std::optional<std::filesystem::path> ask_open_file(QWidget* parent, const QString& title,
                                                                const std::vector<FileFilter>& filters,
                                                                const QString& folder) = 0;
    // The same dialog taking several files; none when the user cancels. One
    // file at a time unless the desktop says otherwise.
    virtual std::vector<std::filesystem::path> ask_open_files(QWidget* parent, const QString& title,
                                                              const std::vector<FileFilter>& filters,
                                                              const QString& folder) {
        auto one = ask_open_file(parent, title, filters, folder);
        return one ? std::vector<std::filesystem::path>{*one} : std::vector<std::filesystem::path>{};
    }
    // Modal file-save dialog starting in `folder`, proposing `name`; no value
    // when the user cancels.
    virtual std::optional<std::filesystem::path> ask_save_file(QWidget* parent, const QString& title,
                                                                const std::vector<FileFilter>& filters,
                                                                const QString& folder, const QString& name) = 0;
    // Modal boxes: return once the user has closed them.
    virtual void show_error(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void show_warning(QWidget* parent, const QString& title, const QString& text) = 0;
    // An error box with a second button, `action`, beside the one that
    // closes it; true when the user chose `action`. A desktop that cannot
    // offer it shows the plain box.
    virtual bool show_error_offering(QWidget* parent, const QString& title, const QString& text,
                                     const QString& action) {
        (void)action;
        show_error(parent, title, text);
        return false;
    }
    // A modal question with the answers yes and no; true for yes. A desktop
    // that cannot ask answers no.
    virtual bool ask_yes_no(QWidget* /*parent*/, const QString& /*title*/, const QString& /*text*/) { return false; }
    // Opens a web address in the user's default browser.
    virtual void open_url(const QUrl& url) = 0;
    // The modal "Столбцы журнала" dialog for the log at `log`, showing the plan
    // `found` (and `chosen`, what the user set before) for the user to accept
    // or change; no value when the user cancels. Cancels unless a desktop shows it.
    virtual std::optional<ColumnPlanAnswer> ask_column_plan(QWidget* parent, const std::filesystem::path& log,
                                                            const PlanSearch& found, const PlanChoice& chosen) {
        (void)parent, (void)log, (void)found, (void)chosen;
        return std::nullopt;
    }
};

}  // namespace logview
