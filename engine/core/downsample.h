// Halving of one 8-bit plane: plain decimation, or decimation of a 3x3
// Gaussian low-pass kept inside a raw one-pixel frame.
#pragma once

#include "core/img.h"

// Writes the top-left min(src.roiWidth / 2, dst.roiWidth) x
// min(src.roiHeight / 2, dst.roiHeight) block of dst's region and leaves the
// rest of dst alone. Unfiltered: dst(x, y) = src(2x, 2y). Filtered: the same
// in row 0 and column 0, the rounded (1,2,1) x (1,2,1) / 16 Gaussian of src at
// (2x, 2y) elsewhere; a source under 3 pixels in either direction is only
// decimated. The filtered form expects src's region to be its whole image and
// leaves it reset to the whole image. Returns 1.
int CDnsampleKV2X(IMG<uchar, 1>& src, IMG<uchar, 1>& dst, bool filtered);
