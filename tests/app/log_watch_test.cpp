// Watching a log that is still written: growth told, gathered, and every other change ending the watch.
#include "log_watch.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <string>

namespace logview {
namespace {

// Each test writes a log in a temporary folder, hands its identity to a LogWatch and then changes
// the file, waiting in the Qt event loop for the watch's signals. Appends lead to grew, a
// shortened file to ended, and a stopped watch must stay silent.
class LogWatchTest : public ::testing::Test {
protected:
    void append(const std::string& bytes) { std::ofstream(path, std::ios::binary | std::ios::app) << bytes; }

    QTemporaryDir folder;
    std::filesystem::path path = folder.filePath(QStringLiteral("log.csv")).toStdString();
};

TEST_F(LogWatchTest, TellsGrowthGatheredAndAtMostEveryGap) {
    append("elapsed_hms,current_A\n0:00:01,1\n");
    LogWatch watch(path, identify_file(path), nullptr, 400);
    QSignalSpy grew(&watch, &LogWatch::grew);
    append("0:00:02,2\n");
    ASSERT_TRUE(grew.wait(3000));
    QElapsedTimer clock;
    clock.start();
    // The event loop does not run between these appends, so the spy can first see their signal in
    // the wait below.
    for (int i = 0; i < 5; ++i) append("0:00:03,3\n");
    ASSERT_TRUE(grew.wait(3000));
    // The clock starts once the first signal has arrived, so 300 leaves slack under the 400 passed
    // to the watch.
    EXPECT_GE(clock.elapsed(), 300) << "a second growth waits for the gap";
    EXPECT_EQ(watch.known().size, std::filesystem::file_size(path));
    // Longer than the gap, so a late third signal would be counted.
    QTest::qWait(600);
    EXPECT_EQ(grew.size(), 2) << "five appends in a row were told together";
}

TEST_F(LogWatchTest, TruncationEndsTheWatch) {
    append("elapsed_hms,current_A\n0:00:01,1\n0:00:02,2\n");
    LogWatch watch(path, identify_file(path));
    QSignalSpy ended(&watch, &LogWatch::ended);
    // Cuts the 42 bytes identified above to 10.
    std::filesystem::resize_file(path, 10);
    ASSERT_TRUE(ended.wait(3000));
    EXPECT_EQ(ended.front().front().value<FileChange>(), FileChange::shrunk);
    EXPECT_FALSE(watch.active());
}

TEST_F(LogWatchTest, StoppedWatchTellsNothing) {
    append("elapsed_hms,current_A\n0:00:01,1\n");
    LogWatch watch(path, identify_file(path));
    QSignalSpy grew(&watch, &LogWatch::grew);
    watch.stop();
    append("0:00:02,2\n");
    QTest::qWait(1300);
    EXPECT_TRUE(grew.isEmpty());
}

}  // namespace
}  // namespace logview
