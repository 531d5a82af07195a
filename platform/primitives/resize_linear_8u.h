// Bilinear resize of one 8-bit plane by given factors. The scaled picture
// lands at the top-left corner of the destination; destination pixels it
// does not reach are left as they are.
#pragma once
#include <cstdint>

#include "platform/primitives/prim_types.h"

namespace kvp {

// The part of a dstSize destination that a srcSize picture scaled by the
// factors covers: the scaled size rounded to nearest, halves to even (at least one pixel),
// clipped to the destination. Empty for a factor that is not above 0.
Size scaledCover(Size srcSize, Size dstSize, double xFactor, double yFactor);

// OpenCV's bilinear resize: pixel centres map back as
// src = (dst + 0.5) / factor - 0.5 and samples beyond the picture's edge
// repeat the edge; its fixed-point weights may differ from exact
// arithmetic by one step.
Status resizeLinear8u(const uint8_t* src, int srcStep, Size srcSize, uint8_t* dst, int dstStep, Size dstSize,
                      double xFactor, double yFactor);

}  // namespace kvp
