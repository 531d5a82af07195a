#include "platform/sparse/cg_solve.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "core/progress_stack.h"
#include "platform/sparse/csr_products.h"

namespace kvsparse {
namespace {

std::atomic<bool> g_setupFault{false};

// One progress step for every 21 internal steps (a matrix product or a
// preconditioner application each).
constexpr int kStepsPerProgressTick = 21;

double dot(const double* a, const double* b, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += a[i] * b[i];
    return s;
}

struct StepCounter {
    int count = 0;
    void operator()() {
        if (++count >= kStepsPerProgressTick) {
            count = 0;
            progressStackTick();
        }
    }
};

}  // namespace

int solveCG(int n, const double* values, const int* rowStart, const int* columns, const double* b, double* x,
            double* tmp, int maxIterations, double tolerance) {
    if (g_setupFault.load() || n < 1 || maxIterations < 0 || !(tolerance > 0.0) || !values || !rowStart ||
        !columns || !b || !x || !tmp)
        return -1;
    double* p = tmp;           // search direction
    double* q = tmp + n;       // A p
    double* r = tmp + 2 * n;   // residual
    double* z = tmp + 3 * n;   // preconditioned residual
    StepCounter step;

    dcsrsymv('u', n, values, rowStart, columns, x, q);
    step();
    for (int i = 0; i < n; ++i) r[i] = b[i] - q[i];
    const double startResidual = std::sqrt(dot(r, r, n));
    if (!std::isfinite(startResidual)) return -1;
    const double target = tolerance * startResidual;
    if (startResidual == 0.0) return 0;

    dcsrDiagSolve(n, 1.0, values, rowStart, columns, r, z);
    step();
    std::memcpy(p, z, sizeof(double) * size_t(n));
    double rho = dot(r, z, n);
    for (int it = 0; it < maxIterations; ++it) {
        // A breakdown is reported, not taken for convergence.
        if (!(rho > 0.0) || !std::isfinite(rho)) return -1;
        dcsrsymv('u', n, values, rowStart, columns, p, q);
        step();
        const double curvature = dot(p, q, n);
        if (!(curvature > 0.0) || !std::isfinite(curvature)) return -1;
        const double alpha = rho / curvature;
        for (int i = 0; i < n; ++i) {
            x[i] += alpha * p[i];
            r[i] -= alpha * q[i];
        }
        const double residual = std::sqrt(dot(r, r, n));
        if (!std::isfinite(residual)) {
            for (int i = 0; i < n; ++i) x[i] -= alpha * p[i];
            return -1;
        }
        if (residual <= target) return it + 1;
        dcsrDiagSolve(n, 1.0, values, rowStart, columns, r, z);
        step();
        const double rhoNext = dot(r, z, n);
        const double beta = rhoNext / rho;
        rho = rhoNext;
        for (int i = 0; i < n; ++i) p[i] = z[i] + beta * p[i];
    }
    return maxIterations;
}

void injectCgSetupFaultForTesting(bool on) { g_setupFault.store(on); }

}  // namespace kvsparse
