/*
 * Works out how a quarter image is cut into overlapping tiles, the order in which they are
 * visited, and the small per-pixel rules used when the result is merged. The pixel budget sets a
 * window, each axis derives its tile side and pitch from it independently, and the walk then
 * relies on the pitch being at least 1 to reach the far edges.
 */
#include <algorithm>
#include <cmath>

#include "legacy/quarterrecovery/quarter_recovery.h"

namespace {

constexpr double kBudgetPerTilePixel = 1940.0;
constexpr double kBudgetUnit = 1000.0;
constexpr int kMaxWindow = 384;
constexpr double kTileOverPitch = 1.5;
constexpr int kBlendBand = 64;
constexpr unsigned char kDetailAbove = 10;
constexpr unsigned char kDetailUpTo = 249;
constexpr unsigned char kPictureFrom = 251;
constexpr unsigned char kPictureUpTo = 4;

// One axis: tile count, side, pitch.
void axisTiling(int size, int window, int& tile, int& step) {
    // A window of 0 (no budget) means one tile, not a division by zero.
    int count = window > 0 ? int(0.75 + size / (window / kTileOverPitch)) : 1;
    // For size 1000 and window 384 the count is int(0.75 + 3.906) = 4, the tile int(1500 / 4) =
    // 375 and the pitch 250 - 46 = 204. A count of 1 makes the tile exceed the size, so it becomes
    // the whole side.
    if (count <= 1) count = 1;
    tile = int(kTileOverPitch * size / count);
    step = size / count - int(0.5 * tile / count);
    if (size <= window || tile >= size) tile = step = size;
    // A pitch of 0 would never leave the row.
    tile = std::max(tile, 1);
    step = std::max(step, 1);
}

}  // namespace

QuarterTiling quarterTiling(int quarterW, int quarterH, int budget) {
    QuarterTiling t{};
    t.quarterW = quarterW;
    t.quarterH = quarterH;
    // A budget of 100 gives int(sqrt(51546.4)) = 227; from 287 upwards the cap of 384 applies.
    t.window = std::min(int(std::sqrt(double(budget) * kBudgetUnit / kBudgetPerTilePixel)), kMaxWindow);
    axisTiling(quarterW, t.window, t.tileW, t.stepX);
    axisTiling(quarterH, t.window, t.tileH, t.stepY);
    // A quarter of the overlap is dropped on each side of a seam: (375 - 204) / 4 = 42, which
    // leaves neighbours overlapping by 87.
    t.marginX = (t.tileW - t.stepX) / 4;
    t.marginY = (t.tileH - t.stepY) / 4;
    t.lastX = quarterW - t.tileW;
    t.lastY = quarterH - t.tileH;
    return t;
}

std::vector<TileStart> quarterTileWalk(const QuarterTiling& t) {
    std::vector<TileStart> tiles;
    int x = 0, y = 0;
    bool lastCol = false, lastRow = false;
    for (;;) {
        tiles.push_back({x, y});
        if (lastRow) {
            if (lastCol) break;
            x += t.stepX;
        } else if (lastCol) {
            x = 0;
            y += t.stepY;
            lastCol = false;
        } else {
            x += t.stepX;
        }
        // A tile that would reach or pass the edge is pulled back flush with it. In the example
        // above the starts are 0, 204, 408, 612 and then 625 instead of 816.
        if (t.quarterW - x <= t.tileW) {
            x = t.lastX;
            lastCol = true;
        }
        if (t.quarterH - y <= t.tileH) {
            y = t.lastY;
            lastRow = true;
        }
    }
    return tiles;
}

// Rises from 0 at the first pixel to 1 at pixel 64 and, on a side of 128 or more, falls to 1/64 at
// the last.
float borderBlendWeight(int i, int size) {
    if (i < kBlendBand) return float(i) / float(kBlendBand);
    if (i > size - kBlendBand) return float(size - i) / float(kBlendBand);
    return 1.0f;
}

bool takesGreenDetail(unsigned char t) { return t > kDetailAbove && t <= kDetailUpTo; }
bool takesPictureColour(unsigned char t) { return t >= kPictureFrom || t <= kPictureUpTo; }
