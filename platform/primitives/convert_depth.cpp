/*
 * Converts one-channel planes through convertPlane, with depth codes that must match the pointer
 * types.
 */
#include "platform/primitives/convert_depth.h"

#include <opencv2/core.hpp>

#include "platform/primitives/convert_plane.h"

namespace kvp {

// The range is not stretched: 255 stays 255 and does not become 65535.
Status convert8u16u(const uint8_t* src, int srcStep, uint16_t* dst, int dstStep, Size roi) {
    return detail::convertPlane(src, srcStep, CV_8U, dst, dstStep, CV_16U, roi, 1);
}

Status convert16u8u(const uint16_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi) {
    return detail::convertPlane(src, srcStep, CV_16U, dst, dstStep, CV_8U, roi, 1);
}

}  // namespace kvp
