// The words failures are told in: the system's reasons and counted nouns.
#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <string>

#include "log/util/russian_plural.h"
#include "log/util/system_reason.h"

namespace logview {
namespace {

struct ReasonCase {
    const char* name;
    int error;
    std::string text;
};

void PrintTo(const ReasonCase& row, std::ostream* out) { *out << row.name; }

class SystemReason : public testing::TestWithParam<ReasonCase> {};

// Our own words whatever the locale: the C library's would be English here.
TEST_P(SystemReason, RussianWordsWhateverTheLocale) {
    const char* before = std::setlocale(LC_ALL, nullptr);
    const std::string restore = before ? before : "C";
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(system_reason(GetParam().error), GetParam().text);
    std::setlocale(LC_ALL, restore.c_str());
}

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
    EXPECT_EQ(count_of(GetParam().count, rows_noun), GetParam().rows);
    EXPECT_EQ(count_of(GetParam().count, rows_genitive_noun), GetParam().rows_genitive);
}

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

}  // namespace
}  // namespace logview
