/*
 * Passes the whole 2 MB pages inside a block to madvise.
 */
#include "platform/os/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace kvos {

void offerHugePages(void* data, size_t bytes) {
    if (!data || bytes < kHugePageAdviceFrom) return;
    constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
    const auto begin = reinterpret_cast<uintptr_t>(data);
    // Start rounds up, end down: 3 MB starting at address 1 MB gives 2 to 4 MB.
    const uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace kvos
