// Whole-plane 8-bit operations: absolute difference, saturating add, table
// lookup, AND with a constant and masked copy.
#pragma once
#include <cstdint>

#include "platform/primitives/prim_types.h"

namespace kvp {

// dst = |a - b|
Status absDiff8u(const uint8_t* a, int aStep, const uint8_t* b, int bStep, uint8_t* dst, int dstStep, Size roi);
// p = p + src, scaled by 2^-scale, rounded halves to even and saturated
Status add8uInPlace(const uint8_t* src, int srcStep, uint8_t* p, int step, Size roi, int scale);
// p = table[p] through a 256-entry table
Status lut8uInPlace(const uint8_t* table, uint8_t* p, int step, Size roi);
// dst = table[src] through a 256-entry table
Status lut8u(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, const uint8_t* table, Size roi);
// p = p & value
Status andC8uInPlace(uint8_t value, uint8_t* p, int step, Size roi);
// dst = src wherever mask is nonzero; other bytes of dst stay
Status copy8uMasked(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, const uint8_t* mask, int maskStep,
                    Size roi);
// dst = channel `channel` of a plane of four-byte pixels
Status copyChannelC4C1(const uint8_t* src, int srcStep, int channel, uint8_t* dst, int dstStep, Size roi);

}  // namespace kvp
