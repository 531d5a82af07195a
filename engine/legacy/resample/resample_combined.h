// 2x resampling between levels of any size: a coarse level need not be
// exactly half the fine one. The exact-half case is the plain 2x
// decimation and the guided 2x up-sampling; other sizes pass through a
// cubic resize to or from the exact half.
#pragma once

#include "core/img.h"

// Fills the whole region of dst from src (whose region is its whole image):
// the 2x decimation of src, smoothed with the 3x3 Gaussian inside a raw
// one-pixel frame when `smooth`, resized with cubic interpolation when dst
// is not exactly half of src. Returns 1; 0 with dst untouched for a source
// under 2 pixels either way or an empty dst, and 0 when the resize fails.
// Throws 102/103 from its work image.
int CDnsampleKV2XCombined(GIMG<uchar>* src, IMG<uchar, 1>* dst, bool smooth);

// CUpSampleKV2X of the coarse planes into the fine ones; coarse planes that
// are not exactly half of fine plane 0 are first resized, each from its own
// size, to that half. Returns CUpSampleKV2X's result, or 0 with nothing
// written when a resize fails or a plane is empty. Throws 102/103.
int CUpSampleKV2XCombined(IMG<uchar, 1>** coarse, IMG<uchar, 1>** fine, int count, IMG<uchar, 1>** guide,
                          int guideCount, float sigma);
