// Many logs in one call of tavrel-report: folders, JSON Lines, tables, exit codes.
#include "batch.h"
#include "report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "log/analysis/log_analysis.h"
#include "log/read/log_reader.h"
#include "log/text/analysis_report.h"
#include "log/util/hms_text.h"
#include "support/temp_folder.h"

namespace logview::report {
namespace {

using test_support::TempFolder;
using test_support::write_file;

// What one call of run left behind, with both streams as text, so that a batch can be compared
// byte for byte with calls on single files.
struct ToolRun {
    int code;
    std::string out;
    std::string err;
};

// The views point into the caller's strings, so texts must live until run returns; a braced list
// written in the call does. The result holds copies of the output, so it does not depend on the
// two streams.
ToolRun run_with(const std::vector<std::string>& texts, const RunOptions& options = {}) {
    const std::vector<std::string_view> arguments(texts.begin(), texts.end());
    std::ostringstream out, err;
    const int code = run(arguments, out, err, options);
    return {code, out.str(), err.str()};
}

// std::getline drops the line ends, and a final one adds no empty entry: "a\nb\n" gives two lines,
// as "a\nb" does. Empty lines in between are kept and count.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

const std::string sample = std::string(TAVREL_EXAMPLES) + "/charge_discharge_cycle.csv";

// Logs of every outcome in a folder, with files and a folder that are no logs by their names.
class BatchFolder : public ::testing::Test {
protected:
    // The first letters fix the order by name, so the tests can find a result by its index. The
    // logs under a and b are good; c, d and e fail in three ways: a bad row, a missing column and
    // no rows at all.
    void SetUp() override {
        std::filesystem::copy_file(sample, folder / "b_cycle.csv");
        std::filesystem::copy_file(std::string(TAVREL_EXAMPLES) + "/no_temperature.csv", folder / "a_plain.txt");
        // Three fields under a header of two columns, which makes the row a parse error.
        write_file(folder / "c_broken.tsv", "elapsed_hms,current_A\n0:00:01,1,2\n");
        write_file(folder / "d_missing.mpt", "x,current_A\n1,2\n");
        write_file(folder / "e_empty.042", "elapsed_hms,current_A\n");
        write_file(folder / "notes.md", "not a log\n");
        write_file(folder / "log.csv.bak", "not a log\n");
        // A folder with the name of a log, holding a good log. A search that took it for a file,
        // or went down into it, would add an entry and break the counts the tests expect.
        std::filesystem::create_directory(folder / "inner.csv");
        write_file(folder / "inner.csv" / "deeper.csv", "elapsed_hms,current_A\n0:00:00,1\n");
    }
    std::string at(const char* name) const { return (folder / name).string(); }

