// Broken, hostile and odd files, each opened through the load button's
// workflow in a window that already shows a good log: what box the user gets,
// that the window keeps showing what it showed, and how much memory it took.
#include "robustness_fixture.h"

#include "log/read/log_reader.h"

#include <QObject>
#include <QProgressBar>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace logview::testing {
namespace {

const QString error_title = QStringLiteral("❌ Ошибка");
const std::string failure_frame = "Не удалось загрузить файл:\n";

enum class Outcome { Kept, Loaded };

struct BadFile {
    const char* name;
    // Writes the file (or whatever else) at the given path.
    std::function<void(const std::filesystem::path&)> make;
    Outcome outcome;
    ShownBox::Kind box;  // ignored when `text` is empty and the outcome is Loaded
    QString title;
    // The box text begins with `text` and contains each of `parts`; for a
    // Loaded outcome without a box, `parts` are looked for in the summary.
    std::string text;
    std::vector<std::string> parts;
};

void PrintTo(const BadFile& row, std::ostream* out) { *out << row.name; }

std::function<void(const std::filesystem::path&)> data_file(const std::string& name) {
    return [name](const std::filesystem::path& path) {
        std::filesystem::copy_file(std::filesystem::path(TAVREL_TEST_DATA) / name, path);
    };
}

std::function<void(const std::filesystem::path&)> bytes(std::string content) {
    return [content = std::move(content)](const std::filesystem::path& path) { write_file(path, content); };
}

// A good log of 12000 rows whose row 7000 (line 7001) has a byte that is not UTF-8 in its time label.
std::string invalid_utf8_in_row_7000() {
    std::string text = good_log(12000);
    std::size_t at = 0;
    for (int line = 1; line < 7001; ++line) at = text.find('\n', at) + 1;
    text.insert(at + 3, "\xFF");
    return text;
}

std::string million_field_row() {
    std::string text = good_log(3);
    text.reserve(text.size() + 2'000'000);
    for (int i = 0; i < 1'000'000; ++i) text += i == 0 ? "7" : ",7";
    return text + "\n";
}

std::string million_field_header() {
    std::string text;
    text.reserve(8'000'000);
    for (int i = 0; i < 1'000'000; ++i) text += (i == 0 ? "c" : ",c") + std::to_string(i);
    return text + "\n1\n";
}

// A header of 16 columns over a million rows of one short field each.
std::string short_rows_under_a_wide_header() {
    std::string text = "elapsed_hms,current_A";
    for (int i = 0; i < 14; ++i) text += ",extra" + std::to_string(i);
    text += "\n";
    text.reserve(text.size() + 2'000'000);
    for (int i = 0; i < 1'000'000; ++i) text += "x\n";
    return text;
}

// 200 MB of digits and colons with no line break, after a header or alone.
void huge_line(const std::filesystem::path& path, bool after_header) {
    std::ofstream out(path, std::ios::binary);
    if (after_header) out << "elapsed_hms,current_A,temperature_C\n";
    const std::string block = [] {
        std::string b;
        while (b.size() < (1 << 20)) b += "00:00:01.5";
        b.resize(1 << 20);
        return b;
    }();
    for (int i = 0; i < 200; ++i) out << block;
}

const BadFile bad_files[] = {
    {"ZeroBytes", data_file("empty.csv"), Outcome::Kept, ShownBox::Error, error_title,
     failure_frame + "ParseError: ", {"нет строки заголовка", "файл пуст"}},
    {"HeaderOnly", data_file("header_only.csv"), Outcome::Kept, ShownBox::Warning, QStringLiteral("⚠️"),
     "Файл пуст.", {}},
    {"PngRenamedToCsv", data_file("png_renamed.csv"), Outcome::Kept, ShownBox::Error, error_title,
     failure_frame + "EncodingError: ", {"строка 1", "0x89", "UTF-8"}},
    {"InvalidUtf8InRow7000", bytes(invalid_utf8_in_row_7000()), Outcome::Kept, ShownBox::Error, error_title,
     failure_frame + "EncodingError: ", {"строка 7001", "0xFF", "UTF-8"}},
    // NUL is a character like any other to the reader: the block becomes the
    // last row's time label (4 KiB long) with its current missing.
    {"NulBlockAtTheEnd", data_file("nul_tail.csv"), Outcome::Loaded, ShownBox::Error, "", "",
     {"Макс (+): 1.50 А", "Max: 20.1°C"}},
    {"Utf16WithByteOrderMark", data_file("utf16_bom.csv"), Outcome::Kept, ShownBox::Error, error_title,
     failure_frame + "EncodingError: ", {"строка 1", "0xFF", "UTF-8"}},
    {"UnterminatedQuote", data_file("unterminated_quote.csv"), Outcome::Kept, ShownBox::Error, error_title,
     failure_frame + "ParseError: ", {"строка 3", "не закрыто"}},
    {"RowWithMoreFieldsThanHeader", data_file("extra_field.csv"), Outcome::Kept, ShownBox::Error, error_title,
     failure_frame + "ParseError: ", {"строка 4", "полей в строке: 4", "в строке заголовка: 3"}},
    {"RowOfAMillionFields", bytes(million_field_row()), Outcome::Kept, ShownBox::Error, error_title,
     failure_frame + "ParseError: ", {"строка 5", "полей в строке: 1000000", "в строке заголовка: 4"}},
    {"HeaderOfAMillionFields", bytes(million_field_header()), Outcome::Kept, ShownBox::Error, error_title,
     failure_frame + "ParseError: ", {"строка 1", "больше 16384 столбцов"}},
    // The cells short rows lack cost nothing: such a log loads, every current missing.
    {"ShortRowsUnderAWideHeader", bytes(short_rows_under_a_wide_header()), Outcome::Loaded, ShownBox::Error, "", "",
     {"Макс (+): 0.00 А", "Min: —"}},
    // Spreadsheet exports end the header with empty names; only the four known names must be unique.
    {"HeaderEndingInEmptyNames", bytes("elapsed_hms,current_A,temperature_C,,\n0:00:01,1,20,,\n0:00:02,2,21,,\n"),
     Outcome::Loaded, ShownBox::Error, "", "", {"Макс (+): 2.00 А", "Max: 21.0°C"}},
    // A decimal too small for a double is a number, 0, not a missing reading.
    {"TemperatureTooSmallForADouble", bytes("elapsed_hms,current_A,temperature_C\n0:00:01,1,1e-400\n0:00:02,1,25\n"),
     Outcome::Loaded, ShownBox::Error, "", "", {"Min: 0.0°C", "Средн.: 12.5°C"}},
    // Charges past a double's range: the balance is not a number, shown without a sign.
    {"ChargesPastADoublesRange",
     bytes("elapsed_hms,current_A\n0:00:00,1e308\n0:00:01,1e308\n0:00:02,1e308\n0:00:03,-1e308\n0:00:04,-1e308\n"
           "0:00:05,-1e308\n"),
     Outcome::Loaded, ShownBox::Error, "", "", {"Получено: inf А·ч", "Отдано: inf А·ч", "Чисто: nan А·ч"}},
    {"OneLineOf200MB", [](const std::filesystem::path& p) { huge_line(p, false); }, Outcome::Kept,
     ShownBox::Error, error_title, "Не хватает столбцов: ['elapsed_hms', 'current_A']", {}},
    // One row whose time label is the whole line, its current missing.
    {"HeaderThenOneLineOf200MB", [](const std::filesystem::path& p) { huge_line(p, true); }, Outcome::Loaded,
     ShownBox::Error, "", "", {"Макс (+): 0.00 А", "Min: —"}},
    // A header without a comma and with semicolons: a spreadsheet's export, read with ';' and decimal commas.
    {"SemicolonSeparated", data_file("semicolons.csv"), Outcome::Loaded, ShownBox::Error, "", "",
     {"Макс (+): 1.50 А", "Мин (−): -1.40 А", "Min: 20.0°C", "Max: 20.1°C"}},
    {"DecimalCommaSemicolonSeparated", data_file("decimal_comma_semicolons.csv"), Outcome::Loaded, ShownBox::Error,
     "", "", {"Макс (+): 1.50 А", "Мин (−): -1.40 А", "Min: 20.0°C", "Max: 20.1°C"}},
    // Any other separator: the header is one field; decimal commas split the rows, and the box says what is read.
    {"TabSeparatedWithDecimalCommas", bytes("elapsed_hms\tcurrent_A\n00:00:01\t1,5\n"), Outcome::Kept,
     ShownBox::Error, error_title, failure_frame + "ParseError: ",
     {"строка 2", "полей в строке: 2", "разделитель значений — запятая (или точка с запятой)"}},
    // Quoted decimal commas are fields that are not numbers: missing, so no current and no temperature.
    {"DecimalCommaQuoted", data_file("decimal_comma_quoted.csv"), Outcome::Loaded, ShownBox::Error, "", "",
     {"Макс (+): 0.00 А", "Мин (−): 0.00 А", "Min: —", "Max: —"}},
    // 1e400, inf, -nan and 0x1A are not finite decimal numbers: missing; the rest counts.
    {"OddNumbers", data_file("odd_numbers.csv"), Outcome::Loaded, ShownBox::Error, "", "",
     {"Макс (+): 2.00 А", "Мин (−): -1.00 А", "Min: 20.0°C", "Max: 30.0°C"}},
    {"PathIsAFolder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }, Outcome::Kept,
     ShownBox::Error, error_title, failure_frame + "OpenError: ", {"это папка"}},
    // Reading these never ends (or never starts): refused at once, the window free.
    {"DevZero", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }, Outcome::Kept,
     ShownBox::Error, error_title, failure_frame + "OpenError: ", {"не обычный файл"}},
    {"CharacterDevice", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/null", p); },
     Outcome::Kept, ShownBox::Error, error_title, failure_frame + "OpenError: ", {"не обычный файл"}},
    {"FifoWithoutAWriter", [](const std::filesystem::path& p) { ::mkfifo(p.c_str(), 0600); }, Outcome::Kept,
     ShownBox::Error, error_title, failure_frame + "OpenError: ", {"не обычный файл"}},
    {"NoSuchFile", [](const std::filesystem::path&) {}, Outcome::Kept, ShownBox::Error, error_title,
     failure_frame + "OpenError: ", {"не удаётся открыть", "нет такого файла или папки"}},
};

