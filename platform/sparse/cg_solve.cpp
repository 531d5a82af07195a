/*
 * Solves a symmetric positive definite system by iteration, working directly in the caller's
 * arrays. solveCG checks the arguments and the one-based pattern, wraps the rows for Eigen and
 * passes them to iterate, which refines x in place and reports its work through a StepCounter.
 * Refused input, a failed allocation and a numerical breakdown all come back as -1. One atomic
 * flag, shared by all calls, lets tests force that result.
 */
#include "platform/sparse/cg_solve.h"

#include <atomic>
#include <cmath>
#include <new>

#include <Eigen/IterativeLinearSolvers>

#include "platform/sparse/one_based_rows.h"
#include "platform/sparse/test_seams.h"

namespace kvsparse {
namespace {

std::atomic<bool> g_setupFault{false};

// One progress step for every 21 internal steps (a matrix product or a
// preconditioner application each).
constexpr int kStepsPerProgressTick = 21;

using Vector = Eigen::VectorXd;
using VectorMap = Eigen::Map<Vector>;

struct StepCounter {
    ProgressStep progress;
    int count = 0;
    void operator()() {
        // Set-up takes two steps and each full iteration two more, so the first tick falls on the
        // tenth iteration's matrix product (2 + 9 * 2 + 1 = 21).
        if (++count >= kStepsPerProgressTick) {
            count = 0;
            progress();
        }
    }
};

// Columns must ascend within each row and stay in the upper triangle.
bool upperPattern(int n, const int* rowStart, const int* columns) {
    if (rowStart[0] != 1) return false;
    for (int i = 0; i < n; ++i) {
        if (rowStart[i + 1] < rowStart[i]) return false;
        int previous = 0;
        for (int e = rowStart[i] - 1; e < rowStart[i + 1] - 1; ++e) {
            // Columns are one-based but i is zero-based: for i = 2 the smallest column accepted is
            // 3, the diagonal. Equality with previous rejects duplicates.
            if (columns[e] <= i || columns[e] > n || columns[e] <= previous) return false;
            previous = columns[e];
        }
    }
    return true;
}

// The Jacobi-preconditioned iteration over Eigen's sparse product and
// diagonal preconditioner (a row without a non-zero diagonal element passes
// its value through unscaled). The scratch vectors are the caller's.
template <typename Matrix>
int iterate(const Matrix& a, const double* bData, double* xData, double* tmp, int n, int maxIterations,
            double tolerance, StepCounter& step) {
    const auto upper = a.template selfadjointView<Eigen::Upper>();
    Eigen::DiagonalPreconditioner<double> jacobi;
    jacobi.compute(a);
    const Eigen::Map<const Vector> b(bData, n);
    VectorMap x(xData, n), p(tmp, n), q(tmp + n, n), r(tmp + 2 * n, n), z(tmp + 3 * n, n);

    q.noalias() = upper * x;
    step();
    r = b - q;
    const double startResidual = r.norm();
    if (!std::isfinite(startResidual)) return -1;
    const double target = tolerance * startResidual;
    // An exact start has to leave here, since rho would be 0 below and count as a breakdown.
    if (startResidual == 0.0) return 0;

    z = jacobi.solve(r);
    step();
    p = z;
    double rho = r.dot(z);
    for (int it = 0; it < maxIterations; ++it) {
        // A breakdown is reported, not taken for convergence.
        if (!(rho > 0.0) || !std::isfinite(rho)) return -1;
        q.noalias() = upper * p;
        step();
        const double curvature = p.dot(q);
        // Written as a negated comparison so that NaN fails it too.
        if (!(curvature > 0.0) || !std::isfinite(curvature)) return -1;
        const double alpha = rho / curvature;
        x += alpha * p;
        r -= alpha * q;
        const double residual = r.norm();
        if (!std::isfinite(residual)) {
            // p and alpha are unchanged since the update, so this takes the step back, up to
            // rounding.
            x -= alpha * p;
            return -1;
        }
        if (residual <= target) return it + 1;
        z = jacobi.solve(r);
        step();
        const double rhoNext = r.dot(z);
        // The check at the top of the loop has already ruled out a zero rho.
        const double beta = rhoNext / rho;
        rho = rhoNext;
        p = z + beta * p;
    }
    return maxIterations;
}

}  // namespace

int solveCG(int n, const double* values, const int* rowStart, const int* columns, const double* b, double* x,
            double* tmp, int maxIterations, double tolerance, ProgressStep progress) {
    if (g_setupFault.load() || n < 1 || maxIterations < 0 || !(tolerance > 0.0) || !values || !rowStart || !columns ||
        !b || !x || !tmp)
        return -1;
    // Runs before the rows are wrapped, so no out-of-range column reaches the products.
    if (!upperPattern(n, rowStart, columns)) return -1;
    StepCounter step{progress};
    try {
        const OneBasedRows<double> rows(n, n, values, rowStart, columns);
        return iterate(rows.matrix(), b, x, tmp, n, maxIterations, tolerance, step);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

void injectCgSetupFaultForTesting(bool on) { g_setupFault.store(on); }

}  // namespace kvsparse
