// Local recompute of alpha around brush strokes held in the marks backup.
#pragma once
#include <cstdint>

#include "kv_compute.h"

namespace kvtools {

// Half side k of the square window in which marks near a stroke are
// released: the integer part of 1.2 * brush size.
int smartPaintWindowRadius(int brushSize);

// Draws two strokes of thickness 41 over the record's region (coordinates
// relative to its origin): into the trimap with their own values, into the
// marks backup with 255. Then sets the working downscale from the region's
// width and runs kvSmartPaintAlphaSmooth with brush size 1 and smoothing 1.
// `spare` is not read. Returns that call's result (-6 for an unusable
// record, nothing drawn).
int drawSmartPaintStrokes(KVPSStructMsk2* rec, int x1, int y1, uint8_t value1, int x2, int y2, int spare, int x3,
                          int y3, uint8_t value2, int x4, int y4);

}  // namespace kvtools
