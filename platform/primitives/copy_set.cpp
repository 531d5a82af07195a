/*
 * Copies and fills planes one row at a time, so bytes between the end of a row and the next step
 * are left alone.
 */
#include "platform/primitives/copy_set.h"

#include <cstring>

namespace kvp {

Status copyPlane(const void* src, int srcStep, void* dst, int dstStep, Size roi, int pixelBytes) {
    if (!src || !dst) return kErrNullPtr;
    if (isEmpty(roi) || pixelBytes <= 0) return kErrSize;
    const auto* s = static_cast<const uint8_t*>(src);
    auto* d = static_cast<uint8_t*>(dst);
    const size_t rowBytes = size_t(roi.width) * size_t(pixelBytes);
    // memmove allows a row to overlap its own copy, as in a sideways shift. Rows run from top to
    // bottom, so shifting a plane down within itself would read rows already overwritten.
    for (int y = 0; y < roi.height; ++y) std::memmove(d + ptrdiff_t(y) * dstStep, s + ptrdiff_t(y) * srcStep, rowBytes);
    return kOk;
}

Status copy8u(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi) {
    return copyPlane(src, srcStep, dst, dstStep, roi, 1);
}

Status set8u(uint8_t value, uint8_t* dst, int dstStep, Size roi) {
    if (!dst) return kErrNullPtr;
    if (isEmpty(roi)) return kErrSize;
    for (int y = 0; y < roi.height; ++y) std::memset(dst + ptrdiff_t(y) * dstStep, value, size_t(roi.width));
    return kOk;
}

Status set32f(float value, float* dst, int dstStep, Size roi) {
    if (!dst) return kErrNullPtr;
    if (isEmpty(roi)) return kErrSize;
    // dstStep counts bytes, so rows are found from a byte pointer; adding it to a float pointer
    // would move four times too far.
    auto* base = reinterpret_cast<uint8_t*>(dst);
    for (int y = 0; y < roi.height; ++y) {
        float* row = reinterpret_cast<float*>(base + ptrdiff_t(y) * dstStep);
        for (int x = 0; x < roi.width; ++x) row[x] = value;
    }
    return kOk;
}

}  // namespace kvp
