/*
 * Runs Eigen's unpreconditioned conjugate gradient on a matrix copied from one-based rows into a
 * zero-based one. The pattern is checked during the copy, before x is touched, and running out of
 * memory is reported as -1 like other set-up failures.
 */
#include "platform/sparse/cg_plain.h"

#include <new>
#include <vector>

#include <Eigen/IterativeLinearSolvers>
#include <Eigen/SparseCore>

namespace kvsparse {
namespace {

using RowMatrix = Eigen::SparseMatrix<double, Eigen::RowMajor, int>;

// The caller's one-based rows as a zero-based matrix of the upper triangle;
// false for a malformed pattern.
bool loadUpper(int n, const double* values, const int* rowStart, const int* columns, RowMatrix& m) {
    if (rowStart[0] != 1) return false;
    std::vector<Eigen::Triplet<double, int>> entries;
    entries.reserve(size_t(rowStart[n] - 1));
    // Row starts {1, 3, 4} with columns {1, 2, 2} become (0,0), (0,1) and (1,1). A column left of
    // the diagonal is refused.
    for (int i = 0; i < n; ++i) {
        if (rowStart[i + 1] < rowStart[i]) return false;
        for (int e = rowStart[i] - 1; e < rowStart[i + 1] - 1; ++e) {
            const int c = columns[e] - 1;
            if (c < i || c >= n) return false;
            entries.emplace_back(i, c, values[e]);
        }
    }
    m.resize(n, n);
    // Columns may come in any order within a row; repeated positions are summed.
    m.setFromTriplets(entries.begin(), entries.end());
    return true;
}

}  // namespace

int conjugateGradientPlain(int n, const double* values, const int* rowStart, const int* columns, const double* b,
                           double* x, int maxIterations, double tolerance) {
    if (n < 1 || maxIterations < 0 || !(tolerance > 0.0) || !values || !rowStart || !columns || !b || !x) return -1;
    try {
        RowMatrix upper;
        if (!loadUpper(n, values, rowStart, columns, upper)) return -1;
        // Eigen::Upper makes the products use the stored triangle for both halves of the symmetric
        // matrix.
        Eigen::ConjugateGradient<RowMatrix, Eigen::Upper, Eigen::IdentityPreconditioner> cg;
        cg.setMaxIterations(maxIterations);
        cg.setTolerance(tolerance);
        cg.compute(upper);
        Eigen::Map<const Eigen::VectorXd> rhs(b, n);
        Eigen::Map<Eigen::VectorXd> solution(x, n);
        // The start vector is copied because the result is written over the same memory.
        const Eigen::VectorXd start = solution;
        solution = cg.solveWithGuess(rhs, start);
        return int(cg.iterations());
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

}  // namespace kvsparse
