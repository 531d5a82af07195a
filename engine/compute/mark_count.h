// Counting the user-marked (bit 0 set) bytes of a plane.
#pragma once
#include <cstdint>

#include "core/img.h"

// Bytes with bit 0 set among the first width x height bytes of the rows
// starting at origin. Parallel over rows.
int64_t countMarkedBytes(const uchar* origin, int step, int width, int height);

// Pixels left to solve in the region of a two-valued trimap: its area less
// its marked bytes.
int64_t countPixelsToSolve(const IMG<uchar, 1>& trimap);
