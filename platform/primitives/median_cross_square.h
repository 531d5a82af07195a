// Median filters of 8-bit and signed 16-bit planes. The source is addressed at the
// destination region's origin and is read around it (as far as the mask
// reaches), so the caller keeps that margin inside the source plane.
#pragma once
#include <cstdint>

#include "platform/primitives/prim_types.h"

namespace kvp {

// Cross mask of 3 x 3 (the pixel and its 4 neighbours) or 5 x 5 (2 in each
// direction); maskSize 3 or 5.
Status medianCross16s(const int16_t* src, int srcStep, int16_t* dst, int dstStep, Size roi, int maskSize);
Status medianCross8u(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi, int maskSize);
// Square mask of maskSize x maskSize around the anchor (maskSize / 2).
Status medianSquare16s(const int16_t* src, int srcStep, int16_t* dst, int dstStep, Size roi, int maskSize);

}  // namespace kvp
