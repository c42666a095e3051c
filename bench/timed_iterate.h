// The effect's pixel worker timed inside a render: a host's 8-bit iterate suite replaced by one that times
// the host's own around each call. For the plug-ins' overhead programs, one host at a time.
#pragma once

#include <chrono>
#include <stdexcept>

#include "core/host.h"

namespace pilo::bench {

class TimedIterate8 {
public:
    // Puts the timed suite in `host`'s registry in place of its own.
    static void Install(Host& host)
    {
        auto& suites = host.suites();
        inner_ = static_cast<const PF_Iterate8Suite2*>(suites.Find(kPFIterate8Suite, kPFIterate8SuiteVersion2));
        if (!inner_) throw std::runtime_error("the host has no 8-bit iterate suite");
        suites.Register(kPFIterate8Suite, kPFIterate8SuiteVersion2, &kSuite);
    }
    // Seconds spent in the iterate suite since the last Reset.
    static double seconds() { return seconds_; }
    static void Reset() { seconds_ = 0; }

private:
    static PF_Err Iterate(PF_InData* in, A_long base, A_long final, PF_EffectWorld* src, const PF_LRect* area,
                          void* refcon, PF_IteratePixel8Func fn, PF_EffectWorld* dst)
    {
        const auto start = std::chrono::steady_clock::now();
        const PF_Err err = inner_->iterate(in, base, final, src, area, refcon, fn, dst);
        seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return err;
    }

    // Smart renders come a block of rows per call, at every depth.
    static PF_Err IterateGeneric(A_long iterations, void* refcon, PF_IterateGenericFunc fn)
    {
        const auto start = std::chrono::steady_clock::now();
        const PF_Err err = inner_->iterate_generic(iterations, refcon, fn);
        seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return err;
    }

    static inline const PF_Iterate8Suite2* inner_ = nullptr;
    static inline double seconds_ = 0;
    static inline const PF_Iterate8Suite2 kSuite = {Iterate, IterateGeneric};
};

}  // namespace pilo::bench
