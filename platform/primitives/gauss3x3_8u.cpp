#include "platform/primitives/gauss3x3_8u.h"

#include <cstddef>

namespace kvp {

namespace {
// Below this many pixels a parallel region costs more than it saves.
constexpr int64_t kParallelMinPixels = 1 << 15;
}  // namespace

Status filterGauss3x3_8u(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi) {
    if (!src || !dst) return kErrNullPtr;
    if (isEmpty(roi)) return kErrSize;
#pragma omp parallel for schedule(static) if (int64_t(roi.width) * roi.height >= kParallelMinPixels)
    for (int y = 0; y < roi.height; ++y) {
        const uint8_t* s = src + ptrdiff_t(y) * srcStep;
        uint8_t* d = dst + ptrdiff_t(y) * dstStep;
        for (int x = 0; x < roi.width; ++x) d[x] = gauss3x3At(s + x, srcStep);
    }
    return kOk;
}

}  // namespace kvp
