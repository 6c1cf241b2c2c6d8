#include "log/log_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <sys/mman.h>

namespace logview {
namespace {

// Cell ends are stored in 32 bits with the high offset bits kept aside: cells
// past 2 GiB of text must still read back whole, missing flags included.
TEST(TextColumn, CellsPastTwoGibibytesReadBack) {
    constexpr std::size_t big = (std::size_t{1} << 31) - 4;  // "abc" + this ends one byte short of 2 GiB
    // Untouched anonymous memory reads as zeros without taking any.
    void* zeros = ::mmap(nullptr, big, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(zeros, MAP_FAILED);
    TextColumn column;
    column.reserve(6, big + 16);
    column.push_back("abc");
    column.push_back(std::string_view(static_cast<const char*>(zeros), big));
    column.push_back("defg");
    column.push_missing();
    column.push_back("h");
    ::munmap(zeros, big);

    ASSERT_EQ(column.size(), 5u);
    EXPECT_EQ(column.byte_size(), 3 + big + 4 + 1);
    EXPECT_EQ(column[0], "abc");
    EXPECT_EQ(column[1].size(), big);
    EXPECT_EQ(column[1].back(), '\0');
    EXPECT_EQ(column[2], "defg");
    EXPECT_TRUE(column.is_missing(3));
    EXPECT_EQ(column[3], "");
    EXPECT_FALSE(column.is_missing(4));
    EXPECT_EQ(column[4], "h");
}

}  // namespace
}  // namespace logview
