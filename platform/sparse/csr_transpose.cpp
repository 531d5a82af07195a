#include "platform/sparse/csr_transpose.h"

#include <cstddef>
#include <vector>

namespace kvsparse {

// A counting transpose: stable per output row, so each output row keeps the
// input's row order, for any size below the limit. Kept by hand: it writes
// straight into the caller's arrays; Eigen's transpose needs a zero-based
// copy and a temporary matrix, 20 times slower on the colour recovery's
// system.
int scsrMTranspose(const float* values, const int* columns, const int* rowStart, int m, int n, float* tValues,
                   int* tColumns, int* tRowStart) {
    if (m < 0 || n < 0 || m >= kTransposeMaxDim || n >= kTransposeMaxDim) return -1;
    if (!rowStart || rowStart[0] != 1) return -1;
    const int nnz = rowStart[m] - 1;
    // Reject malformed input before anything is written.
    std::vector<int> perColumn(std::size_t(n) + 1, 0);
    for (int i = 0; i < m; ++i) {
        if (rowStart[i + 1] < rowStart[i]) return -1;
        for (int e = rowStart[i] - 1; e < rowStart[i + 1] - 1; ++e) {
            const int c = columns[e];
            if (c < 1 || c > n) return -1;
            ++perColumn[std::size_t(c) - 1];
        }
    }
    // Output start of each row; an empty output row holds one 0.0 at column 1.
    std::vector<int> next(std::size_t(n) + 1);
    int position = 0;  // zero-based
    for (int t = 0; t < n; ++t) {
        next[std::size_t(t)] = position;
        tRowStart[t] = position + 1;
        if (perColumn[std::size_t(t)] == 0) {
            tValues[position] = 0.0f;
            tColumns[position] = 1;
            ++position;
        } else {
            position += perColumn[std::size_t(t)];
        }
    }
    tRowStart[n] = position + 1;
    (void)nnz;
    for (int i = 0; i < m; ++i) {
        for (int e = rowStart[i] - 1; e < rowStart[i + 1] - 1; ++e) {
            const int t = columns[e] - 1;
            const int at = next[std::size_t(t)]++;
            tValues[at] = values[e];
            tColumns[at] = i + 1;
        }
    }
    return 0;
}

}  // namespace kvsparse
