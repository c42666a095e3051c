#include "core/fault_injector.h"

#include <stdexcept>

namespace pilo {

void FaultInjector::FailCall(const std::string& site, int nth, PF_Err code, FaultMode mode)
{
    std::lock_guard lock(mutex_);
    rules_.emplace(site, Rule{nth, code, mode});
}

void FaultInjector::Clear()
{
    std::lock_guard lock(mutex_);
    rules_.clear();
    counts_.clear();
}

void FaultInjector::ResetCounts()
{
    std::lock_guard lock(mutex_);
    counts_.clear();
}

FaultDecision FaultInjector::Check(const std::string& site)
{
    std::lock_guard lock(mutex_);
    const int occurrence = ++counts_[site];
    if (recording_) trace_.push_back({site, occurrence});
    auto [first, last] = rules_.equal_range(site);
    for (auto it = first; it != last; ++it) {
        if (it->second.nth != 0 && it->second.nth != occurrence) continue;
        if (it->second.mode == FaultMode::Throw) throw std::runtime_error("host fault injected at " + site);
        return {true, it->second.mode == FaultMode::ErrorCode ? it->second.code : PF_Err_NONE, it->second.mode};
    }
    return {};
}

void FaultInjector::StartRecording()
{
    std::lock_guard lock(mutex_);
    trace_.clear();
    counts_.clear();
    recording_ = true;
}

std::vector<CallRecord> FaultInjector::StopRecording()
{
    std::lock_guard lock(mutex_);
    recording_ = false;
    return std::move(trace_);
}

}  // namespace pilo
