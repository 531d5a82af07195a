// The closed-form solve of one KD-tree tile.
#pragma once
#include "cfmatting/kcfmatt.h"
#include "core/img.h"

// Solves the unknown pixels (known-map 0) of the tile's alpha plane; the
// three colour images, the known map and the alpha image cover one tile.
// Returns 1 when solved, -5 when the tile holds fewer than 3 unknown pixels
// (alpha untouched). Failures of the solver propagate.
int solveTileAlpha(GIMG<uchar>* const colour[3], GIMG<uchar>* knownMap, GIMG<uchar>* alpha);

// The same solve in two halves: the tile's system from its colours and
// known map, which may be built before the alpha it is solved for is
// final, then its solve into the alpha plane. finishTileAlpha returns what
// solveTileAlpha returns for the same colours, known map and alpha.
struct PreparedTile {
    int status = 0;          // solveTileAlpha's result
    bool hasSystem = false;  // a system waits for finishTileAlpha's solve
    KCFMatt solver;
};
void prepareTileAlpha(GIMG<uchar>* const colour[3], GIMG<uchar>* knownMap, PreparedTile& tile);
int finishTileAlpha(PreparedTile& tile, GIMG<uchar>* alpha);
