// The closed-form solve of one KD-tree tile.
#pragma once
#include "core/img.h"

// Solves the unknown pixels (known-map 0) of the tile's alpha plane; the
// three colour images, the known map and the alpha image cover one tile.
// Returns 1 when solved, -5 when the tile holds fewer than 3 unknown pixels
// (alpha untouched). Failures of the solver propagate.
int solveTileAlpha(GIMG<uchar>* const colour[3], GIMG<uchar>* knownMap, GIMG<uchar>* alpha);
