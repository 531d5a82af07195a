/*
 * Computes alpha for the unmarked pixels of a trimap on a pyramid level coarse enough for the
 * memory budget, then brings it back to full size. kvMapAlphaProc derives the level from a work
 * estimate, builds the pyramid down to it and moves to a finer level if decimation left too little
 * to work with. The solve runs once, on that level, and its alpha is then enlarged one level at a
 * time. With refine set, one finer level, 0 or 1, is refined on the way up.
 */
#include "compute/multilevel_solve.h"

#include <algorithm>

#include "cfmatting/kcfmatt.h"
#include "compute/mark_count.h"
#include "compute/refine_windows.h"
#include "core/bilateral_rgb.h"
#include "core/image_pyramid.h"
#include "core/memory_budget.h"
#include "core/progress_stack.h"

namespace {

// A pixel to solve weighs 1.62 times an image pixel, so the unknown count decides the estimate
// only above about 62% of the area (1200 / 1944); below that the area does.
constexpr double kCostPerPixelToSolve = 1944.0;
constexpr double kCostPerImagePixel = 1200.0;
constexpr double kBudgetFactor = 1000.0;
constexpr int kFewestPixelsToSolve = 3;
constexpr float kStepProgressWeight = 0.005f;
constexpr int kResultOk = 1;
constexpr int kResultFewMarks = -5;

// The level at which to solve: the chosen one, or a finer one when
// decimation lost every pixel to solve (fewer than 3 left) or every fixed
// pixel there. Returns -1 when even full resolution has no fixed pixel,
// and -2 when it has nothing to solve.
int usableLevel(const ImagePyramid& pyramid, int chosen) {
    for (int k = chosen; k >= 0; --k) {
        const IMG<uchar, 1>& t = *pyramid.trimap(k);
        const int64_t area = int64_t(t.roiWidth) * t.roiHeight;
        const int64_t toSolve = countPixelsToSolve(t);
        const bool hasFixed = area - toSolve > 0;
        // Both tests matter: of 100 pixels, 2 to solve or all 100 to solve sends the search one
        // level finer.
        if (toSolve >= kFewestPixelsToSolve && hasFixed) return k;
        if (k == 0) {
            if (!hasFixed) return -1;
            // One or two unknown pixels at full resolution are still solved,
            // so that no COMPUTE pixel is left without alpha.
            return toSolve > 0 ? 0 : -2;
        }
    }
    // Reached only for a negative chosen level, since the loop returns at level 0.
    return -2;
}

void solveAtLevel(ImagePyramid& pyramid, int k, bool smooth) {
    IMG<uchar, 1>* alpha = pyramid.alpha(k);
    IMG<uchar, 1>* trimap = pyramid.trimap(k);
    const uchar* planes[3] = {pyramid.plane(0, k)->roi, pyramid.plane(1, k)->roi, pyramid.plane(2, k)->roi};
    // One step serves all three planes, so they must share the step of plane 0.
    const int planeStep = pyramid.plane(0, k)->step;
    const int w = pyramid.plane(0, k)->roiWidth;
    const int h = pyramid.plane(0, k)->roiHeight;

    KCFMatt solver;
    solver.hi = 255;
    solver.lo = 0;
    solver.level = 0;
    solver.useDirectSolver = true;
    solver.solveUnknown(planes, planeStep, w, h, trimap->roi, trimap->step, alpha->roi, alpha->step);
    if (smooth) {
        uchar* filtered[1] = {alpha->roi};
        CBLFRGB(w, h, filtered, alpha->step, 1, planes, planeStep, kBilateralGuideCount, kBilateralRadius,
                kBilateralRangeSigma, kBilateralSpatialSigma, kBilateralRegulariser);
    }
}

void refineLevel(ImagePyramid& pyramid, int level, bool smooth) {
    IMG<uchar, 1>* planes[3] = {pyramid.plane(0, level), pyramid.plane(1, level), pyramid.plane(2, level)};
    refineAlphaMW(planes, pyramid.trimap(level), pyramid.alpha(level), smooth);
}

}  // namespace

// With 1,000,000 pixels, 500,000 of them to solve, and a budget of 400,000, the area term wins:
// 1.2e9 / 4e8 = 3, which selects level 1.
double solveWorkEstimate(int64_t pixelsToSolve, int64_t area, int budget) {
    const double work = std::max(double(pixelsToSolve) * kCostPerPixelToSolve, double(area) * kCostPerImagePixel);
    return work / (double(budget) * kBudgetFactor);
}

// Each bound belongs to the finer level: 4.0 still gives 1, 4.1 gives 2. Level 3 is the ceiling
// however large the estimate.
int solveLevelForEstimate(double estimate) {
    if (estimate <= 1.0) return 0;
    if (estimate <= 4.0) return 1;
    if (estimate <= 8.0) return 2;
    return 3;
}

int chooseSolveLevel(const IMG<uchar, 1>& firstPlane, const IMG<uchar, 1>& trimap) {
    const int64_t area = int64_t(firstPlane.roiWidth) * firstPlane.roiHeight;
    const int64_t toSolve = countPixelsToSolve(trimap);
    return solveLevelForEstimate(solveWorkEstimate(toSolve, area, memoryBudget()));
}

int kvMapAlphaProc(GIMG<uchar>* const colour[3], GIMG<uchar>* trimap, GIMG<uchar>* alpha, int refine, bool smooth) {
    const int chosen = chooseSolveLevel(*colour[0], *trimap);

    progressStackPush(kStepProgressWeight);
    progressStackPop();

    ImagePyramid pyramid;
    GIMG<uchar>* const planes[3] = {colour[0], colour[1], colour[2]};
    pyramid.build(planes, trimap, alpha, chosen);

    // Never coarser than chosen, so the level it returns is among those just built.
    const int k = usableLevel(pyramid, chosen);
    if (k < 0) {
        pyramid.release();
        return k == -1 ? kResultFewMarks : kResultOk;
    }

    solveAtLevel(pyramid, k, smooth);

    if (refine == 0) {
        for (int m = k; m >= 1; --m) pyramid.upsampleLevel(m);
    } else if (k == 1) {
        pyramid.upsampleLevel(1);
        refineLevel(pyramid, 0, smooth);
    } else if (k >= 2) {
        // From k = 3 the alpha goes 3 to 2 to 1, is refined at level 1, and takes the last step to
        // level 0 without another refinement.
        for (int m = k; m >= 2; --m) pyramid.upsampleLevel(m);
        refineLevel(pyramid, 1, smooth);
        pyramid.upsampleLevel(1);
    }

    pyramid.release();
    return kResultOk;
}
