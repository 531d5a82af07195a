// Painting a constant byte into an 8-bit plane, clipped to the plane: a
// horizontal span, a filled disc (a brush dab) and a segment of discs
// stamped along a line. Only the low 8 bits of `value` are written.
#pragma once
#include <cstdint>

namespace kvlegacy {

// Columns min(x0, x1)..max(x0, x1) of row y. 1 when something was painted.
int fillSpan8u(uint8_t* data, int step, int width, int height, int x0, int x1, int y, unsigned value);
// Rows cy - r..cy + r, each of half-width trunc(sqrt(r^2 - dy^2) + 0.49), so
// a disc is 2r + 1 wide on its middle row and radius 1 is a plus of 5
// pixels. 0 for a negative radius or a radius-0 dab outside the plane.
int fillDisc8u(uint8_t* data, int step, int width, int height, int cx, int cy, int radius, unsigned value);
// 1 + max(|dx|, |dy|) stamps from (x0, y0) to (x1, y1); the minor
// coordinate rounds with + 0.49999 and truncation. A negative radius paints
// nothing. Returns 1.
int drawDiscLine8u(uint8_t* data, int step, int width, int height, int x0, int y0, int x1, int y1, int radius,
                   unsigned value);

}  // namespace kvlegacy
