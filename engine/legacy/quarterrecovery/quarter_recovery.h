// The earlier foreground recovery: the colour solve runs tile by tile at a
// quarter of the resolution, the result is enlarged, fine detail comes back
// from the picture's green channel, KEEP and CUT pixels take the picture's
// colours, and the region less a 3-pixel frame is written into the colour
// buffer, optionally feathered into its old content along the border.
#pragma once

#include <vector>

#include "kv_compute.h"

// The tiling of a quarter image of W4 x H4 for a pixel budget.
struct QuarterTiling {
    int window;  // nominal tile side
    int tileW, tileH, stepX, stepY, marginX, marginY, lastX, lastY;
    int quarterW, quarterH;
};
QuarterTiling quarterTiling(int quarterW, int quarterH, int budget);

struct TileStart {
    int x, y;
};
// The tiles in the order they are visited: rows top to bottom, each row
// left to right, the last ones against the right and bottom edges.
std::vector<TileStart> quarterTileWalk(const QuarterTiling& t);

// The feathering weight of position i of a side of `size` pixels.
float borderBlendWeight(int i, int size);
// Trimap bytes that take the green detail, and those that take the
// picture's own colours.
bool takesGreenDetail(unsigned char t);
bool takesPictureColour(unsigned char t);

// Returns 0, an int code raised by the tile solve (121 to 123 from the
// direct solver, 102 ...), -1 when the tile solve fails otherwise or memory
// runs out, -1000 for any other failure or an unusable record. The colour
// buffer changes only on success; the picture and the trimap never. The
// kick counter is disarmed on every return.
int kvRecoverForeground(KVPSStructMsk2* rec, bool blend);
// The same with an explicit pixel budget (tests).
int kvRecoverForeground(KVPSStructMsk2* rec, bool blend, int budget);
