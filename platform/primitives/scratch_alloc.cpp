/*
 * Hands out cache-line-sized aligned blocks from the C heap, which must be returned through
 * freeScratch8u, with a process-wide atomic switch that forces failure.
 */
#include "platform/primitives/scratch_alloc.h"
#include "platform/primitives/test_seams.h"

#include <atomic>
#include <cstdlib>

namespace kvp {
namespace {
constexpr int64_t kScratchAlign = 64;
std::atomic<bool> g_scratchFails{false};
}  // namespace

uint8_t* mallocScratch8u(int64_t bytes) {
    if (bytes <= 0 || g_scratchFails.load(std::memory_order_relaxed)) return nullptr;
    // aligned_alloc expects a size that is a multiple of the alignment: 100 bytes become 128.
    const int64_t rounded = (bytes + kScratchAlign - 1) / kScratchAlign * kScratchAlign;
    return static_cast<uint8_t*>(std::aligned_alloc(size_t(kScratchAlign), size_t(rounded)));
}

void freeScratch8u(uint8_t* p) { std::free(p); }

void setScratchAllocFailsForTesting(bool fails) { g_scratchFails.store(fails); }

}  // namespace kvp
