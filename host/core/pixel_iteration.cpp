#include "core/pixel_iteration.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include <oneapi/tbb/info.h>

namespace pilo {

namespace {

// Apart, on two lines at once: processors fetch lines in pairs.
constexpr size_t kCacheLine = 128;

// Small enough that a slow core holds back little at the end, large enough to keep handing out cheap.
constexpr A_long kRowsPerChunk = 4;
// Chunks a thread should get, at least, before the chunks grow to kRowsPerChunk rows: an iteration of a few
// dozen expensive rows (the effect's blocks of rows) is then handed out a row at a time.
constexpr A_long kChunksPerThread = 4;

using Clock = std::chrono::steady_clock;

// One iteration as the workers see it: the caller's loop over the chunks, run as the thread of an index.
struct Job {
    void (*take_chunks)(void* loop, A_long index);
    void* loop;
    int threads;  // the most threads that can share its chunks, the caller's included
    const std::atomic<bool>* exhausted;  // no chunk left to start
    // Under the pool's mutex.
    int joined = 1;  // the caller, and the workers that took part
    int running = 0;  // workers in its loop
    Job* next = nullptr;
};

// The threads every iteration of the process shares, as many as the widest iteration has used less its
// caller. They sleep on a condition variable when no iteration wants them, spending no time spinning; an
// iteration wakes at once as many as can share its chunks (a woken thread takes tens of microseconds to
// start, as long as a pass over a small frame may last).
class WorkerPool {
public:
    WorkerPool() = default;
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    ~WorkerPool()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& worker : workers_) worker.join();
    }

    // Offers job's chunks to the workers; the caller runs them too, as index 0.
    void Open(Job& job)
    {
        int wakes = 0;
        bool all = false;
        {
            std::lock_guard lock(mutex_);
            Grow(job.threads - 1);
            job.next = open_;
            open_ = &job;
            wakes = std::min(sleeping_, job.threads - 1);
            all = wakes > 0 && wakes == sleeping_;
        }
        if (all)
            wake_.notify_all();  // one call for them all
        else
            for (int i = 0; i < wakes; ++i) wake_.notify_one();
    }

    // Takes job back once the caller found no chunk left: returns when every worker in it has left it.
    void Close(Job& job)
    {
        std::unique_lock lock(mutex_);
        for (Job** link = &open_; *link; link = &(*link)->next) {
            if (*link == &job) {
                *link = job.next;
                break;
            }
        }
        left_.wait(lock, [&] { return job.running == 0; });
    }

private:
    // Workers up to count; fewer if the system refuses threads (the iterations have fewer then).
    void Grow(int count)
    {
        if (static_cast<int>(workers_.size()) >= count) return;
        try {
            workers_.reserve(static_cast<size_t>(count));
            while (static_cast<int>(workers_.size()) < count) workers_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
        } catch (const std::bad_alloc&) {
        }
    }

    Job* Wanted() const
    {
        for (Job* job = open_; job; job = job->next)
            if (job->joined < job->threads && !job->exhausted->load(std::memory_order_relaxed)) return job;
        return nullptr;
    }

    void Work()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            Job* job = stopping_ ? nullptr : Wanted();
            if (!job) {
                ++sleeping_;
                wake_.wait(lock, [&] { return stopping_ || (job = Wanted()) != nullptr; });
                --sleeping_;
            }
            if (stopping_) return;
            const A_long index = job->joined++;
            ++job->running;
            lock.unlock();
            job->take_chunks(job->loop, index);
            lock.lock();
            if (--job->running == 0) left_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;  // a job wants workers, or the pool stops
    std::condition_variable left_;  // a job's last worker left it
    std::vector<std::thread> workers_;
    Job* open_ = nullptr;
    int sleeping_ = 0;
    bool stopping_ = false;
};

// Destroyed when the program (or the plug-in that links the host) is unloaded, joining its sleeping threads.
WorkerPool& Workers()
{
    static WorkerPool pool;
    return pool;
}

}  // namespace

PixelIteration::PixelIteration() = default;

PixelIteration::~PixelIteration() = default;

void PixelIteration::SetThreads(int threads)
{
    if (threads < 0) throw std::invalid_argument("thread count must not be negative");
    threads_ = threads;
}

void PixelIteration::SetWorkPerThread(int64_t nanoseconds)
{
    if (nanoseconds < 1) throw std::invalid_argument("the work per thread must be positive");
    work_per_thread_ = nanoseconds;
}

A_long PixelIteration::concurrency() const
{
    // One per core this process may run on.
    return threads_ > 0 ? threads_ : std::max(1, tbb::info::default_concurrency());
}

