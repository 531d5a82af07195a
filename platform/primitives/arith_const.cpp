/*
 * Changes a plane sample by sample: both functions check it, then let mapRows apply a lambda with
 * the same plane as source and destination.
 */
#include "platform/primitives/arith_const.h"

#include "platform/primitives/plane_loops.h"

namespace kvp {

Status addC32fInPlace(float value, float* p, int step, Size roi) {
    if (Status s = detail::checkPlaneRow(p, step, roi, int(sizeof(float))); s != kOk) return s;
    detail::mapRows(p, step, p, step, roi, detail::worthParallel(roi), [value](float v) { return v + value; });
    return kOk;
}

// The comparison is strict, so a sample equal to threshold is kept.
Status thresholdGTVal16uInPlace(uint16_t threshold, uint16_t value, uint16_t* p, int step, Size roi) {
    if (Status s = detail::checkPlaneRow(p, step, roi, int(sizeof(uint16_t))); s != kOk) return s;
    detail::mapRows(p, step, p, step, roi, detail::worthParallel(roi),
                    [threshold, value](uint16_t v) { return v > threshold ? value : v; });
    return kOk;
}

}  // namespace kvp
