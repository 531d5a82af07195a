// Neighbourhood filters of 8-bit planes over OpenCV: 3x3 minimum and
// maximum, and the standard 5x5 Gaussian. Like the kit's 3x3 Gaussian they
// read around the region (one pixel for the 3x3 filters, two for the 5x5):
// the caller offsets src so that the border exists.
#pragma once
#include <cstdint>

#include "platform/primitives/prim_types.h"

namespace kvp {

Status filterMin3x3_8u(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi);
Status filterMax3x3_8u(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi);
// Kernel 1 4 6 4 1 in each direction, sum / 256 rounded to nearest.
Status filterGauss5x5_8u(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi);

}  // namespace kvp
