// How much memory a render may still take: the least of the system's available memory, the process's
// address-space limit and its control group's memory limit, where set.
#pragma once

#include <cstdint>
#include <string>

namespace pilo::cli {

struct MemoryBudget {
    uint64_t bytes = UINT64_MAX;  // UINT64_MAX: nothing known
    std::string limited_by;       // what set it, for messages
};

MemoryBudget AvailableMemory();

// "1.5 GB", "230 MB", "12 KB".
std::string FormatBytes(double bytes);

}  // namespace pilo::cli
