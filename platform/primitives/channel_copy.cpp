/*
 * Writes one byte in each group of four along a row and leaves the other three alone, so separate
 * calls can fill the channels of one image, from a plane or with a constant.
 */
#include "platform/primitives/channel_copy.h"

#include "platform/primitives/plane_loops.h"

namespace kvp {

Status copy8uC1C4(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi) {
    if (!src || !dst) return kErrNullPtr;
    if (isEmpty(roi)) return kErrSize;
#pragma omp parallel for schedule(static) if (detail::worthParallel(roi))
    for (int y = 0; y < roi.height; ++y) {
        const uint8_t* s = src + ptrdiff_t(y) * srcStep;
        uint8_t* d = dst + ptrdiff_t(y) * dstStep;
        // With dst at channel 2 of the first pixel, x = 5 writes byte 4 * 5 + 2 = 22 of the row.
        for (int x = 0; x < roi.width; ++x) d[4 * x] = s[x];
    }
    return kOk;
}

Status set8uC4Channel(uint8_t value, uint8_t* dst, int dstStep, Size roi) {
    if (!dst) return kErrNullPtr;
    if (isEmpty(roi)) return kErrSize;
#pragma omp parallel for schedule(static) if (detail::worthParallel(roi))
    for (int y = 0; y < roi.height; ++y) {
        uint8_t* d = dst + ptrdiff_t(y) * dstStep;
        for (int x = 0; x < roi.width; ++x) d[4 * x] = value;
    }
    return kOk;
}

}  // namespace kvp
