#include "platform/primitives/arith_16u.h"

#include "platform/primitives/plane_loops.h"
#include "platform/primitives/rounding.h"

namespace kvp {
namespace {

// Samples are two bytes wide: the step must hold a whole row.
Status checkPlane(const void* p, int step, Size roi) { return detail::checkPlaneRow(p, step, roi, 2); }

}  // namespace

Status addC16uInPlace(uint16_t value, uint16_t* p, int step, Size roi, int scale) {
    if (Status s = checkPlane(p, step, roi); s != kOk) return s;
    detail::mapRows(p, step, p, step, roi, true, [&](uint16_t v) {
        return saturateTo<uint16_t>(scaleRoundHalfEven(int64_t(v) + value, scale));
    });
    return kOk;
}

Status subC16u(const uint16_t* src, int srcStep, uint16_t value, uint16_t* dst, int dstStep, Size roi, int scale) {
    if (Status s = checkPlane(src, srcStep, roi); s != kOk) return s;
    if (Status s = checkPlane(dst, dstStep, roi); s != kOk) return s;
    detail::mapRows(src, srcStep, dst, dstStep, roi, true, [&](uint16_t v) {
        return saturateTo<uint16_t>(scaleRoundHalfEven(int64_t(v) - value, scale));
    });
    return kOk;
}

}  // namespace kvp
