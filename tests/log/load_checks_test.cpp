/*
 * Checks which required columns a log lacks, the texts shown when a file cannot be loaded, and
 * adding columns to a LogTable one by one or as a batch. The tables for the missing-column check
 * hold no rows, since that check goes by names.
 */
#include "log/load_checks.h"

#include <gtest/gtest.h>

namespace logview {
namespace {

LogTable table_with(std::vector<std::string> names) {
    LogTable table;
    for (std::string& name : names) {
        // The name decides whether the empty column holds numbers or text.
        if (LogTable::is_numeric_name(name))
            table.add_column(std::move(name), std::vector<double>{});
        else
            table.add_column(std::move(name), TextColumn{});
    }
    return table;
}

TEST(LoadChecks, MissingColumnsInRequiredOrder) {
    EXPECT_EQ(missing_columns(table_with({"x", "temperature_C"})), (std::vector<std::string>{"elapsed_hms", "current_A"}));
    EXPECT_EQ(missing_columns(table_with({"current_A", "elapsed_hms"})), std::vector<std::string>{});
    // Names match by exact case: Current_A does not stand in for current_A.
    EXPECT_EQ(missing_columns(table_with({"elapsed_hms", "Current_A"})), std::vector<std::string>{"current_A"});
}

TEST(LoadChecks, MessagesAsTheWindowShowsThem) {
    EXPECT_EQ(missing_columns_message({"elapsed_hms", "current_A"}), "Не хватает столбцов: ['elapsed_hms', 'current_A']");
    EXPECT_EQ(missing_columns_message({"current_A"}), "Не хватает столбцов: ['current_A']");
    EXPECT_EQ(empty_log_message, "Файл пуст.");
    EXPECT_EQ(load_failure_text(LoadFailure("ParseError", "'a.csv', line 3: 3 fields")),
              "Не удалось загрузить файл:\nParseError: 'a.csv', line 3: 3 fields");
}

TEST(LogTable, AddColumnsChecksLikeAddColumn) {
    LogTable table;
    table.add_columns({"elapsed_hms", "current_A"}, {TextColumn{}, std::vector<double>{}});
    EXPECT_EQ(table.column_names(), (std::vector<std::string>{"elapsed_hms", "current_A"}));
    // x is new but current_A is already in the table, so the batch must be refused as a whole, x
    // included; the count of 2 below shows that.
    EXPECT_THROW(table.add_columns({"x", "current_A"}, {std::vector<double>{}, std::vector<double>{}}),
                 std::invalid_argument);
    // Here the names are fine, but the columns have one row and none.
    EXPECT_THROW(LogTable().add_columns({"a", "b"}, {std::vector<double>{1.0}, std::vector<double>{}}),
                 std::invalid_argument);
    EXPECT_EQ(table.column_names().size(), 2u) << "a rejected batch adds nothing";
    EXPECT_TRUE(table.temperature_C().empty());
}

}  // namespace
}  // namespace logview