    // Built before SetUp fills it; GoogleTest makes a new fixture object for each test.
    TempFolder folder;
};

TEST_F(BatchFolder, JsonLinesOneLinePerFileInNameOrderTheReportsByteForByte) {
    const ToolRun batch = run_with({"--json", folder.path().string()});
    EXPECT_EQ(batch.code, exit_not_analysable) << "the highest of 0, 1 and 2";
    EXPECT_EQ(batch.err, "");
    const std::vector<std::string> lines = lines_of(batch.out);
    // Fatal on a mismatch, because the checks below index the lines up to 4.
    ASSERT_EQ(lines.size(), 5u) << batch.out;
    for (const char* name : {"a_plain.txt", "b_cycle.csv"}) {
        const ToolRun alone = run_with({"--json", at(name)});
        ASSERT_EQ(alone.code, exit_ok);
        const std::string line = lines[name[0] == 'a' ? 0 : 1];
        // A single call ends its JSON with a line end. It is cut off here, so that the report can
        // stand inside the object of its line; everything else must be the same to the byte.
        EXPECT_EQ(line, "{\"path\":" + json_text(at(name)) + ",\"outcome\":\"ok\",\"report\":" +
                            alone.out.substr(0, alone.out.size() - 1) + "}");
    }
    // rfind with position 0 finds the text only at the very start, so a result of 0 means "starts
    // with". The parser's own message is left open.
    EXPECT_EQ(lines[2].rfind("{\"path\":" + json_text(at("c_broken.tsv")) +
                                 ",\"outcome\":\"failure\",\"kind\":\"ParseError\",\"message\":\"",
                             0),
              0u)
        << lines[2];
    // The log does have current_A, so the list names elapsed_hms alone, and this outcome carries
    // no kind or message.
    EXPECT_EQ(lines[3], "{\"path\":" + json_text(at("d_missing.mpt")) +
                            ",\"outcome\":\"missing_columns\",\"missing\":[\"elapsed_hms\"]}");
    EXPECT_EQ(lines[4], "{\"path\":" + json_text(at("e_empty.042")) + ",\"outcome\":\"empty\"}");
}

// A tester's log read through its column plan reports as it does alone, the plan included.
TEST(Batch, ALogReadThroughItsPlanReportsAsAlone) {
    const std::string tester = std::string(TAVREL_EXAMPLES) + "/../tests/data/tester_tabs_state.txt";
    const ToolRun alone = run_with({"--json", tester});
    ASSERT_EQ(alone.code, exit_ok) << alone.err;
    // Makes sure the log really goes through a column plan; without one the comparison below would
    // prove nothing about it.
    ASSERT_NE(alone.out.find("\"columns\":{"), std::string::npos);
    const ToolRun batch = run_with({"--json", tester, sample});
    ASSERT_EQ(batch.code, exit_ok) << batch.err;
    // The path is written as it was given, with its ".." left in.
    EXPECT_EQ(lines_of(batch.out).at(0), "{\"path\":" + json_text(tester) + ",\"outcome\":\"ok\",\"report\":" +
                                             alone.out.substr(0, alone.out.size() - 1) + "}");
    // The second log has nothing to say on stderr, so it gets no heading there: a name appears
    // only above text of its own.
    EXPECT_EQ(batch.err, "📄 " + tester + "\n" + alone.err) << "the plan stated as alone, under the file's name";
    // One file is enough for a table: the header and one row.
    const ToolRun table = run_with({"--table", "summary", tester});
    EXPECT_EQ(table.code, exit_ok) << table.err;
    EXPECT_EQ(lines_of(table.out).size(), 2u);
}

// Whatever the number of files read at once, and so of threads each got, the output is the same.
TEST_F(BatchFolder, TheSameOutputWhateverTheFilesReadAtOnce) {
    // Of many chunks, so that its reading shares out the cores it gets: a cycle every 2000 s.
    std::string long_log = "timestamp_ms,elapsed_hms,current_A,temperature_C\n";
    // Each 2000 s hold 1000 s at 2.5 A and then 1000 s at -2.25 A, while the temperature climbs
    // from 20 to 39. Second 2500, for example, is 500 s into its cycle: 2.5 A and 20 + 500 / 100 =
    // 25 °C. The LL literals keep the millisecond stamps out of int, which could not hold them.
    for (int second = 0; second < 30000; ++second)
        long_log += std::to_string(1'700'000'000'000LL + 1000LL * second) + "," + format_hms(std::uint64_t(second)) + "," +
                    (second % 2000 < 1000 ? "2.5" : "-2.25") + "," + std::to_string(20 + second % 2000 / 100) + "\n";
    write_file(folder / "f_long.csv", long_log);
    for (const std::vector<std::string>& mode : {std::vector<std::string>{"--json"}, {"--table", "cycles"}}) {
        std::string first;
        // The run with one file at a time comes first and sets the output that the runs with 2 and
        // 8 must repeat.
        for (const std::size_t at_once : {1u, 2u, 8u}) {
            std::vector<std::string> arguments = mode;
            // The folder is named twice with another log in between, so the order of the output
            // has to come from the arguments and the names, not from which file is finished first.
            for (const std::string& path : {folder.path().string(), sample, folder.path().string()})
                arguments.push_back(path);
            arguments.insert(arguments.end(), {"--capacity", "2.5"});
            const ToolRun result = run_with(arguments, {.files_at_once = at_once});
            EXPECT_EQ(result.code, exit_not_analysable);
            if (first.empty()) first = result.out;
            EXPECT_EQ(result.out, first) << at_once << " at once";
        }
    }
}

TEST_F(BatchFolder, TablesOfLogsAndOfCycles) {
    const ToolRun summary = run_with({"--table", "summary", folder.path().string()});
    EXPECT_EQ(summary.code, exit_not_analysable);
    const std::vector<std::string> rows = lines_of(summary.out);
    ASSERT_EQ(rows.size(), 3u) << "the header and the two logs that could be read";
    EXPECT_EQ(rows[0].rfind("path,total_in,total_out,net_balance,", 0), 0u) << rows[0];
    EXPECT_NE(rows[0].find(",temp_mean,interval_source,rows,"), std::string::npos) << rows[0];
    EXPECT_EQ(rows[1].rfind(at("a_plain.txt") + ",", 0), 0u);
    // Why the others have no row, on stderr, in the order given.
    const std::vector<std::string> why = lines_of(summary.err);
    // Three lines for c_broken.tsv (its name, the failure, the parser's message) and two each for
    // d_missing.mpt and e_empty.042 (the name and the reason) make 7. Hence the names at 0 and 3
    // and the last reason at 6.
    ASSERT_EQ(why.size(), 7u) << summary.err;
    EXPECT_EQ(why[0], "📄 " + at("c_broken.tsv"));
    EXPECT_EQ(why[1], "Не удалось загрузить файл:");
    EXPECT_EQ(why[3], "📄 " + at("d_missing.mpt"));
    EXPECT_NE(why[4].find("Не хватает столбцов: ['elapsed_hms']"), std::string::npos);
    EXPECT_NE(why[6].find("Файл пуст."), std::string::npos);

    // A cycle a row: b_cycle.csv's one, as its analysis writes it.
    const ToolRun cycles = run_with({"--table", "cycles", "--capacity", "5", at("b_cycle.csv"), at("e_empty.042")});
    // The empty log adds no row to the table but still decides the exit code.
    EXPECT_EQ(cycles.code, exit_not_analysable);
    LogAnalysis analysis = analyse_log(read_log(sample, {}));
    // Writes the rates into the cycles in place, so it has to come before cycle_record turns the
    // cycle into cells. The 5.0 matches the --capacity given to the tool.
    rate_cycles(analysis.cycles, 5.0);
    ASSERT_EQ(analysis.cycles.size(), 1u);
    std::vector<std::string> header{"path"}, cells = cycle_record(analysis.cycles[0], analysis.has_voltage);
    for (const std::string& key : cycle_record_keys()) header.push_back(key);
    // The path leads the row as it leads the header; the analysis itself knows nothing of it.
    cells.insert(cells.begin(), at("b_cycle.csv"));
    EXPECT_EQ(cycles.out, delimited_line(header, ',') + delimited_line(cells, ','));
    // The two conditions differ only if exactly one of the words is found, so the row must hold a
    // true or a false, but not both.
    EXPECT_NE(cycles.out.find(",true,") == std::string::npos, cycles.out.find(",false,") == std::string::npos);
}

TEST_F(BatchFolder, TextReportsUnderTheirNames) {
    const ToolRun both = run_with({"--summary", at("a_plain.txt"), at("c_broken.tsv"), at("b_cycle.csv")});
    EXPECT_EQ(both.code, exit_load_failure);
    const ToolRun a = run_with({"--summary", at("a_plain.txt")});
    const ToolRun b = run_with({"--summary", at("b_cycle.csv")});
    // An empty line goes before each heading but the first. The broken log keeps its heading on
    // stdout with nothing under it, so a reader sees its place between the other two.
    EXPECT_EQ(both.out, "📄 " + at("a_plain.txt") + "\n" + a.out + "\n📄 " + at("c_broken.tsv") + "\n\n📄 " +
                            at("b_cycle.csv") + "\n" + b.out);
    EXPECT_EQ(both.err, "📄 " + at("c_broken.tsv") + "\n" + run_with({"--summary", at("c_broken.tsv")}).err);
}

TEST(Batch, ExitCodeIsTheHighestOfTheFiles) {
    const TempFolder folder;
    write_file(folder / "good.csv", "elapsed_hms,current_A\n0:00:00,1\n0:00:01,2\n");
    write_file(folder / "broken.csv", "elapsed_hms,current_A\n0:00:01,1,2\n");
    write_file(folder / "missing.csv", "x,current_A\n1,2\n");
    // absent.csv is never written, so it stands for a file that cannot be opened. It is not in the
    // folder listing either: the folder case below sees three files.
    const std::string good = (folder / "good.csv").string(), broken = (folder / "broken.csv").string(),
                      missing = (folder / "missing.csv").string(), absent = (folder / "absent.csv").string();
    struct Case {
        std::vector<std::string> files;
        int code;
    };
    for (const Case& c : std::vector<Case>{{{good, good}, exit_ok},
                                           {{good, broken}, exit_load_failure},
                                           {{good, absent}, exit_load_failure},
                                           {{broken, missing, good}, exit_not_analysable},
                                           {{folder.path().string()}, exit_not_analysable}}) {
        for (const std::vector<std::string>& mode :
             {std::vector<std::string>{}, {"--summary"}, {"--json"}, {"--table", "summary"}}) {
            std::vector<std::string> arguments = mode;
            arguments.insert(arguments.end(), c.files.begin(), c.files.end());
            const ToolRun result = run_with(arguments);
            EXPECT_EQ(result.code, c.code) << arguments.size() << " arguments, first file " << c.files[0];
            // The only case with a single argument is the folder, which holds three logs. In the
            // others each argument gives a line, so a file named twice is reported twice and an
            // absent one still gets its line.
            if (mode == std::vector<std::string>{"--json"}) {
                EXPECT_EQ(lines_of(result.out).size(), c.files.size() == 1 ? 3u : c.files.size());
            }
        }
    }
}

// An unknown table, a table without a name, two modes in either order, the same mode twice, and a
// row span over more than one file. The answer is the usage rather than a load failure, although
// no test here creates these files.
TEST(Batch, ArgumentsThatMakeNoSense) {
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--table", "phases", "a.csv"},
                                               {"--table"},
                                               {"--table", "summary", "--json", "a.csv"},
                                               {"--summary", "--table", "cycles", "a.csv"},
                                               {"--table", "cycles", "--table", "cycles", "a.csv"},
                                               {"--json", "--rows", "1:2", "a.csv", "b.csv"}}) {
        const ToolRun result = run_with(arguments);
        EXPECT_EQ(result.code, exit_usage) << arguments[0];
        EXPECT_EQ(result.err.rfind("Использование: ", 0), 0u);
    }
}

