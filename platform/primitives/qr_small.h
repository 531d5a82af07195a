// Least squares on small dense matrices in single precision: Householder QR
// decomposition and back-substitution. Meant for many tiny systems (a few
// columns, a dozen rows) solved side by side; nothing is allocated.
#pragma once

#include "platform/primitives/prim_types.h"

namespace kvp {

// Decomposes the m x n matrix a (row-major, rowStride floats per row, m >= n)
// in place: R in the upper triangle, the Householder vectors below the
// diagonal (leading 1 implied), their factors in tau[0..n).
Status qrDecomp32f(float* a, int m, int n, int rowStride, float* tau);

// Minimises |A x - b| with the decomposition from qrDecomp32f: b (m values)
// is overwritten by Q^T b and x (n values) receives the solution. A zero on
// the diagonal of R gives 0 for that unknown and kErrBadArg.
Status qrBackSubst32f(const float* qr, int m, int n, int rowStride, const float* tau, float* b, float* x);

}  // namespace kvp
