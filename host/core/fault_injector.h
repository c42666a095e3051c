// Makes any host call fail on demand, and records every call site the effect reaches.
//
// A site is a string: "suite:<name>" for a suite acquisition, "cb:<callback>" for a callback or suite function,
// "alloc" for an allocation the host can refuse.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "hostapi.h"

namespace pilo {

enum class FaultMode {
    ErrorCode,  // the call returns the chosen code (and no result)
    NoResult,   // the call reports success but hands back no world, reference or suite
    Throw,      // the call throws a C++ exception that is not an error code, as a broken host might
};

struct FaultDecision {
    bool fail = false;
    PF_Err code = PF_Err_NONE;
    FaultMode mode = FaultMode::ErrorCode;
};

struct CallRecord {
    std::string site;
    int64_t occurrence;  // 1-based count of calls to this site so far
};

class FaultInjector {
public:
    // Fails the nth call (1-based, counted while armed) of the site; nth 0 fails every call.
    void FailCall(const std::string& site, int64_t nth, PF_Err code, FaultMode mode = FaultMode::ErrorCode);
    void WithholdSuite(const std::string& name) { FailCall("suite:" + name, 0, 1, FaultMode::ErrorCode); }
    void Clear();

    // Every host entry point asks before doing its work; the site is `site` followed by `site_suffix`. While
    // a fault or a recording is armed the call is counted and recorded, and a Throw fault throws
    // std::runtime_error from here. With nothing armed the answer is "no fault" at the cost of one atomic
    // load: no string, no lock, no count.
    FaultDecision Check(std::string_view site, std::string_view site_suffix = {})
    {
        if (!armed_.load(std::memory_order_acquire)) return {};
        return CheckArmed(site, site_suffix);
    }

    void StartRecording();
    std::vector<CallRecord> StopRecording();
    void ResetCounts();

private:
    struct Rule {
        int64_t nth;
        PF_Err code;
        FaultMode mode;
    };
    FaultDecision CheckArmed(std::string_view site, std::string_view site_suffix);
    void Rearm();  // with mutex_ held

    std::atomic<bool> armed_{false};
    std::mutex mutex_;
    std::multimap<std::string, Rule, std::less<>> rules_;
    std::map<std::string, int64_t, std::less<>> counts_;
    bool recording_ = false;
    std::vector<CallRecord> trace_;
};

}  // namespace pilo
