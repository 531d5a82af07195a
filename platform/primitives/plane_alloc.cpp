/*
 * Allocates planes with padded, aligned rows and frees them; a process-wide flag can force
 * allocations to fail.
 */
#include "platform/primitives/plane_alloc.h"
#include "platform/primitives/test_seams.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace kvp {
namespace {
std::atomic<bool> g_allocFails{false};
}

void* allocPlane(int rowBytes, int rows, int* step) {
    if (rowBytes <= 0 || rows <= 0) {
        if (step) *step = 0;
        return nullptr;
    }
    // Rounded up in 64 bits so a row size near INT32_MAX cannot overflow: 33 gives 64, and 64
    // stays 64.
    const int64_t aligned = (int64_t(rowBytes) + kPlaneRowAlign - 1) / kPlaneRowAlign * kPlaneRowAlign;
    if (step) *step = aligned > INT32_MAX ? 0 : int(aligned);
    if (g_allocFails.load(std::memory_order_relaxed) || aligned > INT32_MAX) return nullptr;
    const size_t bytes = size_t(aligned) * size_t(rows);
    // bytes is a multiple of the alignment, as aligned_alloc expects.
    return std::aligned_alloc(kPlaneRowAlign, bytes);
}

void freePlane(void* p) { std::free(p); }

void setPlaneAllocFailsForTesting(bool fails) { g_allocFails.store(fails); }

}  // namespace kvp
