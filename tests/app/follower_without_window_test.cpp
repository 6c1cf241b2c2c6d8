// The follower on its own, without the window: a document, a toolbar and the
// view's callbacks are all it works with, and it tells them what it does.
#include <gtest/gtest.h>

#include "chart/chart_types.h"
#include "log/read/log_reader.h"
#include "log/read/row_lines.h"
#include "log_document.h"
#include "log_follower.h"
#include "support/temp_folder.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace logview::testing {
namespace {

// The toolbar a chart gives the window, without a chart: its tools are plain actions.
class PlainToolbar final : public chart::ChartToolbar {
public:
    QAction* add_tool(const chart::ChartTool& tool) override {
        QAction* action = addAction(tool.text);
        action->setCheckable(tool.checkable);
        return action;
    }
};

std::string rows(int first, int count) {
    std::string out;
    for (int i = first; i < first + count; ++i)
        out += "0:10:" + std::to_string(10 + i) + "," + std::to_string(i % 4 - 2) + ",25\n";
    return out;
}

// What the follower told its view, call by call.
struct ToldView {
    std::unique_ptr<LogDocument> document;
    std::vector<std::size_t> appended;  // first_changed of each growth told
    int range_lines = 0;
    int analyses = 0;
    bool phases_shown = false;
    std::vector<std::filesystem::path> reloads;

    FollowedView view() {
        return {
            .document = [this] { return document.get(); },
            .rows_appended = [this](std::size_t first_changed) { appended.push_back(first_changed); },
            .phases_shown = [this] { return phases_shown; },
            .reanalyse = [this] { ++analyses; },
            .update_range_line = [this] { ++range_lines; },
            .reload = [this](const std::filesystem::path& path) { reloads.push_back(path); },
            .rows_skipped = {},
            .skipped_while_following = {},
        };
    }
};

class FollowerWithoutWindowTest : public ::testing::Test {
protected:
    void load(const std::string& bytes, bool charted) {
        test_support::write_file(path, bytes);
        RowPlaces places;
        LogTable table = read_log(path, {}, places);
        told.document = std::make_unique<LogDocument>(std::move(table), std::move(places));
        told.document->find_positions();
        if (charted) told.document->set_charted();
        follower.attach(toolbar, path);
    }
    void append(const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
    }

    test_support::TempFolder folder;
    const std::filesystem::path path = folder / "log.csv";
    const std::string header = "elapsed_hms,current_A,temperature_C\n";
    ToldView told;
    QWidget notice_parent;
    PlainToolbar toolbar;
    LogFollower follower{told.view(), notice_parent};
};

// Rows appended grow the document and are told to the view: first where they
// begin, then the range line; the phases once they are shown again.
TEST_F(FollowerWithoutWindowTest, GrowsTheDocumentAndTellsTheView) {
    load(header + rows(0, 10), true);
    follower.follow_action()->trigger();
    ASSERT_TRUE(follower.following());
    append(rows(10, 5));
    follower.look_now();

    EXPECT_EQ(told.document->table()->row_count(), 15u);
    EXPECT_EQ(told.document->positions()->x.size(), 15u);
    EXPECT_EQ(told.document->summary().rows(), 15u);
    EXPECT_EQ(told.appended, (std::vector<std::size_t>{10}));
    EXPECT_GE(told.range_lines, 1);
    EXPECT_EQ(told.analyses, 0) << "the phases are not on screen";

    follower.follow_action()->trigger();  // off: the phases of what was appended, now
    EXPECT_FALSE(follower.following());
    EXPECT_EQ(told.analyses, 1);
    EXPECT_FALSE(follower.notice()->isVisibleTo(&notice_parent));

    // The document knows where the appended rows lie, to copy them back.
    const std::filesystem::path out = folder / "rows.csv";
    std::string message;
    ASSERT_EQ(copy_row_lines(told.document->row_places(), 8, 14, out, message), RowLinesResult::written) << message;
    EXPECT_EQ(test_support::read_file(out), header + rows(8, 7));
}

// Following that cannot start or has to end says why in the notice, and its
// button asks the view to load the log again.
TEST_F(FollowerWithoutWindowTest, TellsWhyItStopsAndOffersAReload) {
    struct Case {
        const char* name;
        bool charted;
        std::function<void()> change;  // while following; none: it never starts
        const char* notice_part;
    };
    const Case cases[] = {
        {"the chart shows another log", false, {}, "прежний журнал"},
        {"the file cut short", true, [&] { std::filesystem::resize_file(path, header.size() + 20); }, "короче"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        told.reloads.clear();
        load(header + rows(0, 10), c.charted);
        follower.follow_action()->trigger();
        if (c.change) {
            c.change();
            follower.look_now();
        }
        EXPECT_FALSE(follower.following());
        EXPECT_EQ(told.document->table()->row_count(), 10u);
        EXPECT_TRUE(follower.notice()->isVisibleTo(&notice_parent));
        EXPECT_TRUE(follower.notice_label()->text().contains(QString::fromUtf8(c.notice_part)))
            << follower.notice_label()->text().toStdString();
        follower.btn_reload()->click();
        EXPECT_EQ(told.reloads, (std::vector<std::filesystem::path>{path}));
    }
}

}  // namespace
}  // namespace logview::testing
