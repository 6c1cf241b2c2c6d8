// Which log is open: the caption above the chart, and a log named on the command line.
#include "app_fixture.h"

#include "app/command_line.h"
#include "log_caption.h"

#include <QLabel>

namespace logview::testing {
namespace {

using OpeningTest = AppFixture;

// Sizes count in thousands, not in 1024s: 7168 bytes read as 7.2 КБ. The unit is settled with
// rounding in mind: 999960 bytes would round to 1000.0 КБ, so they become 1.0 МБ. The row counts
// cover the three Russian plural forms, and 201 takes the form used for one.
TEST(LogCaptionTest, NameSizeAndRowsGrouped) {
    const struct {
        std::uint64_t bytes;
        std::size_t rows;
        const char* text;
    } cases[] = {
        {374'312'345, 10'000'000, "имя.csv — 374.3 МБ, 10 000 000 строк"},
        {7'168, 201, "имя.csv — 7.2 КБ, 201 строка"},
        {999, 3, "имя.csv — 999 Б, 3 строки"},
        {999'960, 1'234, "имя.csv — 1.0 МБ, 1 234 строки"},
        {4'200'000'000, 112'000'000, "имя.csv — 4.2 ГБ, 112 000 000 строк"},
    };
    // No-break spaces in the caption become plain ones before the comparison, so the expected
    // texts can be typed with ordinary spaces.
    for (const auto& c : cases)
        EXPECT_EQ(log_caption(QStringLiteral("имя.csv"), c.bytes, c.rows).replace(QChar(0x00A0), QLatin1Char(' ')),
                  QString::fromUtf8(c.text));
}

TEST_F(OpeningTest, TheCaptionNamesTheLogShown) {
    EXPECT_FALSE(app.caption_line()->isVisible()) << "no log yet";
    const std::filesystem::path log = write_rows("first.csv", 12);
    app.load_log(log);
    ASSERT_TRUE(app.caption_line()->isVisible());
    const auto bytes = std::filesystem::file_size(log);
    EXPECT_EQ(app.caption_line()->text(), log_caption(QStringLiteral("first.csv"), bytes, 12));
    EXPECT_TRUE(app.caption_line()->text().startsWith(QStringLiteral("first.csv — ")));
    app.load_log(temp_path("missing.csv"));
    EXPECT_TRUE(app.caption_line()->text().startsWith(QStringLiteral("first.csv — "))) << "a failed load changes nothing";
}

// An empty refusal means the arguments were accepted, so an empty list gives neither a log nor a
// refusal. After a bare -- a leading dash belongs to a file name, while --bogus on its own is
// refused.
TEST(CommandLineTest, OneLogAtMost) {
    const struct {
        QStringList arguments;
        std::optional<std::filesystem::path> log;
        bool refused;
    } cases[] = {
        {{}, std::nullopt, false},
        {{"a.csv"}, "a.csv", false},
        {{"--", "-odd.csv"}, "-odd.csv", false},
        {{"журнал.csv"}, "журнал.csv", false},
        {{"a.csv", "b.csv"}, std::nullopt, true},
        {{"--bogus"}, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CommandLine line = parse_command_line(c.arguments);
        EXPECT_EQ(line.log, c.log);
        EXPECT_EQ(!line.refusal.empty(), c.refused) << line.refusal;
    }
    EXPECT_NE(parse_command_line({"a.csv", "b.csv"}).refusal.find("'b.csv'"), std::string::npos) << "names the file left out";
}

}  // namespace
}  // namespace logview::testing
