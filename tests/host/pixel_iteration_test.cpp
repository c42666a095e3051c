// The host's row iteration on its own: every row once, errors stop it, and rows are handed out on demand,
// so a thread that stalls holds back only its own chunk.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/pixel_iteration.h"

namespace {

constexpr A_long kTop = 3;
constexpr A_long kBottom = 203;

}  // namespace

TEST(PixelIterationTest, EveryRowOnceOnAnyNumberOfThreads)
{
    for (int threads : {1, 2, 0}) {
        pilo::PixelIteration iteration;
        iteration.SetThreads(threads);
        std::vector<std::atomic<int>> calls(kBottom);
        const PF_Err err = iteration.ForEachRow(kTop, kBottom, 0, 10, [&](A_long y) {
            ++calls[static_cast<size_t>(y)];
            return PF_Err(PF_Err_NONE);
        });
        EXPECT_EQ(err, PF_Err_NONE);
        for (A_long y = 0; y < kBottom; ++y) EXPECT_EQ(calls[static_cast<size_t>(y)], y < kTop ? 0 : 1) << y;
    }
}

TEST(PixelIterationTest, FirstErrorIsReturnedAndLaterRowsAreSkipped)
{
    pilo::PixelIteration iteration;
    iteration.SetThreads(1);
    std::atomic<int> calls{0};
    const PF_Err err = iteration.ForEachRow(kTop, kBottom, 0, 10, [&](A_long y) {
        ++calls;
        return y == 50 ? PF_Err(PF_Err_OUT_OF_MEMORY) : PF_Err(PF_Err_NONE);
    });
    EXPECT_EQ(err, PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(calls, 50 - kTop + 1);  // in order on one thread, nothing after the failing row
}

// The thread that takes the first row waits until three quarters of the rows are done. With rows handed
// out on demand the other thread gets there; with a fixed half per thread it never would.
TEST(PixelIterationTest, AStalledThreadLeavesTheRestToTheOthers)
{
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "needs two cores";
    pilo::PixelIteration iteration;
    iteration.SetThreads(2);
    std::atomic<int> others_done{0};
    std::atomic<bool> gave_up{false};
    const PF_Err err = iteration.ForEachRow(kTop, kBottom, 0, 10, [&](A_long y) {
        if (y != kTop) {
            ++others_done;
            return PF_Err(PF_Err_NONE);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (others_done < (kBottom - kTop) * 3 / 4) {
            if (std::chrono::steady_clock::now() > deadline) {
                gave_up = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return PF_Err(PF_Err_NONE);
    });
    EXPECT_EQ(err, PF_Err_NONE);
    EXPECT_FALSE(gave_up) << "the other thread stopped after " << others_done << " rows";
    EXPECT_EQ(others_done, kBottom - kTop - 1);
}
