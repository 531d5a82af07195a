/*
 * Gives typed entry points to convertPlane, which takes void pointers and so depends on the depth
 * codes named here to match the pointer types.
 */
#include "platform/primitives/convert_32f.h"

#include <opencv2/core.hpp>

#include "platform/primitives/convert_plane.h"

namespace kvp {

using detail::convertPlane;

// Values are not normalised: 200 becomes 200.0, not a fraction of 255.
Status convert8u32fCn(const uint8_t* src, int srcStep, float* dst, int dstStep, Size roi, int channels) {
    return convertPlane(src, srcStep, CV_8U, dst, dstStep, CV_32F, roi, channels);
}

Status convert16u32fCn(const uint16_t* src, int srcStep, float* dst, int dstStep, Size roi, int channels) {
    return convertPlane(src, srcStep, CV_16U, dst, dstStep, CV_32F, roi, channels);
}

Status convert32f8uCn(const float* src, int srcStep, uint8_t* dst, int dstStep, Size roi, int channels) {
    return convertPlane(src, srcStep, CV_32F, dst, dstStep, CV_8U, roi, channels);
}

// For example, 2.5 becomes 2, 3.5 becomes 4, 70000 becomes 65535 and -3 becomes 0.
Status convert32f16uCn(const float* src, int srcStep, uint16_t* dst, int dstStep, Size roi, int channels) {
    return convertPlane(src, srcStep, CV_32F, dst, dstStep, CV_16U, roi, channels);
}

}  // namespace kvp
