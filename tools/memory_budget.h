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

// Where the figures are read; tests point them at a folder of their own.
struct MemorySources {
    std::string meminfo = "/proc/meminfo";
    std::string status = "/proc/self/status";
    std::string own_cgroup = "/proc/self/cgroup";
    std::string cgroup_root = "/sys/fs/cgroup";
};

// A control group's memory counts the page cache of the files it read, which the kernel gives back when
// asked: what is free is the limit less what is used besides that cache.
MemoryBudget AvailableMemory(const MemorySources& sources = {});

// "1.5 GB", "230 MB", "12 KB".
std::string FormatBytes(double bytes);

}  // namespace pilo::cli
