/*
 * Divides the picture into a tree of rectangles around its unknown pixels and solves alpha leaf by
 * leaf, each in a tile grown beyond its leaf. split builds the tree below a node, checkMemoryUsage
 * rejects leaves with too many unknown pixels, and the compAlphaKDTree calls gather leaves by pass
 * and solve them in tree order. The leaves share the caller's known map and alpha plane: a
 * finished leaf is filled in as known and its alpha is seen by later overlapping tiles, so the
 * order of the leaves affects the result.
 */
#include "compute/kdtree_tiler.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include <omp.h>

#include <opencv2/imgproc.hpp>

#include "compute/tile_solve.h"
#include "core/progress_stack.h"
#include "core/trace_log.h"
#include "kv_compute.h"

namespace {

// Corner of the filled rectangle in tile coordinates: one pixel outside a
// leaf whose tile border was not clipped.
constexpr int kFillInset = 9;
// Below this many pixels a scan of a node is not worth a parallel region.
constexpr int64_t kParallelScanPixels = int64_t(1) << 16;

// Node bounds are inclusive, hence the + 1: a node spanning 0 to 255 both ways has 256 * 256 =
// 65536 pixels and just reaches the threshold.
bool parallelScan(const KDNode* n) { return int64_t(n->x1 - n->x0 + 1) * (n->y1 - n->y0 + 1) >= kParallelScanPixels; }

}  // namespace

// Keeps pointers to the caller's planes without copying them, so they must outlive the tiler. Only
// the root is made here; it stays a single leaf until split is called on it.
KDTreeTiler::KDTreeTiler(uchar* knownMap_, int knownMapStep_, uchar* const* planes_, int planeStep_, uchar* alpha_,
                         int alphaStep_, int width_, int height_)
    : knownMap(knownMap_),
      knownMapStep(knownMapStep_),
      alpha(alpha_),
      alphaStep(alphaStep_),
      planes{planes_[0], planes_[1], planes_[2]},
      planeStep(planeStep_),
      width(width_),
      height(height_),
      root(nullptr),
      tileSolve(&solveTileAlpha) {
    root = newNode(0, width - 1, 0, height - 1);
}

KDTreeTiler::~KDTreeTiler() { freeNode(root); }

void KDTreeTiler::freeNode(KDNode* node) {
    if (!node) return;
    freeNode(node->left);
    freeNode(node->right);
    delete node;
}

KDNode* KDTreeTiler::newNode(int x0, int x1, int y0, int y1) const {
    auto* n = new KDNode;
    n->x0 = x0;
    n->x1 = x1;
    n->y0 = y0;
    n->y1 = y1;
    n->pass = 0;
    for (int c = 0; c < 3; ++c) n->planes[c] = pixelAt(planes[c], planeStep, x0, y0);
    n->knownMap = pixelAt(knownMap, knownMapStep, x0, y0);
    n->alpha = pixelAt(alpha, alphaStep, x0, y0);
    return n;
}

// Sorts a node by the marks inside it, reading alpha only where the known map is nonzero. Stopping
// early cannot change the answer, because the two flags are only ever set and the reduction ORs
// them.
KDTreeTiler::HalfClass KDTreeTiler::classify(const KDNode* n) const {
    if (n->x1 - n->x0 + 1 < kMinSide || n->y1 - n->y0 + 1 < kMinSide) return kTooSmall;
    // Rows in parallel; each worker stops looking once it has seen both
    // kinds of mark.
    bool background = false, foreground = false;
#pragma omp parallel for schedule(static) reduction(|| : background, foreground) if (parallelScan(n))
    for (int y = n->y0; y <= n->y1; ++y) {
        const uchar* k = knownMap + ptrdiff_t(y) * knownMapStep;
        const uchar* a = alpha + ptrdiff_t(y) * alphaStep;
        for (int x = n->x0; x <= n->x1 && !(background && foreground); ++x) {
            if (k[x] == 0) continue;
            if (a[x] <= kBackgroundAlphaMax) background = true;
            else foreground = true;
        }
    }
    if (!foreground) return kNoForeground;
    if (!background) return kForegroundOnly;
    return kMixedMarks;
}

