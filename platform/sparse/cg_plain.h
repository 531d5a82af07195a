// Conjugate gradient without preconditioner over a symmetric matrix given
// by its upper triangle in one-based compressed sparse rows (double).
#pragma once

namespace kvsparse {

// Solves A x = b from the start vector in x; stops when the residual norm
// falls to tolerance times the norm of b, or after maxIterations. Returns
// the iterations performed (x the last iterate, converged or not), or -1
// when the set-up fails (n < 1, maxIterations < 0, tolerance not positive,
// null arrays, a malformed pattern).
int conjugateGradientPlain(int n, const double* values, const int* rowStart, const int* columns, const double* b,
                           double* x, int maxIterations, double tolerance);

}  // namespace kvsparse
