#include "platform/primitives/arith_16u.h"

#include <cmath>

#include <opencv2/core.hpp>

#include "platform/primitives/convert_plane.h"

namespace kvp {
namespace {

// (v + offset) * 2^-scale through OpenCV's conversion. OpenCV works in
// single precision here, but v * 2^-scale and offset * 2^-scale are both
// multiples of 2^-scale below 2^17 in magnitude, so their sum is exact and
// only the final rounding (halves to even) and the saturation act, as the
// kit's scaled arithmetic rounds.
Status scaledOffset(const uint16_t* src, int srcStep, uint16_t* dst, int dstStep, Size roi, int offset, int scale) {
    const double factor = std::ldexp(1.0, -scale);
    return detail::convertPlane(src, srcStep, CV_16U, dst, dstStep, CV_16U, roi, 1, factor, offset * factor);
}

}  // namespace

Status addC16uInPlace(uint16_t value, uint16_t* p, int step, Size roi, int scale) {
    return scaledOffset(p, step, p, step, roi, value, scale);
}

Status subC16u(const uint16_t* src, int srcStep, uint16_t value, uint16_t* dst, int dstStep, Size roi, int scale) {
    return scaledOffset(src, srcStep, dst, dstStep, roi, -int(value), scale);
}

}  // namespace kvp
