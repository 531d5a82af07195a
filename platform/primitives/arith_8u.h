// Scaled 8-bit arithmetic, in place on one plane. Results are scaled by
// 2^-scale, rounded to nearest with halves to even and saturated to 0..255.
#pragma once
#include <cstdint>

#include "platform/primitives/prim_types.h"

namespace kvp {

// p = p * value
Status mulC8uInPlace(uint8_t value, uint8_t* p, int step, Size roi, int scale);
// p = p - value
Status subC8uInPlace(uint8_t value, uint8_t* p, int step, Size roi, int scale);
// dst = dst - src
Status sub8uInPlace(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi, int scale);
// p = p + value
Status addC8uInPlace(uint8_t value, uint8_t* p, int step, Size roi, int scale);
// dst = dst * src
Status mul8uInPlace(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi, int scale);
// dst = a - b
Status sub8u(const uint8_t* a, int aStep, const uint8_t* b, int bStep, uint8_t* dst, int dstStep, Size roi, int scale);

}  // namespace kvp
