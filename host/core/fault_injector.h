// Makes any host call fail on demand, and records every call site the effect reaches.
//
// A site is a string: "suite:<name>" for a suite acquisition, "cb:<callback>" for a callback or suite function,
// "alloc" for an allocation the host can refuse.
#pragma once

#include <map>
#include <mutex>
#include <string>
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
    int occurrence;  // 1-based count of calls to this site so far
};

class FaultInjector {
public:
    // Fails the nth call (1-based) of the site; nth 0 fails every call.
    void FailCall(const std::string& site, int nth, PF_Err code, FaultMode mode = FaultMode::ErrorCode);
    void WithholdSuite(const std::string& name) { FailCall("suite:" + name, 0, 1, FaultMode::ErrorCode); }
    void Clear();

    // Every host entry point asks before doing its work; the call is counted and recorded.
    // A Throw fault throws std::runtime_error from here.
    FaultDecision Check(const std::string& site);

    void StartRecording();
    std::vector<CallRecord> StopRecording();
    void ResetCounts();

private:
    struct Rule {
        int nth;
        PF_Err code;
        FaultMode mode;
    };
    std::mutex mutex_;
    std::multimap<std::string, Rule> rules_;
    std::map<std::string, int> counts_;
    bool recording_ = false;
    std::vector<CallRecord> trace_;
};

}  // namespace pilo
