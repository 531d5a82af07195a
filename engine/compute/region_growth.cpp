/*
 * Grows a small region by a margin on both sides of each axis and then fits it to the picture.
 * Both axes share one mean side, so a long, thin region gains proportionally more across its short
 * side.
 */
#include "compute/region_growth.h"

#include <algorithm>

namespace {

constexpr float kMeanSideFactor = 1.4f;
constexpr float kSideFactor = 1.7f;

// One axis: the margin on each side, then shift at the start, cut at the end.
void growAxis(float meanSide, int pictureSide, int& start, int& size) {
    const float grown = std::min(std::max(meanSide, kSideFactor * float(size)), float(pictureSide));
    // Half the target goes on each side, added to the old size: a 100 x 100 region has target 170
    // and margin 85, and ends 270 wide if the picture has room.
    const int margin = int(grown) / 2;
    int first = start - margin;
    int last = start + size - 1 + margin;
    if (first < 0) {
        last -= first;
        first = 0;
    }
    start = first;
    size = last < pictureSide ? last - first + 1 : pictureSide - first;
}

}  // namespace

ComputeRegion growRegion(const ComputeRegion& r, int pictureWidth, int pictureHeight) {
    ComputeRegion g = r;
    if (r.width >= kRegionGrowthBelow && r.height >= kRegionGrowthBelow) return g;
    const float meanSide = float((r.width + r.height) / 2) * kMeanSideFactor;
    growAxis(meanSide, pictureWidth, g.x, g.width);
    growAxis(meanSide, pictureHeight, g.y, g.height);
    return g;
}
