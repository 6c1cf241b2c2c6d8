// The one way the data core splits work over the cores.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "log/util/shared_tasks.h"

namespace logview {
namespace {

TEST(RunBoth, HereInOrderWhenNotParallel) {
    std::string order;
    run_both(false, [&] { order += "first "; }, [&] { order += "second"; });
    EXPECT_EQ(order, "first second");
}

TEST(RunBoth, BothHaveRunWhenItReturns) {
    bool first = false, second = false;
    run_both(true, [&] { first = true; }, [&] { second = true; });
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
}

TEST(RunBoth, AFailureOfEitherIsThrownHere) {
    for (const bool parallel : {false, true}) {
        EXPECT_THROW(run_both(parallel, [] {}, [] { throw std::runtime_error("second"); }), std::runtime_error);
        EXPECT_THROW(run_both(parallel, [] { throw std::runtime_error("first"); }, [] {}), std::runtime_error);
    }
}

}  // namespace
}  // namespace logview
