// Stroke and merge tools of 8-bit planes (trimap or alpha).
#pragma once
#include <cstdint>

namespace kvlegacy {

// A thick stroke (width 2 radius + 1, rounded caps) whose user-mark value
// runs linearly from value1 at (x1, y1) to value2 at (x2, y2), bit 0 set;
// cap pixels beyond either end become computed pixels (bit 0 cleared) and
// are zeroed in `aux`. Equal end points paint a filled disc of value1. A
// negative radius or a missing plane paints nothing.
void kvDrawGradientLine8u(uint8_t* plane, int step, int width, int height, uint8_t* aux, int auxStep, int x1, int y1,
                          int x2, int y2, int radius, uint8_t value1, uint8_t value2);

// dst = round((W src + (255 - W) dst) / 255) over a width x height
// rectangle, W 255 inside and ramping down over `feather` rows and columns
// at the edges (a feather too large for the rectangle is reduced to
// (size - 2) / 2). Returns 1.
int kvMergeAlphaRect(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, int width, int height, int feather);

// In place: a cross median (size 0: 3 x 3, size 1: 5 x 5) over the inside
// then a 5 x 5 Gaussian over a further inset inside, so the second pass
// reads only what the first wrote; the outer 3 (size 0) or 4 (size 1)
// pixels keep their bytes. Any other size, or a null plane, changes
// nothing. Returns 1.
int medianSmooth8u(uint8_t* plane, int step, int width, int height, int size);

}  // namespace kvlegacy
