/*
 * Moves one channel between a packed plane and pixels of a caller-given number of channels. That
 * number becomes the stride on the interleaved side, the plane side uses 1, and copyStrided serves
 * both directions and both sample types.
 */
#include "platform/primitives/channel_copy_cn.h"

#include "platform/primitives/plane_loops.h"

namespace kvp {
namespace {

template <typename T>
Status copyStrided(const T* src, int srcStep, int srcStride, T* dst, int dstStep, int dstStride, Size roi) {
    if (!src || !dst) return kErrNullPtr;
    if (isEmpty(roi)) return kErrSize;
    // The channel count comes straight from the caller: a stride of 0 would put a whole row on one
    // sample, and a negative one would walk backwards from the row start.
    if (srcStride < 1 || dstStride < 1) return kErrBadArg;
#pragma omp parallel for schedule(static) if (detail::worthParallel(roi))
    for (int y = 0; y < roi.height; ++y) {
        const T* s = detail::rowAt(src, srcStep, y);
        T* d = detail::rowAt(dst, dstStep, y);
        for (int x = 0; x < roi.width; ++x) d[x * dstStride] = s[x * srcStride];
    }
    return kOk;
}

}  // namespace

Status copy8uCnC1(const uint8_t* src, int srcStep, int srcChannels, uint8_t* dst, int dstStep, Size roi) {
    return copyStrided(src, srcStep, srcChannels, dst, dstStep, 1, roi);
}

Status copy16uCnC1(const uint16_t* src, int srcStep, int srcChannels, uint16_t* dst, int dstStep, Size roi) {
    return copyStrided(src, srcStep, srcChannels, dst, dstStep, 1, roi);
}

// With dst at channel 1 of a four-channel image, x = 2 writes 8 samples further on, which is
// channel 1 of the third pixel.
Status copy8uC1Cn(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, int dstChannels, Size roi) {
    return copyStrided(src, srcStep, 1, dst, dstStep, dstChannels, roi);
}

Status copy16uC1Cn(const uint16_t* src, int srcStep, uint16_t* dst, int dstStep, int dstChannels, Size roi) {
    return copyStrided(src, srcStep, 1, dst, dstStep, dstChannels, roi);
}

}  // namespace kvp