A_long PixelIteration::ThreadsFor(A_long rows, A_long most) const
{
    for (const PastWork& past : past_) {
        if (past.rows.load(std::memory_order_relaxed) != rows) continue;
        const int64_t work = past.nanoseconds.load(std::memory_order_relaxed);
        return static_cast<A_long>(std::clamp<int64_t>(1 + work / work_per_thread_, 1, most));
    }
    return most;
}

void PixelIteration::Remember(A_long rows, int64_t nanoseconds)
{
    for (PastWork& past : past_) {
        if (past.rows.load(std::memory_order_relaxed) == rows) {
            past.nanoseconds.store(nanoseconds, std::memory_order_relaxed);
            return;
        }
    }
    PastWork& oldest = past_[next_past_.fetch_add(1, std::memory_order_relaxed) % past_.size()];
    oldest.nanoseconds.store(nanoseconds, std::memory_order_relaxed);
    oldest.rows.store(rows, std::memory_order_relaxed);
}

PF_Err PixelIteration::ForEachRow(A_long top, A_long bottom, A_long progress_base, A_long progress_final,
                                  RowFunction row)
{
    if (bottom <= top) return PF_Err_NONE;
    const A_long rows = bottom - top;
    const A_long threads = concurrency();
    const A_long chunk_rows = std::clamp<A_long>(rows / (kChunksPerThread * threads), 1, kRowsPerChunk);
    const A_long chunks = rows / chunk_rows + (rows % chunk_rows != 0 ? 1 : 0);
    // Each on a cache line of its own: every thread reads the first two before each row, moves the next row
    // once a chunk and the rows done once a chunk it finishes (when progress is reported).
    alignas(kCacheLine) std::atomic<PF_Err> first_error{PF_Err_NONE};
    std::atomic<bool> exhausted{false};
    // 64-bit: every thread may move it one chunk past the last row.
    alignas(kCacheLine) std::atomic<int64_t> next_row{top};
    alignas(kCacheLine) std::atomic<A_long> rows_done{0};
    alignas(kCacheLine) std::atomic<int64_t> work{0};  // nanoseconds in the rows, every thread's
    std::exception_ptr first_exception;
    std::mutex exception_mutex;
    {
        std::lock_guard lock(progress_mutex_);
        last_progress_ = progress_base;
    }
    auto fail = [&](PF_Err err) {
        PF_Err expected = PF_Err_NONE;
        first_error.compare_exchange_strong(expected, err);
        exhausted.store(true, std::memory_order_relaxed);
    };
    auto chunk = [&](A_long begin, A_long end, A_long index) {
        for (A_long y = begin; y != end; ++y) {
            if (first_error.load(std::memory_order_relaxed) != PF_Err_NONE) return;
            if (const PF_Err err = row(y, index); err != PF_Err_NONE) {
                fail(err);
                return;
            }
        }
        if (progress_) {
            const A_long done = rows_done.fetch_add(end - begin) + (end - begin);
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
    auto take_chunks = [&](A_long index) noexcept {
        const Clock::time_point start = Clock::now();
        try {
            while (first_error.load(std::memory_order_relaxed) == PF_Err_NONE) {
                const int64_t begin = next_row.fetch_add(chunk_rows, std::memory_order_relaxed);
                if (begin >= bottom) break;
                chunk(static_cast<A_long>(begin), static_cast<A_long>(std::min<int64_t>(begin + chunk_rows, bottom)),
                      index);
            }
        } catch (...) {
            // Handed to the caller once every thread has left; the first one thrown wins.
            std::lock_guard lock(exception_mutex);
            if (!first_exception) first_exception = std::current_exception();
            fail(PF_Err_INTERNAL_STRUCT_DAMAGED);
        }
        exhausted.store(true, std::memory_order_relaxed);
        work.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count(),
                       std::memory_order_relaxed);
    };
    // The calling thread alone when one thread can take every chunk.
    const int width = static_cast<int>(ThreadsFor(rows, std::min<A_long>(threads, chunks)));
    if (width <= 1) {
        take_chunks(0);
    } else {
        Job job{[](void* loop, A_long index) { (*static_cast<decltype(take_chunks)*>(loop))(index); }, &take_chunks,
                width, &exhausted};
        WorkerPool& pool = Workers();
        pool.Open(job);
        take_chunks(0);
        pool.Close(job);
    }
    if (!first_exception && first_error.load() == PF_Err_NONE) Remember(rows, work.load(std::memory_order_relaxed));
    if (first_exception) std::rethrow_exception(first_exception);
    return first_error.load();
}

}  // namespace pilo
