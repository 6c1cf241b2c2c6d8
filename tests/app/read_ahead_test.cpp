// The log named on the command line, read while the window is put together:
// the load of that file takes the table, once; every other load reads its own.
#include "app_fixture.h"

#include "app/read_ahead.h"

#include <filesystem>

namespace logview::testing {
namespace {

const std::string tester_log =
    "Tester export\tcell 7\nRec#\tTestTime\tAmps\tVolts\tState\n"
    "1\t0d 00:00:00.0\t2.0\t3.60\tC\n2\t0d 00:00:10.0\t2.0\t3.70\tC\n3\t0d 00:00:20.0\t1.0\t4.00\tD\n";

class ReadAheadTest : public AppFixture {
protected:
    // `path` read ahead to its end, then handed to the window.
    void read_ahead(const std::filesystem::path& path) {
        auto ahead = std::make_unique<ReadAhead>(path);
        ahead->wait();
        app.set_read_ahead(std::move(ahead));
    }
    std::size_t rows_shown() const { return app._last_df() ? app._last_df()->row_count() : 0; }
};

// Gone once it was read ahead, the file still loads: its table is the one read.
TEST_F(ReadAheadTest, TheLoadOfTheFileTakesTheTableReadOnce) {
    const auto path = write_rows("ahead.csv", 12);
    read_ahead(path);
    std::filesystem::remove(path);
    app.load_log(path);
    EXPECT_EQ(rows_shown(), 12u);
    EXPECT_TRUE(app.canvas_widget() != nullptr);
    EXPECT_FALSE(app.progress_bar()->isVisible());
    const std::size_t boxes_before = desktop.boxes.size();
    app.load_log(path);  // read now: the file is not there
    ASSERT_EQ(desktop.boxes.size(), boxes_before + 1);
    EXPECT_TRUE(desktop.boxes.back().text.contains(QStringLiteral("не удаётся открыть")))
        << desktop.boxes.back().text.toStdString();
}

// A load of another file reads that one and drops what was read ahead.
TEST_F(ReadAheadTest, ALoadOfAnotherFileDropsIt) {
    const auto ahead = write_rows("ahead.csv", 12);
    read_ahead(ahead);
    std::filesystem::remove(ahead);
    app.load_log(write_rows("other.csv", 7));
    EXPECT_EQ(rows_shown(), 7u);
    app.load_log(ahead);
    EXPECT_EQ(rows_shown(), 7u) << "the file read ahead is gone, and so is its table";
    EXPECT_FALSE(desktop.boxes.empty());
}

// A tester's log is left to the load, which settles its column plan as ever;
// a file that cannot be read fails as the load's own read does.
TEST_F(ReadAheadTest, ATestersLogOrAMissingFileIsTheLoadsAsEver) {
    desktop.next_plan = ColumnPlanAnswer{};
    const auto tester = write_log("tester.txt", tester_log);
    read_ahead(tester);
    app.load_log(tester);
    EXPECT_EQ(desktop.plan_dialogs.size(), 1u);
    EXPECT_EQ(rows_shown(), 3u);

    const auto missing = temp_path("missing.csv");
    app.load_log(missing);
    ASSERT_FALSE(desktop.boxes.empty());
    const QString read_by_the_load = desktop.boxes.back().text;
    read_ahead(missing);
    app.load_log(missing);
    EXPECT_EQ(desktop.boxes.back().text, read_by_the_load);
}

}  // namespace
}  // namespace logview::testing
