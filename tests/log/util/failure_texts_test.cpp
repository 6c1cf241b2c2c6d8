// The words failures are told in: the system's reasons and counted nouns.
#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <string>

#include "log/util/load_failure.h"
#include "log/util/russian_plural.h"
#include "log/util/system_reason.h"

namespace logview {
namespace {

// Checks the exact Russian words failures are told in, mostly as tables: each row struct has an
// empty fixture, one test body that runs once per row, and a list of rows that ends in a lambda
// naming the tests. Two plain tests at the end cover the separate fields of a failure and the word
// for each listed kind. Rows do not depend on each other. The process locale is the one thing
// shared, and the body that changes it puts it back.
struct ReasonCase {
    // Becomes the end of the test's name, so it must be unique in its table and hold only letters,
    // digits and underscores, as GoogleTest requires.
    const char* name;
    int error;
    std::string text;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the struct's namespace.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const ReasonCase& row, std::ostream* out) { *out << row.name; }

class SystemReason : public testing::TestWithParam<ReasonCase> {};

// Our own words whatever the locale: the C library's would be English here.
TEST_P(SystemReason, RussianWordsWhateverTheLocale) {
    const char* before = std::setlocale(LC_ALL, nullptr);
    // Copied because a later setlocale call may overwrite the string behind the pointer. A null
    // result becomes "C", since a std::string cannot be built from null.
    const std::string restore = before ? before : "C";
    std::setlocale(LC_ALL, "C");
    // EXPECT rather than ASSERT: a mismatch must not leave the body before the locale is restored.
    EXPECT_EQ(system_reason(GetParam().error), GetParam().text);
    std::setlocale(LC_ALL, restore.c_str());
}

// The last two rows pin the fallback: a code without words of its own, 0 included, is told by its
// number.
INSTANTIATE_TEST_SUITE_P(
    Codes, SystemReason,
    testing::Values(ReasonCase{"no_such_file", ENOENT, "нет такого файла или папки"},
                    ReasonCase{"permission_denied", EACCES, "нет прав доступа"},
                    ReasonCase{"is_a_folder", EISDIR, "это папка"},
                    ReasonCase{"not_a_folder", ENOTDIR, "часть пути — не папка"},
                    ReasonCase{"too_many_links", ELOOP, "слишком много символических ссылок в пути"},
                    ReasonCase{"name_too_long", ENAMETOOLONG, "слишком длинное имя"},
                    ReasonCase{"input_output", EIO, "ошибка ввода-вывода"},
                    ReasonCase{"out_of_memory", ENOMEM, "не хватает памяти"},
                    ReasonCase{"too_many_open_files", EMFILE, "открыто слишком много файлов"},
                    ReasonCase{"no_space_left", ENOSPC, "на устройстве не осталось места"},
                    ReasonCase{"read_only_file_system", EROFS, "файловая система только для чтения"},
                    ReasonCase{"code_without_words", 4242, "системная ошибка 4242"},
                    ReasonCase{"no_error_code", 0, "системная ошибка 0"}),
    [](const testing::TestParamInfo<ReasonCase>& row) { return std::string(row.param.name); });

struct PluralCase {
    std::uint64_t count;
    std::string rows;           // "2 строки"
    std::string rows_genitive;  // "из 2 строк"
};

class RussianPlural : public testing::TestWithParam<PluralCase> {};

TEST_P(RussianPlural, TheFormThatFollowsTheCount) {
    // The same count goes through both nouns, since the form after a bare count and the one after
    // "из" differ: 2 gives "2 строки" but "2 строк".
    EXPECT_EQ(count_of(GetParam().count, rows_noun), GetParam().rows);
    EXPECT_EQ(count_of(GetParam().count, rows_genitive_noun), GetParam().rows_genitive);
}

// The last two digits decide first: 11 to 14 take "строк", so 111 and 112 do too. Otherwise the
// last digit does: 1 gives "строка" (21, 101), 2 to 4 give "строки" (22, 1004), the rest "строк".
// The genitive has only two forms, "строки" where the first column has "строка" and "строк"
// elsewhere. Counts name the tests, so none may repeat.
INSTANTIATE_TEST_SUITE_P(
    Counts, RussianPlural,
    testing::Values(PluralCase{0, "0 строк", "0 строк"}, PluralCase{1, "1 строка", "1 строки"},
                    PluralCase{2, "2 строки", "2 строк"}, PluralCase{4, "4 строки", "4 строк"},
                    PluralCase{5, "5 строк", "5 строк"}, PluralCase{10, "10 строк", "10 строк"},
                    PluralCase{11, "11 строк", "11 строк"}, PluralCase{12, "12 строк", "12 строк"},
                    PluralCase{14, "14 строк", "14 строк"}, PluralCase{21, "21 строка", "21 строки"},
                    PluralCase{22, "22 строки", "22 строк"}, PluralCase{25, "25 строк", "25 строк"},
                    PluralCase{101, "101 строка", "101 строки"}, PluralCase{111, "111 строк", "111 строк"},
                    PluralCase{112, "112 строк", "112 строк"}, PluralCase{1004, "1004 строки", "1004 строк"},
                    PluralCase{2000000, "2000000 строк", "2000000 строк"}),
    [](const testing::TestParamInfo<PluralCase>& row) { return "n" + std::to_string(row.param.count); });

struct FailureTextCase {
    const char* name;
    LoadFailure failure;
    std::string text;  // what the user reads: "kind: message"
};

void PrintTo(const FailureTextCase& row, std::ostream* out) { *out << row.name; }

class FailureText : public testing::TestWithParam<FailureTextCase> {};

// The text is made from the kind, the file and the line; the fields stay readable apart.
TEST_P(FailureText, KindWordThenTheMessage) {
    const LoadFailure& failure = GetParam().failure;
    EXPECT_EQ(failure.what(), GetParam().text);
    // Builds the same text again from its parts, so what() cannot drift from kind_word() and
    // message().
    EXPECT_EQ(std::string(kind_word(failure.kind())) + ": " + failure.message(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, FailureText,
    testing::Values(
        FailureTextCase{"at_a_line", LoadFailure::in_file(FailureKind::parse, "a.csv", 3, "полей в строке: 3"),
                        "ParseError: 'a.csv', строка 3: полей в строке: 3"},
        FailureTextCase{"in_the_whole_file", LoadFailure::in_file(FailureKind::memory, "/tmp/b c.csv", 0, "мало"),
                        "MemoryError: '/tmp/b c.csv': мало"},
        FailureTextCase{"a_sentence_naming_the_file",
                        LoadFailure::naming(FailureKind::open, "не удаётся открыть ", "x.csv", ": нет прав доступа"),
                        "OpenError: не удаётся открыть 'x.csv': нет прав доступа"},
        FailureTextCase{"the_file_first_in_a_sentence",
                        LoadFailure::naming(FailureKind::follow, "", "x.csv", " короче, чем был при загрузке"),
                        "FollowError: 'x.csv' короче, чем был при загрузке"},
        FailureTextCase{"no_file", LoadFailure(FailureKind::chart, "у графика нет холста"),
                        "ChartError: у графика нет холста"}),
    [](const testing::TestParamInfo<FailureTextCase>& row) { return std::string(row.param.name); });

// A plain TEST can share the name FailureText with the fixture because the table's tests run under
// "Forms/FailureText".
TEST(FailureText, FieldsOfAFailureAtALine) {
    const LoadFailure failure = LoadFailure::in_file(FailureKind::encoding, "журнал.csv", 7, "не UTF-8");
    EXPECT_EQ(failure.kind(), FailureKind::encoding);
    // The path comes back bare; the quotes appear only in message(), which in turn leaves out the
    // kind word.
    EXPECT_EQ(failure.path(), "журнал.csv");
    EXPECT_EQ(failure.line(), 7u);
    EXPECT_EQ(failure.reason(), "не UTF-8");
    EXPECT_EQ(failure.message(), "'журнал.csv', строка 7: не UTF-8");
}

// The list is kept by hand, so a new kind is checked only once it has a row here.
TEST(FailureText, EveryKindIsOneEnglishWord) {
    const std::pair<FailureKind, const char*> kinds[] = {
        {FailureKind::open, "OpenError"},         {FailureKind::read, "ReadError"},
        {FailureKind::encoding, "EncodingError"}, {FailureKind::parse, "ParseError"},
        {FailureKind::memory, "MemoryError"},     {FailureKind::follow, "FollowError"},
        {FailureKind::chart, "ChartError"},       {FailureKind::summary, "SummaryError"},
        {FailureKind::toolbar, "ToolbarError"},   {FailureKind::internal, "InternalError"}};
    for (const auto& [kind, word] : kinds) EXPECT_EQ(kind_word(kind), word);
}

}  // namespace
}  // namespace logview
