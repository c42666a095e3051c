// Counts what the effect acquires and releases, so every command can be checked for leaks and double releases.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace pilo {

// Kinds of resources the host hands out.
inline constexpr const char* kSuite = "suite";
inline constexpr const char* kParamCheckout = "param checkout";
inline constexpr const char* kLayerCheckout = "layer checkout";
inline constexpr const char* kPreRenderData = "pre-render data";
inline constexpr const char* kStreamRef = "stream reference";
inline constexpr const char* kEffectRef = "effect reference";
inline constexpr const char* kDrawbotPath = "drawbot path";

class BalanceSheet {
public:
    void Acquire(const std::string& kind, const std::string& key);
    // A release of something not held is recorded as a fault.
    void Release(const std::string& kind, const std::string& key);
    void Fault(const std::string& what);

    bool Clean() const;
    // Outstanding items and faults, one per line; empty when clean.
    std::string Report() const;
    int Outstanding(const std::string& kind) const;
    int Acquired(const std::string& kind) const;
    void Reset();

private:
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, int> held_;
    std::map<std::string, int> acquired_;
    std::vector<std::string> faults_;
};

}  // namespace pilo
