#pragma once
// A window whose dialogs are answered by the test and whose presentation
// steps are recorded (and can be made to fail), with logs in a temporary folder.

#include "app/app.h"
#include "app/desktop.h"
#include "app/view_hooks.h"
#include "log/table/series_values.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QUrl>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace logview::testing {

struct ShownBox {
    enum Kind { Error, Warning } kind;
    QString title;
    QString text;
    bool bar_visible;  // the progress bar, seen from inside the open box
    QString offered = {};  // the box's second button, when it had one
};

class ScriptedDesktop final : public Desktop {
public:
    std::optional<std::filesystem::path> ask_open_file(QWidget*, const QString& title,
                                                        const std::vector<FileFilter>& filters,
                                                        const QString& folder) override {
        dialog_titles.push_back(title);
        dialog_folders.push_back(folder);
        dialog_filters = filters;
        return next_file;
    }
    std::vector<std::filesystem::path> ask_open_files(QWidget*, const QString& title, const std::vector<FileFilter>&,
                                                      const QString&) override {
        dialog_titles.push_back(title);
        return next_files;
    }
    std::optional<std::filesystem::path> ask_save_file(QWidget*, const QString& title,
                                                        const std::vector<FileFilter>& filters, const QString& folder,
                                                        const QString& name) override {
        save_dialogs.push_back({title, filters, folder, name});
        return next_save_file;
    }
    void show_error(QWidget*, const QString& title, const QString& text) override {
        boxes.push_back({ShownBox::Error, title, text, bar != nullptr && bar->isVisible()});
    }
    bool show_error_offering(QWidget*, const QString& title, const QString& text, const QString& action) override {
        boxes.push_back({ShownBox::Error, title, text, bar != nullptr && bar->isVisible(), action});
        return std::exchange(next_offer_taken, false);
    }
    void show_warning(QWidget*, const QString& title, const QString& text) override {
        boxes.push_back({ShownBox::Warning, title, text, bar != nullptr && bar->isVisible()});
    }
    bool ask_yes_no(QWidget*, const QString&, const QString& text) override {
        questions.push_back(text);
        return next_answer;
    }
    void open_url(const QUrl& url) override { opened_urls.push_back(url); }
    std::optional<ColumnPlanAnswer> ask_column_plan(QWidget*, const std::filesystem::path&, const PlanSearch& found,
                                                    const PlanChoice&) override {
        plan_dialogs.push_back(found);
        return next_plan;
    }

    std::optional<std::filesystem::path> next_file;  // the file dialog's answer; none = cancel
    std::optional<std::filesystem::path> next_save_file;  // the save dialog's answer; none = cancel
    std::vector<std::filesystem::path> next_files;  // the several-files dialog's answer; none = cancel
    bool next_answer = false;  // the yes/no question's answer
    bool next_offer_taken = false;  // the next box's second button is chosen (then no more)
    std::vector<QString> questions;
    std::optional<ColumnPlanAnswer> next_plan;  // the column plan dialog's answer; none = cancel
    std::vector<PlanSearch> plan_dialogs;       // what each column plan dialog was shown
    struct SaveDialog {
        QString title;
        std::vector<FileFilter> filters;
        QString folder;
        QString name;
    };
    std::vector<SaveDialog> save_dialogs;
    const QProgressBar* bar = nullptr;
    std::vector<QString> dialog_titles;
    std::vector<QString> dialog_folders;
    std::vector<FileFilter> dialog_filters;
    std::vector<ShownBox> boxes;
    std::vector<QUrl> opened_urls;
};

// Counts the presentation steps; a set fault throws in place of that step.
struct RecordingHooks {
    std::function<void()> summary_fault;
    std::function<void()> build_fault;
    std::function<void()> toolbar_fault;
    std::function<void()> redraw_fault;
    std::function<void()> analysis_fault;
    std::function<void()> follow_fault;
    std::function<void()> on_summary;  // observes the window inside the load
    int builds = 0;
    int redraws = 0;

    ViewHooks hooks() {
        return {.before_step = [this](ViewStep step) {
            switch (step) {
                case ViewStep::summary:
                    if (on_summary) on_summary();
                    if (summary_fault) summary_fault();
                    break;
                case ViewStep::build_chart:
                    if (build_fault) build_fault();
                    ++builds;
                    break;
                case ViewStep::make_toolbar:
                    if (toolbar_fault) toolbar_fault();
                    break;
                case ViewStep::redraw_chart:
                    if (redraw_fault) redraw_fault();
                    ++redraws;
                    break;
                case ViewStep::analysis:
                    if (analysis_fault) analysis_fault();
                    break;
                case ViewStep::follow_setup:
                    if (follow_fault) follow_fault();
                    break;
            }
        }};
    }
};

// Records the progress bar's value each time it is shown.
class ShowWatcher final : public QObject {
public:
    explicit ShowWatcher(QProgressBar& bar) : bar_(bar) { bar_.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) values_at_show.push_back(bar_.value());
        return false;
    }
    std::vector<int> values_at_show;

private:
    QProgressBar& bar_;
};

class AppFixture : public ::testing::Test {
protected:
    AppFixture() : app(root, desktop, recorder.hooks()) {
        desktop.bar = app.progress_bar();
        root.show();
        QApplication::processEvents();
    }

    // A path in the test's temporary folder; write_log puts a file there.
    std::filesystem::path temp_path(const std::string& name) const { return folder_ / name; }
    std::filesystem::path write_log(const std::string& name, const std::string& content) {
        const std::filesystem::path path = temp_path(name);
        test_support::write_file(path, content);
        return path;
    }

    // A valid log of `rows` rows whose currents change sign and temperatures climb.
    std::filesystem::path write_rows(const std::string& name, int rows) {
        std::string content = "elapsed_hms,current_A,temperature_C\n";
        for (int i = 0; i < rows; ++i) {
            content += "00:" + std::to_string(10 + i / 60 % 50) + ":" + std::to_string(10 + i % 50) + ",";
            content += std::to_string((i % 7) - 3) + ".5," + std::to_string(20 + i % 11) + "\n";
        }
        return write_log(name, content);
    }

    // What a user's choice in a drop-down list does: select, then `activated`.
    static void choose_color(QComboBox& list, const QString& name) {
        const int index = list.findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        list.setCurrentIndex(index);
        emit list.activated(index);
    }

    RecordingHooks recorder;
    ScriptedDesktop desktop;
    QWidget root;
    App app;

private:
    test_support::TempFolder folder_;
};

// A label's text with its non-breaking spaces (which keep each item of a
// wrapping line whole) read as plain spaces.
inline QString plain_text(const QLabel& label) {
    QString text = label.text();
    return text.replace(QChar(0x00A0), QLatin1Char(' '));
}

// Every value a drawn series holds, for comparing with an expected vector.
inline std::vector<double> values_of(const SeriesValues& series) {
    std::vector<double> values(series.size());
    series.copy(0, series.size(), values.data());
    return values;
}

}  // namespace logview::testing
