#include "platform/primitives/arith_16u.h"

#include "platform/primitives/rounding.h"

namespace kvp {
namespace {

Status checkPlane(const void* p, int step, Size roi) {
    if (!p) return kErrNullPtr;
    if (isEmpty(roi)) return kErrSize;
    if (step < roi.width * 2) return kErrStep;
    return kOk;
}

template <typename Op>
void forEachRow(const uint16_t* src, int srcStep, uint16_t* dst, int dstStep, Size roi, Op op) {
    const auto* sBase = reinterpret_cast<const uint8_t*>(src);
    auto* dBase = reinterpret_cast<uint8_t*>(dst);
#pragma omp parallel for schedule(static)
    for (int y = 0; y < roi.height; ++y) {
        const auto* s = reinterpret_cast<const uint16_t*>(sBase + ptrdiff_t(y) * srcStep);
        auto* d = reinterpret_cast<uint16_t*>(dBase + ptrdiff_t(y) * dstStep);
        for (int x = 0; x < roi.width; ++x) d[x] = op(s[x]);
    }
}

}  // namespace

Status addC16uInPlace(uint16_t value, uint16_t* p, int step, Size roi, int scale) {
    if (Status s = checkPlane(p, step, roi); s != kOk) return s;
    forEachRow(p, step, p, step, roi, [&](uint16_t v) {
        return saturateTo<uint16_t>(scaleRoundHalfEven(int64_t(v) + value, scale));
    });
    return kOk;
}

Status subC16u(const uint16_t* src, int srcStep, uint16_t value, uint16_t* dst, int dstStep, Size roi, int scale) {
    if (Status s = checkPlane(src, srcStep, roi); s != kOk) return s;
    if (Status s = checkPlane(dst, dstStep, roi); s != kOk) return s;
    forEachRow(src, srcStep, dst, dstStep, roi, [&](uint16_t v) {
        return saturateTo<uint16_t>(scaleRoundHalfEven(int64_t(v) - value, scale));
    });
    return kOk;
}

}  // namespace kvp
