#include "platform/sparse/csr_products.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <Eigen/IterativeLinearSolvers>

#include "platform/sparse/one_based_rows.h"

namespace kvsparse {
namespace {

template <typename Scalar>
using Vector = Eigen::Matrix<Scalar, Eigen::Dynamic, 1>;

// The widest column number in rows of a one-based pattern, or -1 when a
// column number is below 1.
int widestColumn(int rows, const int* rowStart, const int* columns) {
    int widest = 0;
    for (int e = 0; e < rowStart[rows] - 1; ++e) {
        if (columns[e] < 1) return -1;
        widest = std::max(widest, columns[e]);
    }
    return widest;
}

bool validProductArguments(char trans, int request, int m, int n, int k, const int* ia, const int* ja,
                           const int* ib, const int* jb, const int* ic) {
    if ((trans != 'N' && trans != 'n') || m < 0 || n < 0 || k < 0 || request < 0 || request > 2 || !ic) return false;
    if (ia[0] != 1 || ib[0] != 1) return false;
    for (int i = 0; i < m; ++i)
        if (ia[i + 1] < ia[i]) return false;
    for (int r = 0; r < n; ++r)
        if (ib[r + 1] < ib[r]) return false;
    const int aWidest = widestColumn(m, ia, ja), bWidest = widestColumn(n, ib, jb);
    return aWidest >= 0 && aWidest <= n && bWidest >= 0 && bWidest <= k;
}

}  // namespace

void scsrgemv(char transa, int m, const float* a, const int* ia, const int* ja, const float* x, float* y) {
    if (m < 1) return;
    Eigen::Map<Vector<float>> out(y, m);
    if (transa == 'T' || transa == 't') {
        const OneBasedRows<float> rows(m, m, a, ia, ja);
        out.noalias() = rows.matrix().transpose() * Eigen::Map<const Vector<float>>(x, m);
        return;
    }
    // With 'N' the column count is whatever the rows reach.
    const int cols = std::max(widestColumn(m, ia, ja), 0);
    const OneBasedRows<float> rows(m, cols, a, ia, ja);
    out.noalias() = rows.matrix() * Eigen::Map<const Vector<float>>(x, cols);
}

void dcsrsymv(char uplo, int m, const double* a, const int* ia, const int* ja, const double* x, double* y) {
    if (m < 1) return;
    const OneBasedRows<double> rows(m, m, a, ia, ja);
    Eigen::Map<const Vector<double>> in(x, m);
    Eigen::Map<Vector<double>> out(y, m);
    if (uplo == 'U' || uplo == 'u')
        out.noalias() = rows.matrix().selfadjointView<Eigen::Upper>() * in;
    else
        out.noalias() = rows.matrix().selfadjointView<Eigen::Lower>() * in;
}

void dcsrDiagSolve(int m, double alpha, const double* a, const int* ia, const int* ja, const double* x, double* y) {
    if (m < 1) return;
    // Eigen's diagonal preconditioner passes a row without a non-zero
    // diagonal element through unscaled, as this kit does.
    const OneBasedRows<double> rows(m, m, a, ia, ja);
    Eigen::DiagonalPreconditioner<double> jacobi;
    jacobi.compute(rows.matrix());
    Eigen::Map<Vector<double>>(y, m) = alpha * jacobi.solve(Eigen::Map<const Vector<double>>(x, m));
}

void scsrmultcsr(char trans, int request, int /*sort*/, int m, int n, int k, const float* a, const int* ja,
                 const int* ia, const float* b, const int* jb, const int* ib, float* c, int* jc, int* ic, int nzmax,
                 int* info) {
    if (!info) return;
    if (!validProductArguments(trans, request, m, n, k, ia, ja, ib, jb, ic)) {
        *info = -1;
        return;
    }
    const OneBasedRows<float> left(m, n, a, ia, ja), right(n, k, b, ib, jb);
    // Eigen's product keeps every product of stored elements (zeros
    // included); going through column order sorts each row's columns.
    const Eigen::SparseMatrix<float, Eigen::ColMajor, int> byColumn = left.matrix() * right.matrix();
    const RowMatrix<float> product = byColumn;
    if (request != 2) ic[0] = 1;
    for (int i = 0; i < m; ++i) {
        const int begin = product.outerIndexPtr()[i];
        const int count = product.outerIndexPtr()[i + 1] - begin;
        if (request == 1) {
            ic[i + 1] = ic[i] + count;
            continue;
        }
        const int start = ic[i] - 1;
        if (int64_t(start) + count > nzmax) {
            *info = i + 1;
            return;
        }
        for (int t = 0; t < count; ++t) {
            c[start + t] = product.valuePtr()[begin + t];
            jc[start + t] = product.innerIndexPtr()[begin + t] + 1;
        }
        if (request == 0) ic[i + 1] = ic[i] + count;
    }
    *info = 0;
}

}  // namespace kvsparse
