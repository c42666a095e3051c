/*
 * Counts calls by site and matches each count against the rules set for that site. The methods
 * that change the rules or the recording do so under the mutex and end in Rearm, which refreshes
 * the atomic flag that Check reads to decide whether CheckArmed must run at all.
 */
#include "core/fault_injector.h"

#include <stdexcept>

namespace pilo {

void FaultInjector::FailCall(const std::string& site, int64_t nth, PF_Err code, FaultMode mode)
{
    std::lock_guard lock(mutex_);
    rules_.emplace(site, Rule{nth, code, mode});
    Rearm();
}

void FaultInjector::Clear()
{
    std::lock_guard lock(mutex_);
    rules_.clear();
    counts_.clear();
    Rearm();
}

void FaultInjector::ResetCounts()
{
    std::lock_guard lock(mutex_);
    counts_.clear();
}

void FaultInjector::Rearm()
{
    armed_.store(recording_ || !rules_.empty(), std::memory_order_release);
}

FaultDecision FaultInjector::CheckArmed(std::string_view site_prefix, std::string_view site_suffix)
{
    std::string site;
    site.reserve(site_prefix.size() + site_suffix.size());
    site.append(site_prefix).append(site_suffix);
    std::lock_guard lock(mutex_);
    int64_t& count = counts_[site];
    const int64_t occurrence = ++count;
    if (recording_) trace_.push_back({site, occurrence});
    auto [first, last] = rules_.equal_range(site);
    // Rules of one site are tried in the order they were added and the first match wins: with nth
    // 2 added before nth 0, call 1 falls through to the second rule and call 2 takes the first.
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
    Rearm();
}

std::vector<CallRecord> FaultInjector::StopRecording()
{
    std::lock_guard lock(mutex_);
    recording_ = false;
    Rearm();
    return std::move(trace_);
}

}  // namespace pilo
