/*
 * Issues numeric handles and tracks which are live, with every operation under one mutex so that
 * threads can share a table. A handle is live from Open() until the Close() that erases it, and
 * both Find() and Close() also require the kind it was opened with.
 */
#include "core/reference_table.h"

namespace pilo {

std::uintptr_t ReferenceTable::Open(RefKind kind, int param_index)
{
    std::lock_guard lock(mutex_);
    const std::uintptr_t handle = next_;
    // Counts up only, 0x1000 then 0x1010, so a stale handle does not match a later reference.
    next_ += 0x10;
    live_[handle] = {kind, param_index};
    return handle;
}

std::optional<int> ReferenceTable::Find(std::uintptr_t handle, RefKind kind) const
{
    std::lock_guard lock(mutex_);
    auto it = live_.find(handle);
    if (it == live_.end() || it->second.kind != kind) return std::nullopt;
    return it->second.param_index;
}

bool ReferenceTable::Close(std::uintptr_t handle, RefKind kind)
{
    std::lock_guard lock(mutex_);
    auto it = live_.find(handle);
    if (it == live_.end() || it->second.kind != kind) return false;
    live_.erase(it);
    return true;
}

int ReferenceTable::Live(RefKind kind) const
{
    std::lock_guard lock(mutex_);
    int count = 0;
    for (const auto& [handle, entry] : live_)
        if (entry.kind == kind) ++count;
    return count;
}

}  // namespace pilo
