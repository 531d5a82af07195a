// Per-pixel mixing of a four-channel 8-bit picture (B, G, R, A) with a
// constant colour under an 8-bit weight plane. Products are divided by 256
// (scale factor 8), rounded to nearest with halves to even, then summed with
// saturation, as a chain of whole-plane scaled operations would give.
#pragma once
#include <cstdint>

#include "platform/primitives/prim_types.h"

namespace kvp {

// (a * b) / 256, rounded to nearest, halves to even; a, b in 0..255.
inline uint32_t mulDiv256HalfEven(uint32_t a, uint32_t b) {
    const uint32_t v = a * b;
    const uint32_t q = v >> 8;
    const uint32_t rem = v & 0xFFu;
    return q + ((rem + (q & 1u)) > 128u ? 1u : 0u);
}

// Which side the weight plane belongs to.
enum class WeightOn { Picture, Colour };

// For each pixel with weight w (0..255) and channels B, G, R:
//   WeightOn::Picture: out = rnd(pic * w / 256) + rnd(col * (255 - w) / 256)
//   WeightOn::Colour:  out = rnd(pic * (255 - w) / 256) + rnd(col * w / 256)
// saturated at 255; the fourth byte becomes 255. colourBgr holds B, G, R.
Status compositeWithColour8uC4(uint8_t* bgra, int step, const uint8_t* weight, int weightStep, Size roi,
                               const uint8_t colourBgr[3], WeightOn side);

// B, G and R of every pixel multiplied by value and scaled by 2^-scale
// (halves to even, saturated); the fourth byte stays.
Status mulC8uAC4InPlace(uint8_t value, uint8_t* bgra, int step, Size roi, int scale);

}  // namespace kvp
