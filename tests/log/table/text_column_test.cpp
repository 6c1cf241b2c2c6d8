#include "log/table/log_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace logview {
namespace {

std::string cell(std::size_t row) { return row % 7 == 3 ? "" : std::string(row % 5, 'a') + std::to_string(row); }

// Blocks whose characters pass this many bytes keep their ends at 64 bits
// (a block of 2 GiB, as the default has it, is not made in a test).
struct WidthCase {
    const char* name;
    std::size_t narrow_bytes;
    bool first_block_wide;  // whether the first block goes wide
};

void PrintTo(const WidthCase& row, std::ostream* out) { *out << row.name; }

class TextColumnTest : public ::testing::TestWithParam<WidthCase> {};

// Cells are kept by blocks of rows: appended one by one or set block by block
// (as the reader's threads do, on cells made missing or unset), they read back
// the same across block ends, with missing cells apart from empty ones, and
// the same whether their block keeps its ends at 32 or at 64 bits.
TEST_P(TextColumnTest, CellsReadBackAcrossBlocks) {
    constexpr std::size_t rows = 2 * TextColumn::block_rows + 17;
    const std::size_t narrow = GetParam().narrow_bytes;
    TextColumn appended(narrow);
    TextColumn by_blocks(narrow);
    TextColumn unset(narrow);
    by_blocks.resize(rows);
    unset.resize_unset(rows);
    for (std::size_t block = 3; block-- > 0;)  // blocks out of order, as threads finish them
        for (std::size_t row = block * TextColumn::block_rows; row < std::min(rows, (block + 1) * TextColumn::block_rows);
             ++row) {
            if (row % 11 == 0) {
                by_blocks.set_missing(row);
                unset.set_missing(row);
            } else {
                by_blocks.set(row, cell(row));
                unset.set(row, cell(row));
            }
        }
    for (std::size_t row = 0; row < rows; ++row) {
        if (row % 11 == 0)
            appended.push_missing();
        else
            appended.push_back(cell(row));
    }
    for (const TextColumn* column : {&appended, &by_blocks, &unset}) {
        ASSERT_EQ(column->size(), rows);
        EXPECT_EQ(column->wide_block(0), GetParam().first_block_wide);
        for (std::size_t row = 0; row < rows; ++row) {
            ASSERT_EQ(column->is_missing(row), row % 11 == 0) << row;
            ASSERT_EQ((*column)[row], row % 11 == 0 ? "" : cell(row)) << row;
        }
        std::size_t visited = 0;
        column->visit(3, rows, [&](std::size_t row, std::string_view text, bool missing) {
            EXPECT_EQ(row, 3 + visited++);
            EXPECT_EQ(missing, row % 11 == 0) << row;
            EXPECT_EQ(text, row % 11 == 0 ? "" : cell(row)) << row;
        });
        EXPECT_EQ(visited, rows - 3);
    }
    EXPECT_EQ(appended.byte_size(), by_blocks.byte_size());
    EXPECT_EQ(appended.byte_size(), unset.byte_size());

    // Cut inside a block, then grown again: the new cells are missing, the kept ones unchanged.
    by_blocks.resize(TextColumn::block_rows + 5);
    by_blocks.resize(TextColumn::block_rows + 8);
    EXPECT_EQ(by_blocks[TextColumn::block_rows + 4], cell(TextColumn::block_rows + 4));
    EXPECT_TRUE(by_blocks.is_missing(TextColumn::block_rows + 6));
    EXPECT_EQ(by_blocks[TextColumn::block_rows + 6], "");
    by_blocks.push_back("tail");
    EXPECT_EQ(by_blocks[TextColumn::block_rows + 8], "tail");
    EXPECT_EQ(by_blocks[TextColumn::block_rows + 7], "");
    EXPECT_TRUE(by_blocks.is_missing(TextColumn::block_rows + 7));
}

// A column of many rows takes the room of its blocks from its arena: cells
// read back the same where a block fills its room exactly, leaves some over,
// or outgrows it; a copy outlives the column; and rows appended after a cut,
// as a followed log's are, grow the last block past its room.
TEST_P(TextColumnTest, RoomLentByTheArenaHoldsCellsAndGrowth) {
    constexpr std::size_t rows = TextColumn::arena_rows + 3 * TextColumn::block_rows + 40;
    constexpr std::size_t blocks = (rows + TextColumn::block_rows - 1) / TextColumn::block_rows;
    const auto big_cell = [](std::size_t row) { return std::string(40 + row % 13, static_cast<char>('a' + row % 26)); };
    auto column = std::make_unique<TextColumn>(GetParam().narrow_bytes);
    column->resize_unset(rows);
    for (std::size_t block = blocks; block-- > 0;) {
        const std::size_t first = block * TextColumn::block_rows;
        const std::size_t end = std::min(rows, first + TextColumn::block_rows);
        std::size_t bytes = 0;
        for (std::size_t row = first; row < end; ++row) bytes += big_cell(row).size();
        column->reserve_block(first, block % 3 == 0 ? bytes : block % 3 == 1 ? bytes + 1000 : bytes / 2);
        for (std::size_t row = first; row < end; ++row)
            row % 17 == 0 ? column->set_missing(row) : column->set(row, big_cell(row));
    }
    const TextColumn copy = *column;
    column.reset();
    TextColumn grown = copy;
    const std::size_t cut = rows - 30;
    grown.resize(cut);
    for (std::size_t row = cut; row < rows + 2 * TextColumn::block_rows; ++row) grown.push_back(big_cell(row) + "+");
    for (std::size_t row = 0; row < rows; ++row) {
        ASSERT_EQ(copy.is_missing(row), row % 17 == 0) << row;
        ASSERT_EQ(copy[row], row % 17 == 0 ? "" : big_cell(row)) << row;
        if (row < cut) {
            ASSERT_EQ(grown[row], copy[row]) << row;
        }
    }
    ASSERT_EQ(grown.size(), rows + 2 * TextColumn::block_rows);
    for (std::size_t row = cut; row < grown.size(); ++row) ASSERT_EQ(grown[row], big_cell(row) + "+") << row;
}

INSTANTIATE_TEST_SUITE_P(
    Widths, TextColumnTest,
    ::testing::Values(WidthCase{.name = "narrow", .narrow_bytes = TextColumn::narrow_block_bytes, .first_block_wide = false},
                      WidthCase{.name = "wide_midway", .narrow_bytes = 1000, .first_block_wide = true},
                      WidthCase{.name = "wide_from_the_first_cell", .narrow_bytes = 0, .first_block_wide = true}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace logview
