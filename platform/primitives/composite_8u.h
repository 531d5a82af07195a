// Per-pixel mixing of a four-channel 8-bit picture (B, G, R, A) with a
// constant colour under an 8-bit weight plane. Products are divided by 256
// (scale factor 8), rounded to nearest with halves to even, then summed with
// saturation, as a chain of whole-plane scaled operations would give.
#pragma once
#include <cstdint>

#include "platform/primitives/prim_types.h"

namespace kvp {

// (a * b) / 2^shift for bytes a, b and shift 1..8, rounded to nearest with
// halves to even. Adding half minus one, plus one more when the truncated
// quotient is odd, rounds a tie up exactly when that makes the result even.
// Signed 32-bit lanes, which SSE2 compares and selects and AVX2 multiplies:
// the row loops keep a whole pixel in one 32-bit word.
inline int32_t mulShiftHalfEven32(int32_t a, int32_t b, int shift) {
    const int32_t v = a * b;
    return (v + ((1 << (shift - 1)) - 1) + ((v >> shift) & 1)) >> shift;
}

// Which side the weight plane belongs to.
enum class WeightOn { Picture, Colour };

// For each pixel with weight w (0..255) and channels B, G, R:
//   WeightOn::Picture: out = rnd(pic * w / 256) + rnd(col * (255 - w) / 256)
//   WeightOn::Colour:  out = rnd(pic * (255 - w) / 256) + rnd(col * w / 256)
// saturated at 255; the fourth byte becomes 255. colourBgr holds B, G, R.
Status compositeWithColour8uC4(uint8_t* bgra, int step, const uint8_t* weight, int weightStep, Size roi,
                               const uint8_t colourBgr[3], WeightOn side);
// The same with the build of the row loop chosen by the caller (see
// wide_rows.h); the one above takes the processor's.
Status compositeWithColour8uC4(uint8_t* bgra, int step, const uint8_t* weight, int weightStep, Size roi,
                               const uint8_t colourBgr[3], WeightOn side, bool wideRows);

}  // namespace kvp
