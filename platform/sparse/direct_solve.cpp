/*
 * Drives one symmetric solve through phases on a handle: analysis picks a backend and stores the
 * checked pattern in it, factorisation loads values into that same matrix, and the solve refines
 * each right-hand side against it. The flags analysed and factorised on the backend enforce this
 * order, so a phase called too early returns kDirectInputInvalid. Errors travel as codes inside,
 * and exceptions become codes at runDirectSolver. MattingPhases wraps the sequence, keeps the
 * handle and parameters between calls, and turns failures other than lack of memory into thrown
 * ints.
 */
#include "platform/sparse/direct_solve.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <vector>

#include <Eigen/SparseCore>

#include "platform/sparse/direct_factor.h"
#include "platform/sparse/test_seams.h"

namespace kvsparse {

// Both are defined here because destroying the unique_ptr needs the complete DirectFactor, which
// the header only declares.
DirectSolverHandle::DirectSolverHandle() = default;
DirectSolverHandle::~DirectSolverHandle() = default;

namespace {

constexpr int kDefaultRefinementSteps = 2;
constexpr int kDefaultPerturbationExponent = 8;

// Process-wide settings shared by every handle; atomic because solves may run on several threads.
std::atomic<DirectBackend> g_backend{DirectBackend::Auto};
std::atomic<int> g_faultPhase{0};
std::atomic<int> g_faultError{0};

// Checks the one-based upper triangle and turns it into the zero-based
// lower-triangle columns the backends take (same arrays read column-wise).
int loadPattern(int n, const int* ia, const int* ja, LowerCsc& m) {
    if (n < 1 || !ia || !ja || ia[0] != 1) return kDirectInputInvalid;
    m.n = n;
    m.colStart.resize(size_t(n) + 1);
    for (int i = 0; i <= n; ++i) {
        if (i > 0 && ia[i] < ia[i - 1]) return kDirectInputInvalid;
        m.colStart[size_t(i)] = ia[i] - 1;
    }
    // Cannot be negative: the loop above has established that the starts begin at 1 and never
    // fall.
    const int nnz = ia[n] - 1;
    m.rowIndex.resize(size_t(nnz));
    for (int i = 0; i < n; ++i) {
        int previous = -1;
        for (int e = ia[i] - 1; e < ia[i + 1] - 1; ++e) {
            const int c = ja[e] - 1;
            // Upper triangle only, columns strictly ascending.
            if (c < i || c >= n || c <= previous) return kDirectInputInvalid;
            previous = c;
            m.rowIndex[size_t(e)] = c;
        }
    }
    return kDirectOk;
}

// Widens the values to double and stops at the first NaN or infinity, before any factorisation
// sees it.
int loadValues(const float* a, LowerCsc& m) {
    if (!a) return kDirectInputInvalid;
    m.values.resize(m.rowIndex.size());
    for (size_t e = 0; e < m.values.size(); ++e) {
        const double v = a[e];
        if (!std::isfinite(v)) return kDirectInputInvalid;
        m.values[e] = v;
    }
    return kDirectOk;
}

// The symbolic analysis fits one pattern only. Comparing n and then the row starts first also
// bounds how much of ja the last loop reads.
bool samePattern(int n, const int* ia, const int* ja, const LowerCsc& m) {
    if (n != m.n || !ia || !ja) return false;
    for (int i = 0; i <= n; ++i)
        if (ia[i] - 1 != m.colStart[size_t(i)]) return false;
    for (size_t e = 0; e < m.rowIndex.size(); ++e)
        if (ja[e] - 1 != m.rowIndex[e]) return false;
    return true;
}

double largestDiagonal(const LowerCsc& m) {
    double d = 0.0;
    for (int j = 0; j < m.n; ++j) {
        // Rows ascend and none lies above the diagonal, so a stored diagonal is the first element
        // of its column. A column without one adds nothing to the maximum.
        const int e = m.colStart[size_t(j)];
        if (e < m.colStart[size_t(j) + 1] && m.rowIndex[size_t(e)] == j)
            d = std::max(d, std::fabs(m.values[size_t(e)]));
    }
    return d;
}

// y = A x over the stored triangle, both halves.
void symmetricProduct(const LowerCsc& m, const double* x, double* y) {
    // Maps the stored arrays without copying them. The product is written straight into y, so x
    // and y must not overlap.
    const Eigen::Map<const Eigen::SparseMatrix<double, Eigen::ColMajor, int>> lower(
        m.n, m.n, Eigen::Index(m.rowIndex.size()), m.colStart.data(), m.rowIndex.data(), m.values.data());
    Eigen::Map<Eigen::VectorXd>(y, m.n).noalias() =
        lower.selfadjointView<Eigen::Lower>() * Eigen::Map<const Eigen::VectorXd>(x, m.n);
}

bool allFinite(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

double norm2(const double* v, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += v[i] * v[i];
    return std::sqrt(s);
}

int analysePhase(DirectSolverHandle& pt, int mtype, int n, const int* ia, const int* ja) {
    DirectBackend backend = g_backend.load();
    // With Auto, 11,999 unknowns go to Eigen, 12,000 to CHOLMOD and 24,000 to the partitioned
    // factor.
    if (backend == DirectBackend::Auto)
        backend = n >= kAutoPartitionedFrom ? DirectBackend::Partitioned
                  : n >= kAutoCholmodFrom   ? DirectBackend::Cholmod
                                            : DirectBackend::EigenLdlt;
    switch (backend) {
    case DirectBackend::Cholmod: pt.factor = makeCholmodFactor(); break;
    case DirectBackend::Partitioned: pt.factor = makePartitionedFactor(makeCholmodFactor); break;
    default: pt.factor = makeEigenLdltFactor();
    }
    DirectFactor& f = *pt.factor;
    // Set before the analysis because the partitioned factor passes its mtype on when it falls
    // back to a whole factor during analyse.
    f.mtype = mtype;
    int err = loadPattern(n, ia, ja, f.matrix);
    if (err == kDirectOk) err = f.analyse(f.matrix);
    if (err != kDirectOk) {
        // A failed analysis leaves the handle empty, so later phases are refused.
        pt.factor.reset();
        return err;
    }
    f.analysed = true;
    return kDirectOk;
}

int factorisePhase(DirectSolverHandle& pt, int n, const float* a, const int* ia, const int* ja, const int* iparm) {
    if (!pt.factor || !pt.factor->analysed) return kDirectInputInvalid;
    DirectFactor& f = *pt.factor;
    // Cleared before anything can fail, so a solve cannot use an outdated factor. The analysis
    // stays valid and phase 22 may be called again.
    f.factorised = false;
    if (!samePattern(n, ia, ja, f.matrix)) return kDirectInputInvalid;
    int err = loadValues(a, f.matrix);
    if (err != kDirectOk) return err;
    err = f.factorise(f.matrix, 0.0);
    // Only mtype -2 gets the shifted retry; for mtype 2 the zero pivot is reported to the caller.
    if (err == kDirectZeroPivot && f.mtype != 2) {
        // A semi-definite or indefinite system gets a defined outcome: the
        // factor of the slightly shifted matrix, as a pivot perturbation does.
        int exponent = iparm[0] ? iparm[9] : kDefaultPerturbationExponent;
        if (exponent <= 0) exponent = kDefaultPerturbationExponent;
        // The floor of 1 keeps the shift from vanishing when the diagonal is tiny or zero. With
        // exponent 8, a largest diagonal of 250 gives a shift of 2.5e-6, and one of 0.3 gives
        // 1e-8.
        const double scale = std::max(largestDiagonal(f.matrix), 1.0);
        err = f.factorise(f.matrix, scale * std::pow(10.0, -exponent));
    }
    if (err != kDirectOk) return err;
    f.factorised = true;
    return kDirectOk;
}

// One right-hand side: solve, then refine against the unshifted matrix
// while the residual keeps falling.
int solveOne(DirectFactor& f, const double* b, double* x, int maxSteps, int& stepsDone, std::vector<double>& r,
             std::vector<double>& dx) {
    const int n = f.matrix.n;
    int err = f.solve(b, x);
    if (err != kDirectOk) return err;
    // A factor can complete and still yield infinities or NaN; that is reported as a pivot
    // breakdown.
    if (!allFinite(x, n)) return kDirectZeroPivot;
    symmetricProduct(f.matrix, x, r.data());
    for (int i = 0; i < n; ++i) r[size_t(i)] = b[i] - r[size_t(i)];
    double residual = norm2(r.data(), n);
    // Refinement also corrects much of the error a diagonal shift introduces, since the residual
    // uses the unshifted matrix. An exact solution stops it at once.
    for (int step = 0; step < maxSteps && residual > 0.0; ++step) {
        err = f.solve(r.data(), dx.data());
        if (err != kDirectOk || !allFinite(dx.data(), n)) break;
        // dx now holds the trial solution x + dx; x itself stays untouched until the trial proves
        // better.
        for (int i = 0; i < n; ++i) dx[size_t(i)] += x[i];
        symmetricProduct(f.matrix, dx.data(), r.data());
        for (int i = 0; i < n; ++i) r[size_t(i)] = b[i] - r[size_t(i)];
        const double next = norm2(r.data(), n);
        // Written as a negation so that a NaN residual also ends the loop, leaving x at the last
        // accepted solution.
        if (!(next < residual)) break;
        residual = next;
        std::copy(dx.begin(), dx.end(), x);
        ++stepsDone;
    }
    return kDirectOk;
}

int solvePhase(DirectSolverHandle& pt, int n, int nrhs, int* iparm, float* b, float* x) {
    if (!pt.factor || !pt.factor->factorised || n != pt.factor->matrix.n) return kDirectInputInvalid;
    if (nrhs < 1 || !b || !x) return kDirectInputInvalid;
    DirectFactor& f = *pt.factor;
    int maxSteps = iparm[0] ? iparm[7] : kDefaultRefinementSteps;
    if (maxSteps < 0) maxSteps = 0;
    const bool intoB = iparm[0] ? iparm[5] == 1 : false;
    const size_t len = static_cast<size_t>(n);
    // Work buffers belong to the call, not the handle, which lets several threads solve on one
    // factor.
    std::vector<double> rhs(len), sol(len), r(len), dx(len);
    int steps = 0;
    for (int k = 0; k < nrhs; ++k) {
        // The offset is computed in size_t because k * n can exceed int with many right-hand
        // sides.
        float* bk = b + size_t(k) * size_t(n);
        for (int i = 0; i < n; ++i) rhs[size_t(i)] = bk[i];
        if (!allFinite(rhs.data(), n)) return kDirectInputInvalid;
        int stepsK = 0;
        const int err = solveOne(f, rhs.data(), sol.data(), maxSteps, stepsK, r, dx);
        // Right-hand sides before the failing one have already been written out, and iparm[6]
        // keeps its old value.
        if (err != kDirectOk) return err;
        steps = std::max(steps, stepsK);
        float* out = (intoB ? b : x) + size_t(k) * size_t(n);
        for (int i = 0; i < n; ++i) out[i] = float(sol[size_t(i)]);
    }
    // The largest step count over the right-hand sides, not their sum.
    iparm[6] = steps;
    return kDirectOk;
}

int runPhase(DirectSolverHandle& pt, int mtype, int phase, int n, const float* a, const int* ia, const int* ja,
             int nrhs, int* iparm, float* b, float* x) {
    const int fault = g_faultPhase.load();
    // Phase pq runs the stages p..q (1 analysis, 2 factorisation, 3 solve).
    const int stage = fault / 10;
    // An injected fault replaces the whole call: a fault at 22 makes phase 13 return before its
    // analysis runs, since 1 <= 2 <= 3. Release phases are exempt through phase > 0.
    if (fault != 0 && phase > 0 && phase / 10 <= stage && stage <= phase % 10) return g_faultError.load();
    switch (phase) {
    case -1:
    case 0: pt.factor.reset(); return kDirectOk;
    case 11: return analysePhase(pt, mtype, n, ia, ja);
    case 12:
    case 13: {
        int err = analysePhase(pt, mtype, n, ia, ja);
        if (err == kDirectOk) err = factorisePhase(pt, n, a, ia, ja, iparm);
        if (err == kDirectOk && phase == 13) err = solvePhase(pt, n, nrhs, iparm, b, x);
        return err;
    }
    case 22: return factorisePhase(pt, n, a, ia, ja, iparm);
    case 23: {
        int err = factorisePhase(pt, n, a, ia, ja, iparm);
        if (err == kDirectOk) err = solvePhase(pt, n, nrhs, iparm, b, x);
        return err;
    }
    case 33: return solvePhase(pt, n, nrhs, iparm, b, x);
    default: return kDirectInputInvalid;
    }
}

}  // namespace

void runDirectSolver(DirectSolverHandle& pt, int maxfct, int mnum, int mtype, int phase, int n, const float* a,
                     const int* ia, const int* ja, const int* /*perm*/, int nrhs, int* iparm, int /*msglvl*/, float* b,
                     float* x, int* error) {
    int err = kDirectOk;
    int defaults[kDirectParamCount] = {};
    // All zeros means element 0 is 0, which selects the defaults; the array also gives iparm[6]
    // somewhere to be written.
    if (!iparm) iparm = defaults;
    if (maxfct != 1 || mnum != 1 || (mtype != 2 && mtype != -2)) {
        // Release succeeds even when the other arguments are invalid, so cleanup cannot be
        // refused.
        err = phase == -1 || phase == 0 ? kDirectOk : kDirectInputInvalid;
        if (phase == -1 || phase == 0) pt.factor.reset();
    } else {
        try {
            err = runPhase(pt, mtype, phase, n, a, ia, ja, nrhs, iparm, b, x);
        } catch (const std::bad_alloc&) {
            err = kDirectOutOfMemory;
        } catch (...) {
            err = kDirectInternal;
        }
    }
    if (error) *error = err;
}

MattingPhases::MattingPhases(int mtype) : mtype_(mtype) {
    // Element 0 makes the solver read the others: solution into b, at most two refinement steps,
    // exponent 8. Element 6 is overwritten by a successful solve.
    iparm_[0] = 1;
    iparm_[5] = 1;
    iparm_[6] = 16;
    iparm_[7] = 2;
    iparm_[9] = 8;
    iparm_[20] = 1;
    iparm_[27] = 1;
}

MattingPhases::~MattingPhases() { release(); }

// May be called repeatedly, because resetting an empty handle does nothing; solve, failed phases
// and the destructor rely on that.
void MattingPhases::release() {
    float dummy = 0.0f;
    int ignored = 0;
    runDirectSolver(handle_, 1, 1, mtype_, -1, n_, &dummy, nullptr, nullptr, nullptr, 1, iparm_, 0, &dummy, &dummy,
                    &ignored);
}

bool MattingPhases::runPhase(int phase, const float* values, const int* rowStart, const int* columns, float* b,
                             float* x, int nrhs, int thrown, ProgressStep progress) {
    int error = 0;
    runDirectSolver(handle_, 1, 1, mtype_, phase, n_, values, rowStart, columns, nullptr, nrhs, iparm_, 0, b, x,
                    &error);
    if (error == kDirectOutOfMemory) {
        release();
        return false;
    }
    if (error != kDirectOk) {
        // Memory is freed before throwing, so a caller that catches the int holds no factor even
        // while this object lives on.
        release();
        throw int(thrown);
    }
    progress();
    return true;
}

int MattingPhases::factorise(int n, const float* values, const int* rowStart, const int* columns,
                             ProgressStep progress) {
    // Kept for phase 33, which refuses an n different from the factorised matrix's.
    n_ = n;
    float dummy = 0.0f;
    if (!runPhase(11, values, rowStart, columns, &dummy, &dummy, 1, 121, progress)) return 1;
    if (!runPhase(22, values, rowStart, columns, &dummy, &dummy, 1, 122, progress)) return 1;
    return 0;
}

int MattingPhases::solve(float* b, float* x, int nrhs, ProgressStep progress) {
    iparm_[7] = 2;
    float dummy = 0.0f;
    // Phase 33 works from the factor's own matrix copy, so it needs neither values nor pattern.
    const bool solved = runPhase(33, &dummy, nullptr, nullptr, b, x, nrhs, 123, progress);
    release();
    return solved ? 0 : 1;
}

int solvePardiso(int n, const float* values, const int* rowStart, const int* columns, float* b, float* x, int nrhs,
                 int mtype, ProgressStep progress) {
    MattingPhases phases(mtype);
    if (phases.factorise(n, values, rowStart, columns, progress) != 0) return 1;
    return phases.solve(b, x, nrhs, progress);
}

void setDirectBackend(DirectBackend backend) { g_backend.store(backend); }
DirectBackend directBackend() { return g_backend.load(); }

void injectDirectSolverFaultForTesting(int phase, int error) {
    // The error is stored before the phase that arms it, so a thread that sees the new phase also
    // sees its error. Any phase but 11, 22 or 33 disarms the fault.
    g_faultError.store(error);
    g_faultPhase.store(phase == 11 || phase == 22 || phase == 33 ? phase : 0);
}

}  // namespace kvsparse