// Cuts a node at the centroid of its unknown pixels and recurses only into halves that still hold
// both kinds of mark. A node that cannot be cut becomes a leaf of pass 1; a half that needs no
// further cut stays a leaf of pass 0.
void KDTreeTiler::split(KDNode* n) {
    // Sums of pixel coordinates are whole numbers: added in 64-bit integers,
    // rows in parallel, they are exact in any order.
    int64_t sumX = 0, sumY = 0, count = 0;
#pragma omp parallel for schedule(static) reduction(+ : sumX, sumY, count) if (parallelScan(n))
    for (int y = n->y0; y <= n->y1; ++y) {
        const uchar* k = knownMap + ptrdiff_t(y) * knownMapStep;
        for (int x = n->x0; x <= n->x1; ++x)
            if (k[x] == 0) {
                sumX += x;
                sumY += y;
                ++count;
            }
    }
    // Without unknown pixels there is no centroid, and the divisions below would be by zero.
    if (count == 0) {
        n->pass = 1;
        return;
    }
    // The centroid is truncated to a whole pixel: unknown columns 10, 11 and 11 sum to 32, and 32
    // / 3 gives cx = 10.
    n->cx = int(double(sumX) / double(count));
    n->cy = int(double(sumY) / double(count));

    // Squares in 64 bits: a distance above 46,340 pixels overflows an int.
    int64_t spreadX = 0, spreadY = 0;
#pragma omp parallel for schedule(static) reduction(+ : spreadX, spreadY) if (parallelScan(n))
    for (int y = n->y0; y <= n->y1; ++y) {
        const uchar* k = knownMap + ptrdiff_t(y) * knownMapStep;
        const int64_t dy = y - n->cy;
        for (int x = n->x0; x <= n->x1; ++x)
            if (k[x] == 0) {
                const int64_t dx = x - n->cx;
                spreadX += dx * dx;
                spreadY += dy * dy;
            }
    }
    // The cut goes across the direction of wider spread; on a tie the node is cut between rows.
    n->axis = spreadX > spreadY ? 0 : 1;

    // The cut row (column) belongs to both halves.
    std::unique_ptr<KDNode> first, second;
    if (n->axis == 1) {
        first.reset(newNode(n->x0, n->x1, n->y0, n->cy));
        second.reset(newNode(n->x0, n->x1, n->cy, n->y1));
    } else {
        first.reset(newNode(n->x0, n->cx, n->y0, n->y1));
        second.reset(newNode(n->cx, n->x1, n->y0, n->y1));
    }
    const HalfClass firstClass = classify(first.get());
    const HalfClass secondClass = classify(second.get());
    // The sum depends on the numeric values of HalfClass, so renumbering that enum changes which
    // pairs end the split. On this return the unique_ptrs free both halves, and the node keeps no
    // children.
    if (firstClass == kTooSmall || secondClass == kTooSmall || firstClass + secondClass == 3) {
        n->pass = 1;
        return;
    }
    n->left = first.release();
    n->right = second.release();
    if (firstClass == kMixedMarks) split(n->left);
    if (secondClass == kMixedMarks) split(n->right);
}

int64_t KDTreeTiler::unknownPixels(const KDNode* n) const {
    const int x0 = n->x0, w = n->x1 - n->x0 + 1, rows = n->y1 - n->y0 + 1;
    int64_t unknown = 0;
#pragma omp parallel for schedule(static) reduction(+ : unknown)
    for (int r = 0; r < rows; ++r) {
        const uchar* k = knownMap + ptrdiff_t(n->y0 + r) * knownMapStep + x0;
        int64_t u = 0;
        for (int x = 0; x < w; ++x) u += (k[x] & 1) == 0;
        unknown += u;
    }
    return unknown;
}

// Looks at leaves only, since split attaches both children or neither. The count covers the leaf's
// own bounds, not its grown tile, and the limit is raised as an int code.
void KDTreeTiler::checkMemoryUsage(KDNode* n) {
    if (!n) return;
    if (n->left) {
        checkMemoryUsage(n->left);
        checkMemoryUsage(n->right);
        return;
    }
    if (unknownPixels(n) > kMaxLeafUnknownPixels) throw int(ENGINE_ERR_TOO_LARGE);
}

void KDTreeTiler::collectLeaves(KDNode* n, int pass, std::vector<const KDNode*>& leaves) const {
    if (!n) return;
    if (n->left) {
        collectLeaves(n->left, pass, leaves);
        collectLeaves(n->right, pass, leaves);
        return;
    }
    const bool inside = n->x0 >= 0 && n->x1 >= 0 && n->y0 >= 0 && n->y1 >= 0 && n->x0 < width && n->x1 < width &&
                        n->y0 < height && n->y1 < height;
    if (inside && n->pass == pass) leaves.push_back(n);
}

void KDTreeTiler::compAlphaKDTree(KDNode* n, int pass) {
    std::vector<const KDNode*> leaves;
    collectLeaves(n, pass, leaves);
    solveLeaves(leaves, BeforeTurn());
}

