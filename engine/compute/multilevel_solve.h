// The solving core of the drivers: closed-form matting at the pyramid level
// whose system fits the memory budget, optional guided smoothing, and the
// way back to full resolution with optional windowed refinement.
#pragma once
#include <cstdint>

#include "core/img.h"

// Work estimate of a solve: max(toSolve * 1944, area * 1200) / (budget *
// 1000), in double precision (infinite or undefined for a budget of 0).
double solveWorkEstimate(int64_t pixelsToSolve, int64_t area, int budget);

// Level 0 for an estimate up to 1, 1 up to 4, 2 up to 8, otherwise 3
// (an undefined estimate included).
int solveLevelForEstimate(double estimate);

// The level kvMapAlphaProc starts from for these images under the present
// memory budget.
int chooseSolveLevel(const IMG<uchar, 1>& firstPlane, const IMG<uchar, 1>& trimap);

// Solves the pixels where the trimap is 0 (fixed where bit 0 is set) into
// the alpha plane. The three colour planes share one row step. Returns 1
// (ENGINE_OK), or -5 (ENGINE_ERR_FEW_MARKS) when no level down to full
// resolution holds a fixed pixel; failures of the pyramid, the solver, the
// filter and the progress callback are thrown. Marked pixels are not
// restored here.
int kvMapAlphaProc(GIMG<uchar>* const colour[3], GIMG<uchar>* trimap, GIMG<uchar>* alpha, int refine, bool smooth);
