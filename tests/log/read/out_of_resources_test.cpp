// Memory or a thread refused while a log is read is a MemoryError, whatever
// part of the reading it happens in; other exceptions stay what they are.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <tuple>

#include "log/util/load_failure.h"
#include "log/read/log_reader.h"
#include "log/util/resource_failure.h"

namespace logview {
namespace {

// A refused thread is what std::thread and std::async throw when the
// system has no memory for its stack or no threads left.
TEST(OutOfResources, AllocationAndRefusedThreadsOnly) {
    EXPECT_TRUE(is_out_of_resources(std::bad_alloc()));
    EXPECT_TRUE(is_out_of_resources(std::bad_array_new_length()));
    EXPECT_TRUE(is_out_of_resources(std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again))));
    EXPECT_TRUE(is_out_of_resources(std::system_error(std::make_error_code(std::errc::not_enough_memory))));
    EXPECT_FALSE(is_out_of_resources(std::system_error(std::make_error_code(std::errc::invalid_argument))));
    EXPECT_FALSE(is_out_of_resources(std::future_error(std::future_errc::broken_promise)));
    EXPECT_FALSE(is_out_of_resources(std::runtime_error("fault")));
    EXPECT_FALSE(is_out_of_resources(LoadFailure(FailureKind::read, "x")));
}

struct RefusalCase {
    const char* name;
    std::function<void()> refuse;  // thrown from the progress report, on the reading thread
    bool memory_error;             // else the exception itself comes out
};

void PrintTo(const RefusalCase& row, std::ostream* out) { *out << row.name; }

class ReadingRefused : public testing::TestWithParam<std::tuple<RefusalCase, int>> {};

// The progress report is the seam: it runs on the reading thread between
// chunks (12001 rows: while the workers parse) and after the last row (1 row).
TEST_P(ReadingRefused, IsAMemoryErrorNamingTheFile) {
    const auto& [row, rows] = GetParam();
    std::string bytes = "elapsed_hms,current_A\n";
    for (int i = 0; i < rows; ++i) bytes += "0:00:01,1.5\n";
    const ProgressSink refusing = [&](double) { row.refuse(); };
    if (!row.memory_error) {
        EXPECT_ANY_THROW({
            try {
                read_log(LogText{bytes, "журнал.csv"}, refusing);
            } catch (const LoadFailure&) {
                ADD_FAILURE() << "became a LoadFailure";
            }
        });
        return;
    }
    try {
        read_log(LogText{bytes, "журнал.csv"}, refusing);
        FAIL() << "no failure";
    } catch (const LoadFailure& failure) {
        EXPECT_EQ(failure.kind(), FailureKind::memory);
        EXPECT_EQ(failure.message().rfind("'журнал.csv'", 0), 0u) << failure.message();
        EXPECT_NE(failure.message().find("не хватает памяти, чтобы прочитать журнал"), std::string::npos)
            << failure.message();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadingRefused,
    testing::Combine(
        testing::Values(
            RefusalCase{"thread_refused",
                        [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); },
                        true},
            RefusalCase{"memory_refused", [] { throw std::bad_alloc(); }, true},
            RefusalCase{"other_system_error",
                        [] { throw std::system_error(std::make_error_code(std::errc::invalid_argument)); }, false},
            RefusalCase{"other_exception", [] { throw std::runtime_error("fault"); }, false}),
        testing::Values(1, 12001)),
    [](const testing::TestParamInfo<std::tuple<RefusalCase, int>>& row_info) {
        return std::string(std::get<0>(row_info.param).name) + "_" + std::to_string(std::get<1>(row_info.param)) + "_rows";
    });

}  // namespace
}  // namespace logview
