// The memory a render may take, from the figures the kernel gives: a control group's page cache is given
// back when asked, so it is not counted as used.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "memory_budget.h"

namespace fs = std::filesystem;
using pilo::cli::AvailableMemory;
using pilo::cli::MemorySources;

namespace {

constexpr uint64_t kMiB = 1 << 20;

void Write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

}  // namespace

TEST(MemoryBudgetTest, ControlGroupCacheIsNotCountedAsUsed)
{
    const fs::path root = fs::path(::testing::TempDir()) / "pilo_memory_budget";
    fs::remove_all(root);
    const MemorySources sources{(root / "meminfo").string(), (root / "status").string(), (root / "cgroup").string(),
                                (root / "fs").string()};
    Write(sources.meminfo, "MemTotal: 16000000 kB\nMemAvailable: 8000000 kB\n");
    Write(sources.status, "VmSize: 1000 kB\n");
    Write(sources.own_cgroup, "0::/box/job\n");
    // The container: 1 GiB, of which 900 MiB is counted, 600 MiB of that the cache of files it read.
    Write(root / "fs/box/memory.max", std::to_string(1024 * kMiB) + "\n");
    Write(root / "fs/box/memory.current", std::to_string(900 * kMiB) + "\n");
    Write(root / "fs/box/memory.stat", "anon " + std::to_string(290 * kMiB) + "\nfile " + std::to_string(610 * kMiB) +
                                           "\nactive_file " + std::to_string(100 * kMiB) + "\ninactive_file " +
                                           std::to_string(500 * kMiB) + "\nshmem " + std::to_string(10 * kMiB) + "\n");
    // The job inside it has no limit of its own.
    Write(root / "fs/box/job/memory.max", "max\n");
    Write(root / "fs/box/job/memory.current", std::to_string(900 * kMiB) + "\n");

    pilo::cli::MemoryBudget budget = AvailableMemory(sources);
    EXPECT_EQ(budget.bytes, (1024 - 300) * kMiB);
    EXPECT_EQ(budget.limited_by, "the control group's memory limit");

    // Without a limit the system's available memory counts (it leaves the cache out already).
    Write(root / "fs/box/memory.max", "max\n");
    budget = AvailableMemory(sources);
    EXPECT_EQ(budget.bytes, 8000000 * 1024ull);
    EXPECT_EQ(budget.limited_by, "available memory");
    fs::remove_all(root);
}
