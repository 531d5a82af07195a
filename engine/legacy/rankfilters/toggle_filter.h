// The morphological toggle filter: every pixel moves to the maximum or the
// minimum of its neighbourhood, whichever is nearer (the maximum at equal
// distance).
#pragma once
#include "core/img.h"

namespace kvlegacy {

// The neighbourhood is (2n + 1) x (2n + 1) for n = min(iterations, 32),
// grown by n 3 x 3 steps that repeat the edge rows and columns after each.
// Nothing for iterations <= 0. Returns 1; a failed work image throws 102.
int morphToggle_32f(IMG<float, 1>& image, int iterations);

}  // namespace kvlegacy
