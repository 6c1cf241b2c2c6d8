#pragma once

#include "app/desktop.h"

namespace logview {

// The desktop of a window that runs without a user (a snapshot, a bench):
// no dialog is answered, a tester's log is read by the plan found for it as
// if the dialog were accepted, and every box is printed to stderr and counted.
class PrintingDesktop final : public Desktop {
public:
    std::optional<std::filesystem::path> ask_open_file(QWidget*, const QString&, const std::vector<FileFilter>&,
                                                        const QString&) override;
    std::optional<std::filesystem::path> ask_save_file(QWidget*, const QString&, const std::vector<FileFilter>&,
                                                        const QString&, const QString&) override;
    void show_error(QWidget*, const QString& title, const QString& text) override;
    void show_warning(QWidget*, const QString& title, const QString& text) override;
    void open_url(const QUrl&) override {}
    std::optional<ColumnPlanAnswer> ask_column_plan(QWidget*, const std::filesystem::path&, const PlanSearch&,
                                                    const PlanChoice& chosen) override;

    int boxes() const noexcept { return boxes_; }

private:
    void print(const QString& title, const QString& text);

    int boxes_ = 0;
};

}  // namespace logview