// Puts both passes in one list, so that a run of leaves solved ahead can cross the boundary. With
// 3 leaves of pass 1, betweenPasses runs before the turn of leaf 3, when later leaves may already
// have been solved ahead.
void KDTreeTiler::compAlphaKDTreeBothPasses(KDNode* n, const std::function<void()>& betweenPasses) {
    std::vector<const KDNode*> leaves;
    collectLeaves(n, 1, leaves);
    const size_t firstOfPassZero = leaves.size();
    collectLeaves(n, 0, leaves);
    solveLeaves(leaves, [&](size_t i) {
        if (i == firstOfPassZero && betweenPasses) betweenPasses();
    });
    // With no leaf of pass 0 that index never comes up, so the callback runs here instead.
    if (firstOfPassZero == leaves.size() && betweenPasses) betweenPasses();
}

void KDTreeTiler::solveLeaves(const std::vector<const KDNode*>& leaves, const BeforeTurn& beforeTurn) {
    auto turnComing = [&](size_t i) {
        if (beforeTurn) beforeTurn(i);
    };
    // Leaves ahead need the closed-form solve's two halves and workers of
    // their own.
    const int workers = omp_in_parallel() ? 1 : omp_get_max_threads();
    // A replaced tileSolve is a single call that cannot be divided into preparation and solve, so
    // its leaves go one after another.
    if (tileSolve != &solveTileAlpha || workers < 2) {
        for (size_t i = 0; i < leaves.size(); ++i) {
            turnComing(i);
            solveLeaf(leaves[i]);
        }
        return;
    }
    // Groups neighbouring small leaves into runs: small, small, large, small gives one run of two
    // solved ahead, then two leaves solved singly. Turns keep the list's order throughout.
    for (size_t first = 0; first < leaves.size();) {
        size_t end = first;
        while (end < leaves.size() && preparedAhead(leaves[end])) ++end;
        if (end - first > 1) {
            // The run numbers its leaves from 0, so first is added back: index 2 of a run starting
            // at 5 is leaf 7.
            solveLeavesAhead({leaves.begin() + ptrdiff_t(first), leaves.begin() + ptrdiff_t(end)}, workers,
                             [&](size_t i) { turnComing(first + i); });
        } else {
            // A large leaf, or a small one alone between large ones.
            end = first + 1;
            turnComing(first);
            solveLeaf(leaves[first]);
        }
        first = end;
    }
}

bool KDTreeTiler::preparedAhead(const KDNode* leaf) const {
    const Tile t = grownTile(leaf);
    return int64_t(t.width) * t.height <= aheadMaxTilePixels;
}

KDTreeTiler::Tile KDTreeTiler::grownTile(const KDNode* n) const {
    const int bx0 = std::max(n->x0 - kTileMargin, 0);
    const int by0 = std::max(n->y0 - kTileMargin, 0);
    const int bx1 = std::min(n->x1 + kTileMargin, width - 1);
    const int by1 = std::min(n->y1 + kTileMargin, height - 1);
    return {bx0, by0, bx1 - bx0 + 1, by1 - by0 + 1};
}

// Fills through a Mat header laid over the given map, so solveLeavesAhead can play the same fills
// on a copy. Both corners are included: a tile 100 wide is filled from column 9 to 90.
void KDTreeTiler::markLeafSolved(const Tile& t, uchar* map, int mapStep) {
    cv::Mat knownTile(t.height, t.width, CV_8UC1, pixelAt(map, mapStep, t.x0, t.y0), size_t(mapStep));
    cv::rectangle(knownTile, cv::Point(kFillInset, kFillInset),
                  cv::Point(t.width - 1 - kFillInset, t.height - 1 - kFillInset), cv::Scalar(255), -1, cv::LINE_8, 0);
}

void KDTreeTiler::solveLeaf(const KDNode* n) {
    const Tile t = grownTile(n);
    TileColour colour = tileColour(t);
    GIMG<uchar> known = tileView(knownMap, knownMapStep, t);
    GIMG<uchar> tileAlpha = tileView(alpha, alphaStep, t);

    appendTraceLog(" start ");
    endTurn(tileSolve(colour.planes, &known, &tileAlpha), t);
}

// Ends a leaf's turn for solveLeaf and solveLeavesAhead alike. The fill comes last, so if the tick
// throws, this leaf is not marked as known.
void KDTreeTiler::endTurn(int solveResult, const Tile& tile) {
    appendTraceLog(solveResult == ENGINE_OK ? " compAlphaKDTree good \n" : " compAlphaKDTree problem \n");
    progressStackTick();
    // Whatever the solve found, the leaf now counts as known.
    markLeafSolved(tile, knownMap, knownMapStep);
}
