// In-place arithmetic with a constant on float and 16-bit planes.
#pragma once
#include <cstdint>

#include "platform/primitives/prim_types.h"

namespace kvp {

// p = p + value (single precision); roi counts samples across a row.
Status addC32fInPlace(float value, float* p, int step, Size roi);
// Samples above `threshold` become `value`.
Status thresholdGTVal16uInPlace(uint16_t threshold, uint16_t value, uint16_t* p, int step, Size roi);

}  // namespace kvp
