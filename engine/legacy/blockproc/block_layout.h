// Where the overlapping blocks of one axis start: block length, step and
// count for an image length and a requested block length.
#pragma once

namespace kvlegacy {

// `fraction` is 1 - overlap (the share of a block not shared with the next).
// With roundTo16 lengths are rounded up past the next multiple of 16. The
// traversal uses only the length and the step; the last block ends flush
// with the image. Returns the block count.
int blockLayoutAlongAxis(bool roundTo16, int imageLength, int blockLength, float fraction, int* outBlockLength,
                         int* outStep);

}  // namespace kvlegacy
