#include "memory_budget.h"

#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

namespace pilo::cli {

namespace {

// The "Key:  N kB" line of a /proc file, in bytes.
std::optional<uint64_t> KilobytesField(const char* file, const std::string& key)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, key.size() + 1, key + ":") != 0) continue;
        std::istringstream fields(line.substr(key.size() + 1));
        uint64_t kilobytes = 0;
        if (fields >> kilobytes) return kilobytes * 1024;
    }
    return std::nullopt;
}

std::optional<uint64_t> NumberFile(const std::string& path)
{
    std::ifstream in(path);
    uint64_t value = 0;
    if (in >> value) return value;
    return std::nullopt;  // missing, or "max"
}

// The cgroup v2 folder of this process.
std::string OwnCgroup(const MemorySources& sources)
{
    std::ifstream in(sources.own_cgroup);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, 3, "0::") == 0) return sources.cgroup_root + line.substr(3);
    return "";
}

// The "key N" line of a control group's memory.stat.
uint64_t StatField(const std::string& file, const std::string& key)
{
    std::ifstream in(file);
    std::string name;
    uint64_t value = 0;
    while (in >> name >> value)
        if (name == key) return value;
    return 0;
}

void Lower(MemoryBudget& budget, uint64_t bytes, const char* what)
{
    if (bytes < budget.bytes) {
        budget.bytes = bytes;
        budget.limited_by = what;
    }
}

}  // namespace

MemoryBudget AvailableMemory(const MemorySources& sources)
{
    MemoryBudget budget;
    if (const auto available = KilobytesField(sources.meminfo.c_str(), "MemAvailable"))
        Lower(budget, *available, "available memory");
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const uint64_t used = KilobytesField(sources.status.c_str(), "VmSize").value_or(0);
        Lower(budget, limit.rlim_cur > used ? limit.rlim_cur - used : 0, "the address-space limit (ulimit -v)");
    }
    // The limit of this process's control group and of every group above it.
    for (std::string group = OwnCgroup(sources); group.size() > sources.cgroup_root.size();
         group = group.substr(0, group.rfind('/'))) {
        const auto max = NumberFile(group + "/memory.max");
        if (!max) continue;
        const uint64_t current = NumberFile(group + "/memory.current").value_or(0);
        // The file cache on the kernel's lists (shared memory is not among them: it is not given back).
        const uint64_t cache =
            StatField(group + "/memory.stat", "active_file") + StatField(group + "/memory.stat", "inactive_file");
        const uint64_t used = current > cache ? current - cache : 0;
        Lower(budget, *max > used ? *max - used : 0, "the control group's memory limit");
    }
    return budget;
}

std::string FormatBytes(double bytes)
{
    const char* units[] = {"bytes", "KB", "MB", "GB", "TB", "PB"};
    int unit = 0;
    while (bytes >= 1000 && unit < 5) {
        bytes /= 1000;
        ++unit;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
    return buffer;
}

}  // namespace pilo::cli
