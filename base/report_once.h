// A problem said once however often it happens: the first report wins, from whichever thread.
#pragma once

#include <atomic>

namespace pilo {

class FirstReport {
public:
    // True for the first call only.
    bool Claim() noexcept { return !claimed_.exchange(true, std::memory_order_relaxed); }

private:
    std::atomic<bool> claimed_{false};
};

}  // namespace pilo
