// Transposition of a one-based compressed-sparse-row matrix.
#pragma once

namespace kvsparse {

constexpr int kTransposeMaxDim = 33554432;  // 2^25: m and n must stay below

// Writes the n x m transpose of the m x n matrix (values, columns, rowStart)
// into tValues, tColumns (room for the input's element count plus one per
// empty input column) and tRowStart (n + 1). An output row without elements
// receives one explicit 0.0 at column 1. Elements of an output row keep the
// input's row order. Returns 0, or -1 when m or n is 2^25 or more (output
// untouched).
int scsrMTranspose(const float* values, const int* columns, const int* rowStart, int m, int n, float* tValues,
                   int* tColumns, int* tRowStart);

}  // namespace kvsparse
