// Following a log in the window while a writer appends to it: at the end the
// window shows what a fresh load of the file shows; every other change of the
// file ends following with a notice and nothing lost.
#include "app_fixture.h"

#include "log/text/analysis_report.h"
#include "log/read/log_reader.h"
#include "log/stats/log_statistics.h"
#include "log/table/row_values.h"
#include "log/table/smoothing.h"
#include "log/index/time_positions.h"
#include "log_document.h"
#include "log_follower.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace logview::testing {
namespace {

void append(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::app).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

const std::string header = "elapsed_hms,current_A,note,temperature_C\r\n";

// Rows with CRLF pairs, lone CRs, UTF-8 sequences and quoted fields, sign changes for the phases.
std::string rows(int first, int count) {
    std::string out;
    for (int i = first; i < first + count; ++i) {
        const std::string time = "0:" + std::to_string(10 + i / 60) + ":" + std::to_string(10 + i % 60 / 10) +
                                 std::to_string(i % 10);
        const std::string current = std::to_string(i / 40 % 2 == 0 ? 2 : -2) + "." + std::to_string(i % 10);
        const std::string note = i % 3 == 0 ? "\"ток, \"\"А\"\"\r\nещё\"" : i % 3 == 1 ? "€" : "";
        out += time + "," + current + "," + note + "," + std::to_string(20 + i % 9) + (i % 4 == 0 ? "\r" : "\r\n");
    }
    return out;
}

class LogFollowerTest : public AppFixture {
protected:
    LogFollower& follower() { return *app.follower(); }

    void expect_window_shows_a_fresh_read(const std::filesystem::path& path) {
        const LogTable fresh = read_log(path, {});
        const LogTable& shown = *app._last_df();
        ASSERT_EQ(shown.row_count(), fresh.row_count());
        for (std::size_t c = 0; c < fresh.column_names().size(); ++c)
            for (std::size_t row = 0; row < fresh.row_count(); ++row) {
                const auto a = shown.numeric(fresh.column_names()[c]), b = fresh.numeric(fresh.column_names()[c]);
                if (b.empty())
                    ASSERT_EQ(shown.text_cell(c, row), fresh.text_cell(c, row)) << "column " << c << " row " << row;
                else
                    ASSERT_TRUE(a[row] == b[row] || (std::isnan(a[row]) && std::isnan(b[row]))) << "row " << row;
            }
        EXPECT_EQ(app.label_stats()->text(), statistics_summary(fresh));
        EXPECT_EQ(analysis_tables(*app.analysis(), ',', TableNumbers::exact),
                  analysis_tables(analyse_log(fresh), ',', TableNumbers::exact));
        EXPECT_EQ(app.canvas_widget()->current_curve().size(), fresh.row_count());
    }
};

TEST_F(LogFollowerTest, WindowFollowingAWriterEndsEqualToAFreshLoad) {
    const auto path = write_log("growing.csv", header + rows(0, 30));
    app.load_log(path);
    app.set_ma_type(SmoothingMode::MA10);  // the smoothing in force follows too
    app.apply_ma_filter();
    QAction* toggle = follower().follow_action();
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->isChecked()) << "off after every load";
    toggle->trigger();
    ASSERT_TRUE(follower().following());

    // Pieces of 1 to 13 bytes: cuts land inside CRLF pairs, UTF-8 sequences and quoted fields.
    const std::string appended = rows(30, 150);
    std::atomic<bool> written{false};
    std::thread writer([&] {
        std::size_t at = 0;
        for (std::size_t size = 1; at < appended.size(); size = size % 13 + 1) {
            append(path, std::string_view(appended).substr(at, size));
            at += size;
            if (at % 41 < 13) std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the window looks in between
        }
        written = true;
    });
    while (!written) QTest::qWait(20);  // the window follows meanwhile
    writer.join();
    follower().look_now();
    // The view showed the end of the log: it slid along to the newest row.
    ASSERT_FALSE(app.canvas_widget()->visible_rows().empty());
    EXPECT_EQ(app.canvas_widget()->visible_rows().back().end, app._last_df()->row_count());

    toggle->trigger();  // off: what was read is shown, the phases brought up to date
    EXPECT_FALSE(follower().following());
    expect_window_shows_a_fresh_read(path);
    const std::vector<double> smoothed = smooth_current(current_series(read_log(path, {})), 10);
    EXPECT_EQ(values_of(app.canvas_widget()->current_curve()), smoothed);
    EXPECT_FALSE(follower().notice()->isVisible());
}

TEST_F(LogFollowerTest, TheKeyFOverTheChartTogglesFollowing) {
    app.load_log(write_rows("keys.csv", 20));
    app.canvas_widget()->setFocus();
    QTest::keyClick(app.canvas_widget(), Qt::Key_F);
    EXPECT_TRUE(follower().following());
    QTest::keyClick(app.canvas_widget(), Qt::Key_F);
    EXPECT_FALSE(follower().following());
}

struct EndCase {
    const char* name;
    std::function<void(const std::filesystem::path&)> change;
    std::size_t rows_after;  // rows of the table when following has ended
    const char* notice_part;
};

void PrintTo(const EndCase& row, std::ostream* out) { *out << row.name; }

class FollowEndTest : public LogFollowerTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(FollowEndTest, StopsKeepsWhatIsShownAndOffersAReload) {
    const EndCase& c = GetParam();
    const auto path = write_log("ending.csv", header + rows(0, 20));
    app.load_log(path);
    follower().follow_action()->trigger();
    const QString summary_before = app.label_stats()->text();
    c.change(path);
    follower().look_now();