class BadFileCorpus : public LoadedWindow, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadFileCorpus, AnswersWithABoxAndKeepsTheWindow) {
    const BadFile& row = GetParam();
    load_good_log_and_smooth();
    const Shown before = Shown::of(app);

    const auto path = folder / (std::string(row.name) + ".csv");
    row.make(path);
    std::error_code ignored;
    const auto size = std::filesystem::is_regular_file(path) ? std::filesystem::file_size(path, ignored) : 0;

    const bool measured = reset_peak_rss();
    const long rss_before = rss_kb();
    const std::vector<ShownBox> boxes = load(path);
    const long peak_growth = peak_rss_kb() - rss_before;
    std::printf("[ memory ] %s: %llu bytes, peak RSS grew %ld KiB during the load\n", row.name,
                static_cast<unsigned long long>(size), peak_growth);
    // A few times the file's size, above what the window itself may use for a
    // small load. Not under ASan, whose redzones, quarantine and shadow memory
    // multiply what small allocations take.
    if (measured && memory_is_measurable) {
        EXPECT_LE(peak_growth, static_cast<long>(4 * size / 1024) + 64 * 1024) << "KiB";
    }

    EXPECT_FALSE(app.progress_bar()->isVisible());
    EXPECT_EQ(chart_area_widgets(app), 2) << "one canvas and one toolbar";

