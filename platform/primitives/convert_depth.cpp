#include "platform/primitives/convert_depth.h"

#include <algorithm>

namespace kvp {
namespace {

Status checkPlane(const void* p, int step, Size roi, int sampleBytes) {
    if (!p) return kErrNullPtr;
    if (isEmpty(roi)) return kErrSize;
    if (step < roi.width * sampleBytes) return kErrStep;
    return kOk;
}

template <typename S, typename D, typename Op>
Status convertRows(const S* src, int srcStep, D* dst, int dstStep, Size roi, Op op) {
    if (Status s = checkPlane(src, srcStep, roi, int(sizeof(S))); s != kOk) return s;
    if (Status s = checkPlane(dst, dstStep, roi, int(sizeof(D))); s != kOk) return s;
    const auto* sBase = reinterpret_cast<const uint8_t*>(src);
    auto* dBase = reinterpret_cast<uint8_t*>(dst);
#pragma omp parallel for schedule(static)
    for (int y = 0; y < roi.height; ++y) {
        const S* s = reinterpret_cast<const S*>(sBase + ptrdiff_t(y) * srcStep);
        D* d = reinterpret_cast<D*>(dBase + ptrdiff_t(y) * dstStep);
        for (int x = 0; x < roi.width; ++x) d[x] = op(s[x]);
    }
    return kOk;
}

}  // namespace

Status convert8u16u(const uint8_t* src, int srcStep, uint16_t* dst, int dstStep, Size roi) {
    return convertRows(src, srcStep, dst, dstStep, roi, [](uint8_t v) { return uint16_t(v); });
}

Status convert16u8u(const uint16_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi) {
    return convertRows(src, srcStep, dst, dstStep, roi,
                       [](uint16_t v) { return uint8_t(std::min<uint16_t>(v, 255)); });
}

}  // namespace kvp
