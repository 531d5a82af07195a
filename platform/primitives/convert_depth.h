// Sample-width conversions between 8-bit and 16-bit planes.
#pragma once
#include <cstdint>

#include "platform/primitives/prim_types.h"

namespace kvp {

// dst = src, widened.
Status convert8u16u(const uint8_t* src, int srcStep, uint16_t* dst, int dstStep, Size roi);
// dst = src, saturated at 255.
Status convert16u8u(const uint16_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi);

}  // namespace kvp
