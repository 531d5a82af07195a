// Scaled 16-bit arithmetic with a constant. Results are scaled by
// 2^-scale (a negative scale multiplies), rounded to nearest with halves to
// even and saturated to 0..65535.
#pragma once
#include <cstdint>

#include "platform/primitives/prim_types.h"

namespace kvp {

// p = p + value, in place.
Status addC16uInPlace(uint16_t value, uint16_t* p, int step, Size roi, int scale);
// dst = src - value.
Status subC16u(const uint16_t* src, int srcStep, uint16_t value, uint16_t* dst, int dstStep, Size roi, int scale);

}  // namespace kvp
