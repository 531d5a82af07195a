/*
 * Moves one channel between a packed plane and three-sample pixels. The public functions only fix
 * the sample type and the strides, 3 on the interleaved side and 1 on the plane side; copyStrided
 * does the checks and the copying.
 */
#include "platform/primitives/channel_copy_c3.h"

#include "platform/primitives/plane_loops.h"

namespace kvp {
namespace {

// Strides count samples of T, not bytes: with srcStride 3, x = 4 reads sample 12 at either depth.
// Destination samples between strides are not written.
template <typename T>
Status copyStrided(const T* src, int srcStep, int srcStride, T* dst, int dstStep, int dstStride, Size roi) {
    if (!src || !dst) return kErrNullPtr;
    if (isEmpty(roi)) return kErrSize;
#pragma omp parallel for schedule(static) if (detail::worthParallel(roi))
    for (int y = 0; y < roi.height; ++y) {
        const T* s = detail::rowAt(src, srcStep, y);
        T* d = detail::rowAt(dst, dstStep, y);
        for (int x = 0; x < roi.width; ++x) d[x * dstStride] = s[x * srcStride];
    }
    return kOk;
}

}  // namespace

Status copy8uC3C1(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi) {
    return copyStrided(src, srcStep, 3, dst, dstStep, 1, roi);
}

Status copy16uC3C1(const uint16_t* src, int srcStep, uint16_t* dst, int dstStep, Size roi) {
    return copyStrided(src, srcStep, 3, dst, dstStep, 1, roi);
}

Status copy8uC1C3(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi) {
    return copyStrided(src, srcStep, 1, dst, dstStep, 3, roi);
}

Status copy16uC1C3(const uint16_t* src, int srcStep, uint16_t* dst, int dstStep, Size roi) {
    return copyStrided(src, srcStep, 1, dst, dstStep, 3, roi);
}

}  // namespace kvp
