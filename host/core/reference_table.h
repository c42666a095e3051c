// The effect and stream references the AEGP suites hand out: each must be disposed exactly once.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace pilo {

enum class RefKind { Effect, Stream };

class ReferenceTable {
public:
    // A new live reference; the handle is never 0 and never reused. `param_index` is -1 for an effect.
    std::uintptr_t Open(RefKind kind, int param_index);
    // The parameter index of a live reference of this kind, or nothing if the handle is not live.
    std::optional<int> Find(std::uintptr_t handle, RefKind kind) const;
    // False if the handle was not a live reference of this kind.
    bool Close(std::uintptr_t handle, RefKind kind);
    int Live(RefKind kind) const;

private:
    struct Entry {
        RefKind kind;
        int param_index;
    };
    mutable std::mutex mutex_;
    std::uintptr_t next_ = 0x1000;
    std::map<std::uintptr_t, Entry> live_;
};

}  // namespace pilo
