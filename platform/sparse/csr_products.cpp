#include "platform/sparse/csr_products.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/sparse/sparse_threads.h"

// Kept by hand: these read the caller's one-based rows in place. Seen as
// Eigen's zero-based matrix they need a copy of every index on each call,
// which measured 4 times slower for the product with a vector.
namespace kvsparse {

namespace {
// Below this many rows a parallel region costs more than it saves.
constexpr int kParallelRows = 50000;
}  // namespace

void scsrgemv(char transa, int m, const float* a, const int* ia, const int* ja, const float* x, float* y) {
    if (m < 1) return;
    if (transa == 'T' || transa == 't') {
        std::fill(y, y + m, 0.0f);
        for (int i = 0; i < m; ++i)
            for (int e = ia[i] - 1; e < ia[i + 1] - 1; ++e) y[ja[e] - 1] += a[e] * x[i];
        return;
    }
#pragma omp parallel for schedule(static) num_threads(threadCount()) if (m >= kParallelRows)
    for (int i = 0; i < m; ++i) {
        float s = 0.0f;
        for (int e = ia[i] - 1; e < ia[i + 1] - 1; ++e) s += a[e] * x[ja[e] - 1];
        y[i] = s;
    }
}

void dcsrsymv(char uplo, int m, const double* a, const int* ia, const int* ja, const double* x, double* y) {
    if (m < 1) return;
    const bool upper = uplo == 'U' || uplo == 'u';
    std::fill(y, y + m, 0.0);
    for (int i = 0; i < m; ++i) {
        double s = 0.0;
        const double xi = x[i];
        for (int e = ia[i] - 1; e < ia[i + 1] - 1; ++e) {
            const int j = ja[e] - 1;
            if (j == i) {
                s += a[e] * xi;
            } else if ((j > i) == upper) {
                s += a[e] * x[j];
                y[j] += a[e] * xi;
            }
        }
        y[i] += s;
    }
}

void dcsrDiagSolve(int m, double alpha, const double* a, const int* ia, const int* ja, const double* x, double* y) {
#pragma omp parallel for schedule(static) num_threads(threadCount()) if (m >= kParallelRows)
    for (int i = 0; i < m; ++i) {
        double d = 0.0;
        for (int e = ia[i] - 1; e < ia[i + 1] - 1; ++e)
            if (ja[e] - 1 == i) d = a[e];
        y[i] = d != 0.0 ? alpha * x[i] / d : alpha * x[i];
    }
}

void scsrmultcsr(char trans, int request, int /*sort*/, int m, int n, int k, const float* a, const int* ja,
                 const int* ia, const float* b, const int* jb, const int* ib, float* c, int* jc, int* ic, int nzmax,
                 int* info) {
    if (!info) return;
    if ((trans != 'N' && trans != 'n') || m < 0 || n < 0 || k < 0 || request < 0 || request > 2 || !ic) {
        *info = -1;
        return;
    }
    // Gustavson's row-by-row product; `slot` marks the columns of the row
    // being formed. Kept by hand: it fills the caller's arrays row by row and
    // reports the first row that does not fit, where Eigen's product builds
    // and transposes two whole temporary matrices (the colour recovery's
    // normal equations took several times longer).
    std::vector<int> slot(size_t(k), -1);
    std::vector<int> rowColumns;
    std::vector<float> rowValues(size_t(k), 0.0f);
    if (request != 2) ic[0] = 1;
    for (int i = 0; i < m; ++i) {
        rowColumns.clear();
        for (int e = ia[i] - 1; e < ia[i + 1] - 1; ++e) {
            const int r = ja[e] - 1;
            if (r < 0 || r >= n) {
                *info = -1;
                return;
            }
            for (int f = ib[r] - 1; f < ib[r + 1] - 1; ++f) {
                const int col = jb[f] - 1;
                if (col < 0 || col >= k) {
                    *info = -1;
                    return;
                }
                if (slot[size_t(col)] != i) {
                    slot[size_t(col)] = i;
                    rowValues[size_t(col)] = 0.0f;
                    rowColumns.push_back(col);
                }
                if (request != 1) rowValues[size_t(col)] += a[e] * b[f];
            }
        }
        const int start = ic[i] - 1;
        const int count = int(rowColumns.size());
        if (request == 1) {
            ic[i + 1] = ic[i] + count;
            continue;
        }
        if (int64_t(start) + count > nzmax) {
            *info = i + 1;
            return;
        }
        std::sort(rowColumns.begin(), rowColumns.end());
        for (int t = 0; t < count; ++t) {
            const int col = rowColumns[size_t(t)];
            c[start + t] = rowValues[size_t(col)];
            jc[start + t] = col + 1;
        }
        if (request == 0) ic[i + 1] = ic[i] + count;
    }
    *info = 0;
}

}  // namespace kvsparse
