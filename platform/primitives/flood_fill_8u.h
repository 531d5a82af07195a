// Range flood fill of one 8-bit plane, 8-connected, in place.
#pragma once
#include <cstdint>

#include "platform/primitives/prim_types.h"

namespace kvp {

struct FilledRect {
    int x, y, width, height;
};

// Relabels with newValue every pixel 8-connected to the seed whose value
// lies within [seedValue - lowDiff, seedValue + highDiff] of the seed's own
// value, and reports the bounding rectangle of the filled pixels in *filled.
// kErrMemAlloc when the fill's working memory runs out (the plane may then be
// partly relabelled),
// kErrSize for a seed outside the plane.
Status floodFillRange8Con8u(uint8_t* p, int step, Size roi, int seedX, int seedY, uint8_t lowDiff, uint8_t highDiff,
                            uint8_t newValue, FilledRect* filled);

}  // namespace kvp
