#include "core/pixel_iteration.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <stdexcept>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace pilo {

namespace {

// libtbb is not instrumented, so ThreadSanitizer cannot see that its threads start a chunk after the
// iteration was set up and finish it before the iteration returns. These say so; no-ops otherwise.
void HandOver([[maybe_unused]] void* token)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(token);
#endif
}

void TakeOver([[maybe_unused]] void* token)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(token);
#endif
}

// Small enough that a slow core holds back little at the end, large enough to keep handing out cheap.
constexpr A_long kRowsPerChunk = 4;

// Hands a chunk's work over to the end of the iteration on every way out of the chunk.
struct Finish {
    void* token;
    ~Finish() { HandOver(token); }
};

// What a thread brings into the arena: one loop per thread of the arena, each taking chunks of rows until
// none are left. When several threads enter the same arena at once, the arena may run this on one of its
// own threads; that thread takes the set-up over through `this`, the one token it can name without reading
// the set-up first.
template <class TakeChunks>
struct ArenaWork {
    const TakeChunks& take_chunks;
    int loops;
    void* finished;

    void operator()() const
    {
        TakeOver(const_cast<ArenaWork*>(this));
        Finish finish{finished};
        // A range of loops rather than plain indices: TBB then runs a copy of take_chunks that it made
        // itself, the same hand-over as for any of its tasks.
        tbb::parallel_for(tbb::blocked_range<int>(0, loops, 1), take_chunks, tbb::simple_partitioner());
    }
};

}  // namespace

struct PixelIteration::Arena {
    explicit Arena(int threads) : arena(threads > 0 ? threads : tbb::task_arena::automatic) {}
    tbb::task_arena arena;
};

PixelIteration::PixelIteration() : arena_(std::make_unique<Arena>(0)) {}

PixelIteration::~PixelIteration() = default;

void PixelIteration::SetThreads(int threads)
{
    if (threads < 0) throw std::invalid_argument("thread count must not be negative");
    if (threads == threads_) return;
    arena_ = std::make_unique<Arena>(threads);
    threads_ = threads;
}

A_long PixelIteration::concurrency() const
{
    return std::max(1, arena_->arena.max_concurrency());
}

A_long PixelIteration::CurrentThreadIndex()
{
    return std::max(0, tbb::this_task_arena::current_thread_index());
}

PF_Err PixelIteration::ForEachRow(A_long top, A_long bottom, A_long progress_base, A_long progress_final,
                                  RowFunction row)
{
    if (bottom <= top) return PF_Err_NONE;
    std::atomic<PF_Err> first_error{PF_Err_NONE};
    std::atomic<A_long> rows_done{0};
    // 64-bit: every thread may move it one chunk past the last row.
    std::atomic<int64_t> next_row{top};
    const A_long rows = bottom - top;
    {
        std::lock_guard lock(progress_mutex_);
        last_progress_ = progress_base;
    }
    char started = 0, finished = 0;
    auto chunk = [&](A_long begin, A_long end) {
        TakeOver(&started);
        Finish finish{&finished};
        for (A_long y = begin; y != end; ++y) {
            if (first_error.load(std::memory_order_relaxed) != PF_Err_NONE) return;
            if (const PF_Err err = row(y); err != PF_Err_NONE) {
                PF_Err expected = PF_Err_NONE;
                first_error.compare_exchange_strong(expected, err);
                return;
            }
        }
        const A_long done = rows_done.fetch_add(end - begin) + (end - begin);
        if (progress_) {
            const A_long value = progress_base + static_cast<A_long>(static_cast<int64_t>(progress_final - progress_base) *
                                                                     done / rows);
            std::lock_guard lock(progress_mutex_);
            // Chunks finish out of order; report only advances.
            if (value > last_progress_ || done == rows) {
                last_progress_ = value;
                progress_(value, progress_final);
            }
        }
    };
    // Each thread takes the next chunk whenever it is free: a thread that another process slows down, or
    // that starts late, takes fewer chunks instead of holding back a fixed share of the frame.
    auto take_chunks = [&](const tbb::blocked_range<int>&) {
        TakeOver(&started);
        Finish finish{&finished};  // after the last look at the counters too
        while (first_error.load(std::memory_order_relaxed) == PF_Err_NONE) {
            const int64_t begin = next_row.fetch_add(kRowsPerChunk, std::memory_order_relaxed);
            if (begin >= bottom) return;
            chunk(static_cast<A_long>(begin), static_cast<A_long>(std::min<int64_t>(begin + kRowsPerChunk, bottom)));
        }
    };
    const ArenaWork<decltype(take_chunks)> work{take_chunks, std::max(1, arena_->arena.max_concurrency()), &finished};
    HandOver(&started);
    HandOver(const_cast<ArenaWork<decltype(take_chunks)>*>(&work));
    arena_->arena.execute(work);
    TakeOver(&finished);
    return first_error.load();
}

}  // namespace pilo