// The progress a terminal shows: written only where asked, its last line for all the files.
TEST(Batch, ProgressNamesTheFilesAndBytesDone) {
    const TempFolder folder;
    write_file(folder / "one.csv", "elapsed_hms,current_A\n0:00:00,1\n0:00:01,2\n");
    write_file(folder / "two.csv", "elapsed_hms,current_A\n0:00:00,1\n");
    const std::vector<std::string> arguments{"--json", folder.path().string()};
    // The same arguments without the terminal flag: nothing on stderr, so output sent to a file or
    // a pipe stays free of progress lines.
    EXPECT_EQ(run_with(arguments).err, "");
    const ToolRun shown = run_with(arguments, {.err_is_terminal = true});
    EXPECT_EQ(shown.code, exit_ok);
    const std::ostringstream progress(shown.err);
    // The sizes are read from the disk rather than written out: 42 and 32 bytes, 74 in all, if the
    // line ends are stored as given. The last progress line must show the total on both sides.
    const std::string bytes = std::to_string(std::filesystem::file_size(folder / "one.csv") +
                                             std::filesystem::file_size(folder / "two.csv")) + " Б";
    EXPECT_NE(progress.str().find("файлов: 2 из 2 · прочитано " + bytes + " из " + bytes + " · осталось 0:00:00"),
              std::string::npos)
        << progress.str();
    EXPECT_EQ(progress.str().back(), '\n');
}

TEST(Batch, FilesOfAFolderByTheirNames) {
    const TempFolder folder;
    // The content is no log at all; batch_files is expected to choose by name alone.
    for (const char* name : {"b.csv", "a.TXT", "c.txt", "d.001", "e.01", "f.tsv", "g.mpt", "h.json", "Z.csv"})
        write_file(folder / name, "x\n");
    std::vector<std::string> names;
    for (const std::filesystem::path& file : batch_files({folder.path(), folder / "h.json"}))
        names.push_back(file.filename().string());
    // a.TXT is left out for its capitals and e.01 for having two digits where d.001 has three.
    // h.json is no log by its name inside the folder, but is taken when named directly. Capitals
    // sort before small letters, so Z.csv leads.
    EXPECT_EQ(names, (std::vector<std::string>{"Z.csv", "b.csv", "c.txt", "d.001", "f.tsv", "g.mpt", "h.json"}));
}

}  // namespace
}  // namespace logview::report