    EXPECT_FALSE(follower().following());
    EXPECT_FALSE(follower().follow_action()->isChecked());
    EXPECT_EQ(app._last_df()->row_count(), c.rows_after);
    if (c.rows_after == 20) {
        EXPECT_EQ(app.label_stats()->text(), summary_before);
    }
    ASSERT_TRUE(follower().notice()->isVisible());
    EXPECT_TRUE(follower().notice_label()->text().contains(QString::fromUtf8(c.notice_part)))
        << follower().notice_label()->text().toStdString();

    // The logger starts a new file under the name; the notice's button loads it.
    write_log("ending.csv", header + rows(0, 7));
    follower().btn_reload()->click();
    EXPECT_TRUE(desktop.boxes.empty());
    EXPECT_EQ(app._last_df()->row_count(), 7u);
    EXPECT_FALSE(follower().notice()->isVisible());
    EXPECT_FALSE(follower().follow_action()->isChecked()) << "off after every load";
}

INSTANTIATE_TEST_SUITE_P(
    Ends, FollowEndTest,
    ::testing::Values(
        EndCase{.name = "truncated",
                .change = [](const std::filesystem::path& p) { std::filesystem::resize_file(p, header.size() + 20); },
                .rows_after = 20, .notice_part = "короче"},
        EndCase{.name = "replaced_by_rename",
                .change =
                    [](const std::filesystem::path& p) {
                        const auto other = p.string() + ".new";
                        std::ofstream(other, std::ios::binary) << header + rows(0, 25);
                        std::filesystem::rename(other, p);
                    },
                .rows_after = 20, .notice_part = "заменён"},
        EndCase{.name = "bad_row_appended",
                .change = [](const std::filesystem::path& p) { append(p, rows(20, 3) + "0:20:00,1,a,2,3\n" + rows(24, 2)); },
                .rows_after = 23, .notice_part = "не читается"}),
    [](const auto& row) { return std::string(row.param.name); });

struct GrowthCase {
    const char* name;
    std::string appended;  // to a log of the rows 0:10:10 to 0:10:29
    bool counts_on;        // the positions only grow; otherwise they are found afresh
};

void PrintTo(const GrowthCase& row, std::ostream* out) { *out << row.name; }

class DocumentGrowthTest : public LogFollowerTest, public ::testing::WithParamInterface<GrowthCase> {};

// The positions the document found at the load, which the chart only reads,
// grow where they are (on a long log a copy would be hundreds of megabytes
// more while following), and the chart draws them grown: as a fresh reading
// of the grown log places its rows.
TEST_P(DocumentGrowthTest, ChartDrawsTheDocumentsPositionsGrownInPlace) {
    const GrowthCase& c = GetParam();
    const auto path = write_log("growth.csv", "elapsed_hms,current_A,temperature_C\n" + [] {
        std::string text;
        for (int i = 0; i < 20; ++i) text += "0:10:" + std::to_string(10 + i) + "," + std::to_string(i % 5 - 2) + ",25\n";
        return text;
    }());
    app.load_log(path);
    const std::shared_ptr<const TimePositions> found = app.document()->positions();
    ASSERT_TRUE(found);
    ASSERT_EQ(app.canvas_widget()->series().positions, found) << "found by the document, read by the chart";
    follower().follow_action()->trigger();
    append(path, c.appended);
    follower().look_now();
    ASSERT_TRUE(follower().following()) << follower().notice_label()->text().toStdString();

    const LogTable fresh = read_log(path, {});
    const TimePositions expected = compute_time_positions(*fresh.text(columns::elapsed_hms));
    const TimePositions& grown = *app.document()->positions();
    EXPECT_EQ(std::vector<std::uint32_t>(grown.x.begin(), grown.x.end()),
              std::vector<std::uint32_t>(expected.x.begin(), expected.x.end()));
    EXPECT_EQ(grown.non_decreasing, expected.non_decreasing);
    EXPECT_EQ(grown.run_starts, expected.run_starts);
    ASSERT_EQ(grown.labels->size(), expected.labels->size());
    for (std::size_t p = 0; p < expected.labels->size(); ++p) EXPECT_EQ((*grown.labels)[p], (*expected.labels)[p]);
    EXPECT_EQ(grown.non_decreasing, c.counts_on);
    EXPECT_EQ(app.canvas_widget()->series().positions, app.document()->positions());
    EXPECT_EQ(app.canvas_widget()->current_curve().size(), fresh.row_count());
    EXPECT_EQ(app.document()->positions(), found) << "grown where they are, not copied";
}

INSTANTIATE_TEST_SUITE_P(
    Growths, DocumentGrowthTest,
    ::testing::Values(GrowthCase{.name = "counting_on", .appended = "0:10:30,1,25\n0:10:30,2,25\n0:10:31,3,25\n", .counts_on = true},
                      GrowthCase{.name = "going_back", .appended = "0:10:31,1,25\n0:10:15,2,25\n0:10:32,3,25\n", .counts_on = false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(LogFollowerTest, ANewLoadStopsFollowingAtOnce) {
    const auto first = write_log("first.csv", header + rows(0, 20));
    app.load_log(first);
    follower().follow_action()->trigger();
    app.load_log(write_rows("second.csv", 10));
    EXPECT_FALSE(follower().following());
    EXPECT_FALSE(follower().follow_action()->isChecked());
    append(first, rows(20, 5));
    QTest::qWait(1200);  // a look of the old watch would come within a second
    EXPECT_EQ(app._last_df()->row_count(), 10u);
    EXPECT_FALSE(follower().notice()->isVisible());
}

}  // namespace
}  // namespace logview::testing