    if (row.outcome == Outcome::Kept) {
        ASSERT_EQ(boxes.size(), 1u);
        const ShownBox& box = boxes[0];
        EXPECT_EQ(box.kind, row.box);
        EXPECT_EQ(box.title, row.title);
        const std::string text = box.text.toStdString();
        EXPECT_EQ(text.rfind(row.text, 0), 0u) << text;
        for (const std::string& part : row.parts) EXPECT_NE(text.find(part), std::string::npos) << text;
        EXPECT_TRUE(box.bar_visible) << "the bar stays up while the box is open";
        expect_untouched(before, app);
    } else {
        EXPECT_TRUE(boxes.empty()) << boxes[0].text.toStdString();
        const Shown now = Shown::of(app);
        EXPECT_NE(now.rows, before.rows);
        EXPECT_EQ(now.smoothing, SmoothingMode::Off);
        EXPECT_TRUE(app.rb_ma_none()->isChecked());
        EXPECT_TRUE(now.canvas && now.canvas != before.canvas);
        const std::string stats = now.stats.toStdString();
        for (const std::string& part : row.parts) EXPECT_NE(stats.find(part), std::string::npos) << stats;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, BadFileCorpus, ::testing::ValuesIn(bad_files),
                         [](const ::testing::TestParamInfo<BadFile>& row) { return std::string(row.param.name); });

// ---- a file that changes while it is read -------------------------------------------

// Big enough that the first chunk is parsed before the reader's first buffer runs out.
constexpr int changing_rows = 100'000;

class ChangingFile : public LoadedWindow {
protected:
    // Runs `change` on the file once, when the first progress report arrives:
    // after the line count, in the middle of the parse.
    std::vector<ShownBox> load_changing(const std::filesystem::path& path, std::function<void()> change) {
        bool changed = false;
        const auto connection = QObject::connect(app.progress_bar(), &QProgressBar::valueChanged, [&](int value) {
            if (value > 0 && !changed) {
                changed = true;
                change();
            }
        });
        auto boxes = load(path);
        QObject::disconnect(connection);
        EXPECT_TRUE(changed) << "no progress report came during the parse";
        return boxes;
    }
};

// The reader takes a file as it is when it gets there: one that grows loads
// the new rows too. A file cut short or rewritten while it is read is checked
// at the reader's own steps, one deterministic run a case, in
// tests/log/read/changing_file_test.cpp.
TEST_F(ChangingFile, ReplacedByAnotherFileReadsTheOneOpened) {
    load_good_log_and_smooth();
    const auto path = folder / "replaced.csv";
    write_file(path, good_log(changing_rows));
    const auto other = folder / "other.csv";
    write_file(other, good_log(10, 3));

    // A logger that writes a new file and renames it over the old one.
    const auto boxes = load_changing(path, [&] { std::filesystem::rename(other, path); });
    EXPECT_TRUE(boxes.empty());
    ASSERT_TRUE(app._last_df());
    EXPECT_EQ(app._last_df()->row_count(), static_cast<std::size_t>(changing_rows));
    EXPECT_EQ(app.var_ma_type(), SmoothingMode::Off);
}

TEST_F(ChangingFile, GrowingDuringTheParseLoadsTheNewRowsToo) {
    load_good_log_and_smooth();
    const auto path = folder / "growing.csv";
    write_file(path, good_log(changing_rows));

    // A logger still appending rows, one of them not even text.
    const auto boxes = load_changing(path, [&] {
        std::ofstream(path, std::ios::binary | std::ios::app) << "99:00:00,1,20\n99:00:01,\xFF,20\n";
    });
    EXPECT_TRUE(boxes.empty()) << boxes[0].text.toStdString();
    ASSERT_TRUE(app._last_df());
    EXPECT_EQ(app._last_df()->row_count(), static_cast<std::size_t>(changing_rows) + 2);
    EXPECT_TRUE(std::isnan(app._last_df()->current_A().back()));
    EXPECT_FALSE(app.progress_bar()->isVisible());
}

// ---- a file the user may not read -------------------------------------------------------

// As root every file is readable, so the check runs in a child process of
// this test program that has given up root for the user "nobody".
constexpr const char* unprivileged_child = "ROBUSTNESS_UNPRIVILEGED_CHILD";

using Permissions = LoadedWindow;

TEST_F(Permissions, FileWithoutReadPermissionAsAnOrdinaryUser) {
    const char* child_folder = std::getenv(unprivileged_child);
    if (child_folder == nullptr && ::geteuid() == 0) {
        const auto good = folder / "good.csv";
        const auto locked = folder / "locked.csv";
        write_file(good, good_log(200));
        write_file(locked, good_log(200));
        ::chmod(good.c_str(), 0644);
        ::chmod(locked.c_str(), 0000);
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        const std::string filter = "--gtest_filter=" +
                                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) +
                                   "." + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Everything the child needs is made before fork(): after it, only exec.
        std::vector<std::string> variables{std::string(unprivileged_child) + "=" + folder.path().string()};
        for (char** v = environ; *v != nullptr; ++v) variables.emplace_back(*v);
        std::vector<char*> envp;
        for (std::string& v : variables) envp.push_back(v.data());
        envp.push_back(nullptr);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::execle("/usr/bin/setpriv", "setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                     self.c_str(), filter.c_str(), static_cast<char*>(nullptr), envp.data());
            ::_exit(127);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // setpriv's own codes: 127 when it is missing, 126 when "nobody" may not
        // run this program (a checkout in a folder only root can enter).
        if (WIFEXITED(status) && (WEXITSTATUS(status) == 127 || WEXITSTATUS(status) == 126))
            GTEST_SKIP() << "cannot run " << self << " as the user nobody (exit " << WEXITSTATUS(status) << ")";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the unprivileged run failed";
        return;
    }
    const std::filesystem::path dir = child_folder ? std::filesystem::path(child_folder) : folder.path();
    if (child_folder == nullptr) {
        write_file(dir / "good.csv", good_log(200));
        write_file(dir / "locked.csv", good_log(200));
        ::chmod((dir / "locked.csv").c_str(), 0000);
    }
    ASSERT_TRUE(load(dir / "good.csv").empty());
    app.rb_ma_10()->click();
    const Shown before = Shown::of(app);
    const auto boxes = load(dir / "locked.csv");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, error_title);
    const std::string text = boxes[0].text.toStdString();
    EXPECT_EQ(text.rfind(failure_frame + "OpenError: ", 0), 0u) << text;
    EXPECT_NE(text.find(": нет прав доступа"), std::string::npos) << text;
    EXPECT_NE(text.find("locked.csv"), std::string::npos) << text;
    expect_untouched(before, app);
}

}  // namespace
}  // namespace logview::testing
