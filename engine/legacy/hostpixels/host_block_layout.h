// Planning overlapping blocks along one axis of a host picture, and a probe
// of how many float work images fit.
#pragma once

namespace kvlegacy {

// n, or the next multiple of 16 (of 2) above it.
int roundUp16(int n);
int roundUpEven(int n);

// `count` blocks of `blockSize` pixels whose origins lie `step` apart.
// blockLayout16 takes the overlap as a fraction of the block (0 up to, not
// including, 1) and keeps sizes multiples of 16; blockLayoutEven takes it in
// pixels (below the nominal size) and keeps sizes even.
int blockLayout16(int length, int nominal, float overlap, int* blockSize, int* step);
int blockLayoutEven(int length, int nominal, int overlap, int* blockSize, int* step);

// Creates min(count, 8) three-channel float images of width x height at once
// and releases them; 1. A failed allocation passes out after the images made
// so far are released.
int probeF32C3Images(int width, int height, int count);

}  // namespace kvlegacy
