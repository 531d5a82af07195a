// KD-tree tiling of the unknown region of a work image: cuts through the
// centroid of the unknown pixels, then a closed-form solve of each leaf on
// a tile 10 pixels larger, leaf after leaf, each solved leaf becoming known
// for the ones after it.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "core/img.h"

struct KDNode {
    uchar* planes[3] = {nullptr, nullptr, nullptr};  // top-left pixel in each colour plane
    uchar* knownMap = nullptr;                       // top-left pixel in the known map
    uchar* alpha = nullptr;                          // top-left pixel in the alpha plane
    int cx = -1;                                     // centroid of the unknown pixels (integer parts)
    int cy = -1;
    int axis = -1;  // 1: cut across rows at cy; 0: across columns at cx
    int x0 = -1;    // rectangle, both ends inclusive
    int x1 = -1;
    int y0 = -1;
    int y1 = -1;
    KDNode* left = nullptr;  // owned; both null for a leaf
    KDNode* right = nullptr;
    int pass = 0;  // 1: a leaf whose cut was undone, solved first
};

class KDTreeTiler {
public:
    // A leaf's grown tile, clipped to the image.
    struct Tile {
        int x0, y0, width, height;
    };
    // The solve of one tile: 1 when solved, anything else when not.
    using TileSolveFn = int (*)(GIMG<uchar>* const colour[3], GIMG<uchar>* knownMap, GIMG<uchar>* alpha);

    // Limits of the tiling.
    static constexpr int kMinSide = 12;
    static constexpr int kTileMargin = 10;
    static constexpr int kMaxLeafUnknownPixels = 2000000;
    static constexpr uchar kBackgroundAlphaMax = 5;
    // Leaves whose grown tiles are larger are solved in turn with every
    // worker in their own loops; runs of smaller ones are prepared ahead.
    // The lower-quality phase's leaves at 12 megapixels stay below it.
    static constexpr int64_t kAheadMaxTilePixels = int64_t(1) << 19;
    // Tile pixels of leaves claimed ahead and not yet solved: at least
    // this many, else a number of the run's largest tiles within the
    // memory budget.
    static constexpr int64_t kAheadTilePixels = int64_t(1) << 16;
    static constexpr int kAheadLargestTiles = 4;

    uchar* knownMap;  // 0: unknown pixel; any other value known
    int knownMapStep;
    uchar* alpha;  // fixed alpha at known pixels, solved alpha at unknown ones
    int alphaStep;
    uchar* planes[3];  // blue, green, red, one common step
    int planeStep;
    int width;
    int height;
    KDNode* root;
    // Tests put a recording solve here; the phases keep the closed-form one.
    TileSolveFn tileSolve;
    // Tests lower it to mix leaves solved in turn with leaves prepared ahead.
    int64_t aheadMaxTilePixels = kAheadMaxTilePixels;
    // Of the runs prepared ahead so far: leaves solved before their turn,
    // and those of them put back because an earlier turn failed.
    int leavesSolvedEarly = 0;
    int leavesPutBack = 0;

    // The planes are borrowed and must outlive the tiler; the first three
    // entries of planes are taken.
    KDTreeTiler(uchar* knownMap, int knownMapStep, uchar* const* planes, int planeStep, uchar* alpha, int alphaStep,
                int width, int height);
    ~KDTreeTiler();
    KDTreeTiler(const KDTreeTiler&) = delete;
    KDTreeTiler& operator=(const KDTreeTiler&) = delete;

    // Cuts the node recursively; called once on the root.
    void split(KDNode* node);
    // Throws int -1 when a leaf below the node holds more than 2,000,000
    // unknown pixels; called on the root before any solve.
    void checkMemoryUsage(KDNode* node);
    // Solves the leaves of the given pass below the node, depth first, left
    // before right. With the closed-form solve and more than one worker,
    // the systems of later small leaves are built and factorised on the
    // workers, and a leaf is solved as soon as its system is ready and the
    // earlier leaves its tile overlaps are solved: the results, trace text
    // and progress are those of one leaf after another, also when a leaf
    // fails or a progress report cancels.
    void compAlphaKDTree(KDNode* node, int pass);
    // Pass 1's leaves, then pass 0's, as one run: the systems of pass 0's
    // leaves are prepared while pass 1's are still being solved.
    // betweenPasses runs after the last leaf of pass 1 and before the first
    // of pass 0 (after pass 1 when pass 0 has none).
    void compAlphaKDTreeBothPasses(KDNode* node, const std::function<void()>& betweenPasses = {});
    // The leaves compAlphaKDTree solves, in its order.
    void collectLeaves(KDNode* node, int pass, std::vector<const KDNode*>& leaves) const;
    // Deletes the subtree, children before their parent; null does nothing.
    static void freeNode(KDNode* node);
    // Centroid (cut toward zero) of the known-map zero bytes inside the
    // inclusive rectangle, and 1 in *cutRows when they spread at least as
    // much along y as along x. A rectangle without a zero byte gives its
    // own centre (cut toward zero) and 1. Returns cutRows. Defined with the
    // legacy routines (engine/legacy/kdrecovery/).
    int* zeroPixelCentroid(int x0, int x1, int y0, int y1, int* cx, int* cy, int* cutRows) const;

private:
    enum HalfClass { kMixedMarks = 0, kForegroundOnly = 1, kNoForeground = 2, kTooSmall = 4 };

    // Views of a tile in the three colour planes, as the tile solve takes them.
    struct TileColour {
        GIMG<uchar> blue, green, red;
        GIMG<uchar>* const planes[3] = {&blue, &green, &red};
    };

    static uchar* pixelAt(uchar* plane, int step, int x, int y) { return plane + ptrdiff_t(y) * step + x; }
    static GIMG<uchar> tileView(uchar* plane, int step, const Tile& tile) {
        return GIMG<uchar>(tile.width, tile.height, pixelAt(plane, step, tile.x0, tile.y0), step);
    }
    TileColour tileColour(const Tile& tile) const {
        return {tileView(planes[0], planeStep, tile), tileView(planes[1], planeStep, tile),
                tileView(planes[2], planeStep, tile)};
    }
    KDNode* newNode(int x0, int x1, int y0, int y1) const;
    HalfClass classify(const KDNode* node) const;
    int64_t unknownPixels(const KDNode* node) const;
    Tile grownTile(const KDNode* node) const;
    // Marks a solved leaf known in a map of the image's size (the tiler's
    // own, or a copy ahead of it).
    static void markLeafSolved(const Tile& tile, uchar* map, int mapStep);
    void solveLeaf(const KDNode* node);
    // The end of a leaf's turn: its verdict in the trace, its progress
    // tick, and its fill of the known map.
    void endTurn(int solveResult, const Tile& tile);
    // Called with a leaf's index in the run before its turn begins.
    using BeforeTurn = std::function<void(size_t)>;
    void solveLeaves(const std::vector<const KDNode*>& leaves, const BeforeTurn& beforeTurn);
    // compAlphaKDTree's leaves with their systems prepared ahead on the
    // workers (engine/compute/kdtree_leaves_ahead.cpp).
    void solveLeavesAhead(const std::vector<const KDNode*>& leaves, int workers, const BeforeTurn& beforeTurn);
    bool preparedAhead(const KDNode* leaf) const;
};
