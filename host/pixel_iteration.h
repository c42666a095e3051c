// How the host runs the effect's pixel functions: every destination pixel once, rows handed out in small
// chunks to the threads of a task arena as they become free, with progress reported as rows complete.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "hostapi.h"

namespace pilo {

class PixelIteration {
public:
    // (done, final): progress in the units the effect gave, reported on whichever thread finished a chunk.
    using ProgressFunc = std::function<void(A_long done, A_long final)>;

    PixelIteration();
    ~PixelIteration();
    PixelIteration(const PixelIteration&) = delete;
    PixelIteration& operator=(const PixelIteration&) = delete;

    // 0 means one thread per core. Not to be changed while a render runs.
    void SetThreads(int threads);
    int threads() const { return threads_; }
    void SetProgress(ProgressFunc progress) { progress_ = std::move(progress); }

    // Calls row(y) for every y in [top, bottom) on the arena's threads. Returns the first nonzero
    // result of row(); rows not yet started are then skipped.
    PF_Err ForEachRow(A_long top, A_long bottom, A_long progress_base, A_long progress_final,
                      const std::function<PF_Err(A_long y)>& row);

private:
    struct Arena;
    int threads_ = 0;
    std::unique_ptr<Arena> arena_;
    ProgressFunc progress_;
    std::mutex progress_mutex_;
    A_long last_progress_ = 0;
};

}  // namespace pilo
