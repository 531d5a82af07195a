/*
 * Splits a tile's solve into building the system and solving it, with PreparedTile carrying the
 * solver and status between the two. Building reads only colours and known map, so the alpha may
 * still change until finishTileAlpha runs.
 */
#include "compute/tile_solve.h"

#include "compute/comp_pixels.h"
#include "kv_compute.h"

namespace {
constexpr int kFewestUnknownPixels = 3;
}

int solveTileAlpha(GIMG<uchar>* const colour[3], GIMG<uchar>* knownMap, GIMG<uchar>* alpha) {
    PreparedTile tile;
    prepareTileAlpha(colour, knownMap, tile);
    return finishTileAlpha(tile, alpha);
}

void prepareTileAlpha(GIMG<uchar>* const colour[3], GIMG<uchar>* knownMap, PreparedTile& tile) {
    // Cleared first, so that a reused tile refused below cannot solve its previous system.
    tile.hasSystem = false;
    if (numCompPixels(knownMap) < kFewestUnknownPixels) {
        tile.status = ENGINE_ERR_FEW_MARKS;
        return;
    }
    tile.status = ENGINE_OK;
    KCFMatt& solver = tile.solver;
    solver.lo = 0;
    solver.hi = 255;
    solver.level = 0;
    solver.useDirectSolver = true;
    // The solver takes one step for the three planes, so they must share that of colour[0].
    const uchar* planes[3] = {colour[0]->roi, colour[1]->roi, colour[2]->roi};
    // A tile without an active window is left as it is; that is no failure.
    tile.hasSystem = solver.prepareUnknown(planes, colour[0]->step, knownMap->roiWidth, knownMap->roiHeight,
                                           knownMap->roi, knownMap->step) == 0;
}

int finishTileAlpha(PreparedTile& tile, GIMG<uchar>* alpha) {
    if (tile.hasSystem) {
        // Cleared before the solve, so a second call returns the status without solving again,
        // even after an exception.
        tile.hasSystem = false;
        tile.solver.solvePrepared(alpha->roi, alpha->step);
    }
    return tile.status;
}
