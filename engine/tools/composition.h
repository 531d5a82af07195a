// Preview of the cut-out over new content: a background fitted and centred
// behind the picture, or a second layer turned and scaled about its centre.
#pragma once
#include <cstdint>

// The picture centre recorded by the last background load (0, 0 until then);
// layer placements are relative to it. Process-wide and unguarded: the two
// compositions must not run at the same time.
extern int compositionCentreX;
extern int compositionCentreY;

namespace kvtools {

struct Placement {
    int left, top, width, height;
};

// Where a background of bgWidth x bgHeight lands behind a picture of
// width x height: unscaled when smaller on both axes, otherwise scaled by
// min(width / bgWidth, height / bgHeight), centred on the picture's centre.
Placement placeBackground(int width, int height, int bgWidth, int bgHeight);

// The turned layer's output size and the affine map (2 x 3, row-major) from
// the layer into it, for a layer of width x height.
struct TurnedLayer {
    int width, height;
    double map[6];
};

// Refuses (throws) a non-finite angle or scale.
TurnedLayer turnLayer(int width, int height, double angle, double scale);

}  // namespace kvtools
