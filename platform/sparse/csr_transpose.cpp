#include "platform/sparse/csr_transpose.h"

#include <cstddef>

#include "platform/sparse/one_based_rows.h"

namespace kvsparse {
namespace {

// Rejects malformed input before anything is written.
bool wellFormed(const int* columns, const int* rowStart, int m, int n) {
    if (!rowStart || rowStart[0] != 1) return false;
    for (int i = 0; i < m; ++i) {
        if (rowStart[i + 1] < rowStart[i]) return false;
        for (int e = rowStart[i] - 1; e < rowStart[i + 1] - 1; ++e)
            if (columns[e] < 1 || columns[e] > n) return false;
    }
    return true;
}

}  // namespace

int scsrMTranspose(const float* values, const int* columns, const int* rowStart, int m, int n, float* tValues,
                   int* tColumns, int* tRowStart) {
    if (m < 0 || n < 0 || m >= kTransposeMaxDim || n >= kTransposeMaxDim) return -1;
    if (!wellFormed(columns, rowStart, m, n)) return -1;
    // Eigen's change of storage order is a stable counting transpose: each
    // output row keeps the input's row order.
    const OneBasedRows<float> input(m, n, values, rowStart, columns);
    const RowMatrix<float> transposed = input.matrix().transpose();
    int position = 0;  // zero-based
    for (int t = 0; t < n; ++t) {
        tRowStart[t] = position + 1;
        const int begin = transposed.outerIndexPtr()[t], end = transposed.outerIndexPtr()[t + 1];
        if (begin == end) {
            // An output row without elements holds one 0.0 at column 1.
            tValues[position] = 0.0f;
            tColumns[position] = 1;
            ++position;
            continue;
        }
        for (int e = begin; e < end; ++e, ++position) {
            tValues[position] = transposed.valuePtr()[e];
            tColumns[position] = transposed.innerIndexPtr()[e] + 1;
        }
    }
    tRowStart[n] = position + 1;
    return 0;
}

}  // namespace kvsparse
