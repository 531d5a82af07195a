// Joint bilateral smoothing of 8-bit planes in place: the range weight of a
// neighbour comes from a separate colour guide, not from the filtered plane.
#pragma once

#include "core/img.h"

// The settings both compute callers use on a freshly solved alpha plane.
constexpr int kBilateralRadius = 1;
constexpr float kBilateralRangeSigma = 15.0f;
constexpr float kBilateralSpatialSigma = 0.825f;
constexpr float kBilateralRegulariser = 1e-6f;
constexpr int kBilateralGuideCount = 3;

// Accumulators exist for at most this many filtered planes.
constexpr int kBilateralMaxPlanes = 4;

// Filters the interior (the image less a frame of `radius` pixels) of each of
// `count` planes; the frame keeps its values. Returns 0 without touching
// anything when the radius is outside 1..3, the interior is narrower or lower
// than 2 pixels, the count is outside 0..4 or the guide count is below 1;
// returns 1 after filtering. Throws 102/103 from its work image.
int CBLFRGB(int width, int height, uchar* const* planes, int step, int count, const uchar* const* guide, int guideStep,
            int guideCount, int radius, float rangeSigma, float spatialSigma, float regulariser);

namespace kvbilateral {

// Range weights: trunc(255 * exp(-3 * (k / rangeSigma)^2)) for k = 0..255.
void buildRangeTable(float rangeSigma, uchar table[256]);
// Spatial factor of offset (dx, dy) on a scale of 128, truncated.
uchar spatialFactor(int dx, int dy, float spatialSigma);

}  // namespace kvbilateral
