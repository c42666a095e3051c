// The host's row iteration on its own: every row once under valid thread indices, from several threads at
// once, errors and exceptions stop it, and rows are handed out on demand, so a thread that stalls holds back
// only its own chunk.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/pixel_iteration.h"

namespace {

constexpr A_long kTop = 3;
constexpr A_long kBottom = 203;

}  // namespace

// Rows of one iteration as its threads see them: each row once, each thread's index below concurrency() and
// held by no other thread of the iteration at the same time (what per-thread scratch relies on).
struct RowLog {
    explicit RowLog(A_long rows) : calls(static_cast<size_t>(rows)) {}
    std::vector<std::atomic<int>> calls;
    std::array<std::atomic<bool>, 64> index_busy{};
    std::atomic<int> bad_index{0}, shared_index{0}, max_index{0};

    PF_Err Row(const pilo::PixelIteration& iteration, A_long y, A_long index)
    {
        if (index < 0 || index >= iteration.concurrency() || index >= static_cast<A_long>(index_busy.size())) {
            ++bad_index;
            return PF_Err_NONE;
        }
        if (index_busy[static_cast<size_t>(index)].exchange(true)) ++shared_index;
        ++calls[static_cast<size_t>(y)];
        for (int expected = max_index; index > expected && !max_index.compare_exchange_weak(expected, index);) {
        }
        std::this_thread::yield();  // long enough for another thread to come in under the same index
        index_busy[static_cast<size_t>(index)] = false;
        return PF_Err_NONE;
    }
};

TEST(PixelIterationTest, EveryRowOnceOnAnyNumberOfThreads)
{
    struct Case {
        int threads;
        A_long top, bottom;
    };
    // Rows in chunks of four, single rows (fewer rows than four a thread: a frame's few dozen blocks of
    // rows), fewer rows than threads, one row, none.
    for (const Case c : {Case{1, kTop, kBottom}, Case{2, kTop, kBottom}, Case{0, kTop, kBottom}, Case{8, 0, 34},
                         Case{0, 0, 34}, Case{6, 5, 8}, Case{4, 7, 8}, Case{3, 9, 9}}) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, rows " << c.top << " to " << c.bottom);
        pilo::PixelIteration iteration;
        iteration.SetThreads(c.threads);
        ASSERT_GE(iteration.concurrency(), c.threads > 0 ? c.threads : 1);
        RowLog log(c.bottom);
        const PF_Err err =
            iteration.ForEachRow(c.top, c.bottom, 0, 10, [&](A_long y, A_long index) { return log.Row(iteration, y, index); });
        EXPECT_EQ(err, PF_Err_NONE);
        for (A_long y = 0; y < c.bottom; ++y) EXPECT_EQ(log.calls[static_cast<size_t>(y)], y < c.top ? 0 : 1) << y;
        EXPECT_EQ(log.bad_index, 0);
        EXPECT_EQ(log.shared_index, 0);
        // No more threads than rows take part.
        EXPECT_LT(log.max_index, std::max<A_long>(1, c.bottom - c.top));
    }
}

// Frames rendered at once on one instance share its iteration, and a row may run an iteration of its own:
// every iteration still sees each of its rows once, under indices of its own.
TEST(PixelIterationTest, IterationsAtOnceFromSeveralThreadsAndFromInsideARow)
{
    pilo::PixelIteration iteration;
    iteration.SetThreads(4);
    constexpr int kCallers = 3, kRounds = 20;
    std::atomic<int> wrong{0};
    auto run = [&](A_long rows) {
        RowLog log(rows);
        const PF_Err err = iteration.ForEachRow(0, rows, 0, rows, [&](A_long y, A_long index) { return log.Row(iteration, y, index); });
        for (const std::atomic<int>& calls : log.calls)
            if (calls != 1) ++wrong;
        if (err != PF_Err_NONE || log.bad_index || log.shared_index) ++wrong;
    };
    std::vector<std::thread> callers;
    for (int t = 0; t < kCallers; ++t)
        callers.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) run(100);
        });
    RowLog outer(12);
    const PF_Err err = iteration.ForEachRow(0, 12, 0, 12, [&](A_long y, A_long index) {
        run(30);
        return outer.Row(iteration, y, index);
    });
    for (std::thread& caller : callers) caller.join();
    EXPECT_EQ(err, PF_Err_NONE);
    for (const std::atomic<int>& calls : outer.calls) EXPECT_EQ(calls, 1);
    EXPECT_EQ(wrong, 0);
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

// A row that throws, on any thread: the iteration stops, and the exception reaches the caller once every
// thread is out of the rows.
TEST(PixelIterationTest, AnExceptionFromARowReachesTheCaller)
{
    for (int threads : {1, 4}) {
        pilo::PixelIteration iteration;
        iteration.SetThreads(threads);
        std::atomic<int> inside{0}, after_return{0};
        bool returned = false;
        try {
            iteration.ForEachRow(0, 200, 0, 200, [&](A_long y) {
                ++inside;
                if (y % 50 == 7) throw std::runtime_error("row " + std::to_string(y));
                std::this_thread::yield();
                --inside;
                return PF_Err(PF_Err_NONE);
            });
        } catch (const std::runtime_error& e) {
            returned = true;
            after_return = inside.load();
            EXPECT_EQ(std::string(e.what()).rfind("row ", 0), 0u) << e.what();
        }
        EXPECT_TRUE(returned) << threads;
        // Only the rows that threw are still counted in: no thread was in a row when the caller got it.
        EXPECT_GE(after_return, 1);
        EXPECT_LE(after_return, 4);
        // The iteration runs again afterwards.
        std::atomic<int> rows{0};
        EXPECT_EQ(iteration.ForEachRow(0, 40, 0, 40, [&](A_long) { return ++rows, PF_Err(PF_Err_NONE); }),
                  PF_Err_NONE);
        EXPECT_EQ(rows, 40);
    }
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

// An iteration takes no more threads than the last one of as many rows was worth: rows of 2 ms on four threads
// come back on four with a millisecond's work a thread, on the caller alone with a work per thread longer than
// the whole iteration, and on every thread when the number of rows is new.
TEST(PixelIterationTest, AnIterationTakesTheThreadsTheLastOneOfItsRowsWasWorth)
{
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "needs two cores";
    constexpr A_long kRows = 16;
    const auto slow_rows = [](pilo::PixelIteration& iteration, A_long rows) {
        RowLog log(rows);
        EXPECT_EQ(iteration.ForEachRow(0, rows, 0, 1, [&](A_long y, A_long index) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return log.Row(iteration, y, index);
        }),
                  PF_Err_NONE);
        return log.max_index.load() + 1;  // the threads that took part, at most
    };
    const struct {
        int64_t work_per_thread;
        A_long second_most, second_least;
    } kCases[] = {{1'000'000, 4, 2}, {3'600'000'000'000, 1, 1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.work_per_thread);
        pilo::PixelIteration iteration;
        iteration.SetThreads(4);
        iteration.SetWorkPerThread(c.work_per_thread);
        slow_rows(iteration, kRows);
        const A_long second = slow_rows(iteration, kRows);
        EXPECT_LE(second, c.second_most);
        EXPECT_GE(second, c.second_least);
        EXPECT_GE(slow_rows(iteration, kRows + 1), 2);  // rows never seen: every thread may join
    }
    pilo::PixelIteration iteration;
    EXPECT_THROW(iteration.SetWorkPerThread(0), std::invalid_argument);
}
