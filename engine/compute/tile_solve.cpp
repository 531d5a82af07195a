#include "compute/tile_solve.h"

#include "cfmatting/kcfmatt.h"
#include "compute/comp_pixels.h"
#include "kv_compute.h"

namespace {
constexpr int kFewestUnknownPixels = 3;
}

int solveTileAlpha(GIMG<uchar>* const colour[3], GIMG<uchar>* knownMap, GIMG<uchar>* alpha) {
    if (numCompPixels(knownMap) < kFewestUnknownPixels) return ENGINE_ERR_FEW_MARKS;
    KCFMatt solver;
    solver.lo = 0;
    solver.hi = 255;
    solver.level = 0;
    solver.useDirectSolver = true;
    const uchar* planes[3] = {colour[0]->roi, colour[1]->roi, colour[2]->roi};
    // A tile without an active window is left as it is; that is no failure.
    solver.solveUnknown(planes, colour[0]->step, knownMap->roiWidth, knownMap->roiHeight, knownMap->roi,
                        knownMap->step, alpha->roi, alpha->step);
    return ENGINE_OK;
}
