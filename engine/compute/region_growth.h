// Growth of a small compute region, so that the solve sees enough context
// around what the user selected.
#pragma once

struct ComputeRegion {
    int x;
    int y;
    int width;
    int height;
};

// Regions with both sides of this size or more are left as they are.
constexpr int kRegionGrowthBelow = 1500;

// The grown region of a picture of pictureWidth x pictureHeight. Margins
// come from single-precision arithmetic; a side that would leave the
// picture at the left or top is shifted inwards, at the right or bottom cut.
ComputeRegion growRegion(const ComputeRegion& r, int pictureWidth, int pictureHeight);
