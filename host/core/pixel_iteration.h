// How the host runs the effect's pixel functions: every destination pixel once, rows handed out in small
// chunks, on demand, to the calling thread and as many of the process's worker threads as there are chunks
// for, with progress reported as rows complete.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <type_traits>

#include "hostapi.h"

namespace pilo {

// A borrowed callable taking a row, and if it wants it the index of the thread that runs it among the
// iteration's threads (below concurrency(), held by no other thread of the iteration at the same time), and
// returning its PF_Err: a reference to the caller's function object, so that handing a row loop to the
// iteration allocates nothing. The object must outlive the call.
class RowFunction {
public:
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, RowFunction>)
    RowFunction(F&& f)  // NOLINT: converts from any callable, as std::function does
        : object_(const_cast<void*>(static_cast<const void*>(&f))),
          call_([](void* object, A_long y, A_long index) -> PF_Err {
              auto& function = *static_cast<std::remove_reference_t<F>*>(object);
              if constexpr (std::is_invocable_v<F&, A_long, A_long>)
                  return function(y, index);
              else
                  return function(y);
          })
    {
    }
    PF_Err operator()(A_long y, A_long index) const { return call_(object_, y, index); }

private:
    void* object_;
    PF_Err (*call_)(void*, A_long, A_long);
};

class PixelIteration {
public:
    // (done, final): progress in the units the effect gave, reported on whichever thread finished a chunk.
    using ProgressFunc = std::function<void(A_long done, A_long final)>;

    PixelIteration();
    ~PixelIteration();
    PixelIteration(const PixelIteration&) = delete;
    PixelIteration& operator=(const PixelIteration&) = delete;

    // 0 means one thread per core.
    void SetThreads(int threads);
    // An iteration's work, in nanoseconds of all its threads, that is worth one thread (see ForEachRow); a
    // millisecond unless set. Neither is to be changed while an iteration runs.
    void SetWorkPerThread(int64_t nanoseconds);
    int threads() const { return threads_; }
    // How many threads an iteration runs on.
    A_long concurrency() const;
    void SetProgress(ProgressFunc progress) { progress_ = std::move(progress); }

    // Calls row(y) for every y in [top, bottom) on up to concurrency() threads, the calling one among them,
    // which take chunks of rows in order as they become free (a thread that is slowed down simply takes
    // fewer). An iteration as many rows long as one before it takes no more threads than that one's work was
    // worth: a pass of a millisecond or two runs on the caller alone rather than spend more in waking threads
    // and moving its rows between their caches than it saves (the estimate goes by the number of rows alone, and
    // iterations at once may cross it: it only ever picks between one thread and every one). Returns the first
    // nonzero result of row(); rows not yet started are then skipped. Safe to call from several threads at once,
    // and from inside a row.
    PF_Err ForEachRow(A_long top, A_long bottom, A_long progress_base, A_long progress_final, RowFunction row);

private:
    // What the last iterations of a number of rows cost, summed over their threads' time in the rows.
    struct PastWork {
        std::atomic<A_long> rows{0};
        std::atomic<int64_t> nanoseconds{0};
    };
    // The threads an iteration of rows rows may use at most: one per work_per_thread_ of the last such
    // iteration's work, the caller included; every thread it may have when none came before.
    A_long ThreadsFor(A_long rows, A_long most) const;
    void Remember(A_long rows, int64_t nanoseconds);

    int threads_ = 0;
    int64_t work_per_thread_ = 1'000'000;
    std::array<PastWork, 4> past_;
    std::atomic<unsigned> next_past_{0};
    ProgressFunc progress_;
    std::mutex progress_mutex_;
    A_long last_progress_ = 0;
};

}  // namespace pilo
