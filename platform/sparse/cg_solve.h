// Jacobi-preconditioned conjugate gradient over a symmetric matrix given by
// its upper triangle in one-based compressed sparse rows (double).
#pragma once

#include "platform/sparse/sparse_progress.h"

namespace kvsparse {

// Solves A x = b from the start vector in x; stops when the residual norm
// falls to tolerance times the start residual's norm, or after
// maxIterations. tmp holds
// 4 x n doubles of scratch. Returns the iterations performed (>= 0, x the
// last iterate), or -1 when the set-up fails (n < 1, maxIterations < 0,
// tolerance not positive, null arrays) or the iteration breaks down
// (a search direction of non-positive curvature, a non-positive
// preconditioned residual product, a non-finite value); on a breakdown x
// holds the last sound iterate. One progress step every 21 internal steps.
int solveCG(int n, const double* values, const int* rowStart, const int* columns, const double* b, double* x,
            double* tmp, int maxIterations, double tolerance, ProgressStep progress);

}  // namespace kvsparse
