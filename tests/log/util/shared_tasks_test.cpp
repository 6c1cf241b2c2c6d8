// The one way the data core splits work over the cores.
#include <gtest/gtest.h>

#include <algorithm>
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

// Jobs side by side take helpers only from the cores no job's own thread
// holds, and give them back; a job that ends frees its core.
TEST(CoreShare, HelpersComeFromTheCoresNoJobUses) {
    EXPECT_EQ(HelperCores(1000).count(), task_threads() - 1) << "alone, a call may use every core";
    {
        CoreShare share(6, 4);
        {
            const HelperCores first(3);
            EXPECT_EQ(first.count(), 2u);
            EXPECT_EQ(HelperCores(3).count(), 0u) << "none left while the first holds them";
        }
        share.job_done();
        share.job_done();
        const HelperCores after(10);
        EXPECT_EQ(after.count(), 4u) << "the two free cores, back, and the two of the jobs done";
        EXPECT_EQ(HelperCores(0).count(), 0u);
    }
    EXPECT_EQ(HelperCores(1).count(), std::min<std::size_t>(1, task_threads() - 1)) << "the share has ended";
}

}  // namespace
}  // namespace logview
