#include "log/table/log_table.h"

#include <gtest/gtest.h>

#include <string>

namespace logview {
namespace {

std::string cell(std::size_t row) { return row % 7 == 3 ? "" : std::string(row % 5, 'a') + std::to_string(row); }

// Cells are kept by blocks of rows: appended one by one or set block by block
// (as the reader's threads do, on cells made missing or unset), they read back
// the same across block ends, with missing cells apart from empty ones.
TEST(TextColumn, CellsReadBackAcrossBlocks) {
    constexpr std::size_t rows = 2 * TextColumn::block_rows + 17;
    TextColumn appended;
    TextColumn by_blocks;
    TextColumn unset;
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
        for (std::size_t row = 0; row < rows; ++row) {
            ASSERT_EQ(column->is_missing(row), row % 11 == 0) << row;
            ASSERT_EQ((*column)[row], row % 11 == 0 ? "" : cell(row)) << row;
        }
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
}

}  // namespace
}  // namespace logview
