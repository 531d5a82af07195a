// Whole-plane float arithmetic and the 8-bit/float conversions, one plane of
// single-precision values each.
#pragma once
#include <cstdint>

#include "platform/primitives/prim_types.h"

namespace kvp {

// p = p + src
Status add32fInPlace(const float* src, int srcStep, float* p, int step, Size roi);
// p = p * src
Status mul32fInPlace(const float* src, int srcStep, float* p, int step, Size roi);
// p = p / src
Status div32fInPlace(const float* src, int srcStep, float* p, int step, Size roi);
// p = p * value
Status mulC32fInPlace(float value, float* p, int step, Size roi);
// p = p + float(a) * float(b)
Status addProduct8u32f(const uint8_t* a, int aStep, const uint8_t* b, int bStep, float* p, int step, Size roi);
// dst = float(src)
Status convert8u32f(const uint8_t* src, int srcStep, float* dst, int dstStep, Size roi);
// dst = src rounded to nearest, halves to even, saturated to 0..255
Status convert32f8u(const float* src, int srcStep, uint8_t* dst, int dstStep, Size roi);

}  // namespace kvp
