/*
 * Turns the system's memory figures into a pixel budget; memoryBudget queries them and
 * memoryBudgetFrom does the arithmetic alone.
 */
#include "core/memory_budget.h"

#include <algorithm>

int memoryBudgetFrom(const kvos::MemoryStatus& s) {
    const uint64_t m = std::min({s.totalPhysical, s.availCommit, s.availVirtual});
    // Capping in 64 bits keeps the cast in range: 2,600,000,000 bytes give 2,000,000 pixels, while
    // 8,000,000,000 reach the cap.
    return int(std::min<uint64_t>(m / kBudgetBytesPerPixel, kBudgetCap));
}

int memoryBudget() {
    kvos::MemoryStatus s{};
    if (!kvos::queryMemoryStatus(s)) return 0;
    return memoryBudgetFrom(s);
}

bool availableMemory(double* availPhysical, double* availVirtual) {
    kvos::MemoryStatus s{};
    const bool ok = kvos::queryMemoryStatus(s);
    if (availPhysical) *availPhysical = ok ? double(s.availPhysical) : 0.0;
    if (availVirtual) *availVirtual = ok ? double(s.availVirtual) : 0.0;
    return ok;
}
