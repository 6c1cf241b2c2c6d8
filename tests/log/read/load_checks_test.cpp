/*
 * Checks which required columns a table is found to lack, the exact messages for that and for a
 * failed load, and the rules the whole-column constructor of LogTable enforces by throwing. The
 * tables hold hardly any cells, as names, column kinds and lengths are what is tested.
 */
#include "log/read/load_checks.h"

#include <gtest/gtest.h>

namespace logview {
namespace {

LogTable table_with(std::vector<std::string> names) {
    LogTable table;
    for (std::string& name : names) {
        // The name decides the kind of column, and it must be asked before the name is moved from.
        if (LogTable::is_numeric_name(name))
            table.add_column(std::move(name), std::vector<double>{});
        else
            table.add_column(std::move(name), TextColumn{});
    }
    return table;
}

// The answer follows the required order, not the table's. An absent temperature_C is not reported,
// and case counts: "Current_A" does not stand for current_A.
TEST(LoadChecks, MissingColumnsInRequiredOrder) {
    EXPECT_EQ(missing_columns(table_with({"x", "temperature_C"})), (std::vector<std::string>{"elapsed_hms", "current_A"}));
    EXPECT_EQ(missing_columns(table_with({"current_A", "elapsed_hms"})), std::vector<std::string>{});
    EXPECT_EQ(missing_columns(table_with({"elapsed_hms", "Current_A"})), std::vector<std::string>{"current_A"});
}

TEST(LoadChecks, MessagesAsTheWindowShowsThem) {
    // The brackets and quotes are part of the text, and a single name keeps them too.
    EXPECT_EQ(missing_columns_message({"elapsed_hms", "current_A"}), "Не хватает столбцов: ['elapsed_hms', 'current_A']");
    EXPECT_EQ(missing_columns_message({"current_A"}), "Не хватает столбцов: ['current_A']");
    EXPECT_EQ(empty_log_message, "Файл пуст.");
    EXPECT_EQ(load_failure_text(LoadFailure::in_file(FailureKind::parse, "a.csv", 3, "полей в строке: 3")),
              "Не удалось загрузить файл:\nParseError: 'a.csv', строка 3: полей в строке: 3");
}

TEST(LogTable, WholeColumnsAreChecked) {
    using Columns = std::vector<LogTable::Column>;
    const LogTable table({"elapsed_hms", "note", "current_A"},
                         Columns{TextColumn{}, LogTable::ExtraField{0}, NumberColumn{}}, TextColumn{});
    EXPECT_EQ(table.column_names(), (std::vector<std::string>{"elapsed_hms", "note", "current_A"}));
    // A table without a temperature_C column still answers for it, here with nothing because there
    // are no rows.
    EXPECT_TRUE(table.temperature_C().empty());
    EXPECT_THROW(LogTable({"x", "current_A"}, Columns{NumberColumn{}, TextColumn{}}, TextColumn{}),
                 std::invalid_argument)
        << "current_A holds numbers";
    // Both columns are of the right kind and equally long, so only the repeated name can be the
    // cause.
    EXPECT_THROW(LogTable({"current_A", "current_A"}, Columns{NumberColumn{}, NumberColumn{}}, TextColumn{}),
                 std::invalid_argument)
        << "a known name twice";
    EXPECT_NO_THROW(LogTable({"", ""}, Columns{LogTable::ExtraField{0}, LogTable::ExtraField{1}}, TextColumn{}))
        << "other names may repeat";
    EXPECT_THROW(LogTable({"a", "b"}, Columns{NumberColumn{1.0}, NumberColumn{}}, TextColumn{}),
                 std::invalid_argument)
        << "lengths differ";
}

}  // namespace
}  // namespace logview
