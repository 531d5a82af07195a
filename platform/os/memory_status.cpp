/*
 * Takes a snapshot of memory figures from /proc and the process's address-space limit, unless a
 * test override is set. queryMemoryStatus looks at the override first, under the mutex that its
 * setters share, and reads the system only when there is none. The kernel's kB figures become
 * bytes here.
 */
#include "platform/os/memory_status.h"
#include "platform/os/test_seams.h"

#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace kvos {
namespace {

std::mutex g_overrideMutex;
// Kept apart from g_override, because an override holding nullopt makes the query fail, while no
// override means reading the real figures.
bool g_hasOverride = false;
std::optional<MemoryStatus> g_override;

// 47-bit user address space of x86-64 Linux.
constexpr uint64_t kUserAddressSpace = uint64_t{1} << 47;

bool readMeminfo(uint64_t& total, uint64_t& avail, uint64_t& swapFree) {
    FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f) return false;
    char line[256];
    int found = 0;
    while (std::fgets(line, sizeof line, f)) {
        unsigned long long kb = 0;
        if (std::sscanf(line, "MemTotal: %llu kB", &kb) == 1) total = kb * 1024, found |= 1;
        else if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) avail = kb * 1024, found |= 2;
        else if (std::sscanf(line, "SwapFree: %llu kB", &kb) == 1) swapFree = kb * 1024, found |= 4;
    }
    std::fclose(f);
    // Bits 1 and 2 stand for MemTotal and MemAvailable, and both are required. Without a SwapFree
    // line the caller's initial 0 stays in place.
    return (found & 3) == 3;
}

// Returns 0 when VmSize cannot be read, so the whole limit then counts as free.
uint64_t usedAddressSpace() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    uint64_t used = 0;
    while (std::fgets(line, sizeof line, f)) {
        unsigned long long kb = 0;
        if (std::sscanf(line, "VmSize: %llu kB", &kb) == 1) {
            used = kb * 1024;
            break;
        }
    }
    std::fclose(f);
    return used;
}

uint64_t freeAddressSpace() {
    uint64_t limit = kUserAddressSpace;
    rlimit rl{};
    if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur < limit) limit = rl.rlim_cur;
    const uint64_t used = usedAddressSpace();
    // The comparison keeps the unsigned subtraction from wrapping around.
    return used >= limit ? 0 : limit - used;
}

}  // namespace

bool queryMemoryStatus(MemoryStatus& out) {
    {
        std::lock_guard lock(g_overrideMutex);
        if (g_hasOverride) {
            if (!g_override) return false;
            out = *g_override;
            return true;
        }
    }
    uint64_t total = 0, avail = 0, swapFree = 0;
    if (!readMeminfo(total, avail, swapFree)) return false;
    out.totalPhysical = total;
    out.availPhysical = avail;
    out.availCommit = avail + swapFree;
    out.availVirtual = freeAddressSpace();
    return true;
}

void overrideMemoryStatusForTesting(std::optional<MemoryStatus> status) {
    std::lock_guard lock(g_overrideMutex);
    g_hasOverride = true;
    g_override = status;
}

void clearMemoryStatusOverride() {
    std::lock_guard lock(g_overrideMutex);
    g_hasOverride = false;
    g_override.reset();
}

}  // namespace kvos
