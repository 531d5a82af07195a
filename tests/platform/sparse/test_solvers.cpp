/*
 * Checks the direct solver, called in one go, phase by phase or factorised ahead, and the
 * conjugate-gradient solver on small symmetric systems. Most matrices are built dense, reduced to
 * their upper triangle for the solver, and multiplied out dense again to measure the residual. The
 * direct tests run once per backend; the backend and the injected faults are global state, which
 * the fixture sets and restores around each test. solvePardiso returns its solution in b and uses
 * x as work space, whereas the single-phase calls here leave it in x. solveCG starts from the x it
 * is given and overwrites it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/sparse/cg_solve.h"
#include "platform/sparse/direct_solve.h"
#include "platform/sparse/test_seams.h"
#include "sparse_test_util.h"

using namespace kvsparse;

namespace {

// Euclidean norm of Ax - b, summed in double. The matrix is the full dense one, so an error in how
// the solver reads its upper triangle shows up here.
double residualNorm(const std::vector<double>& a, int n, const std::vector<double>& x, const std::vector<double>& b) {
    const auto ax = denseTimes(a, n, x);
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += (ax[size_t(i)] - b[size_t(i)]) * (ax[size_t(i)] - b[size_t(i)]);
    return std::sqrt(s);
}

double norm(const std::vector<double>& v) {
    double s = 0.0;
    for (double x : v) s += x * x;
    return std::sqrt(s);
}

// Counts the kit's progress steps; raises a failure at step throwAt
// (1-based, 0 never).
struct CountingSteps {
    int steps = 0;
    int throwAt = 0;

    static void step(void* user) {
        auto* self = static_cast<CountingSteps*>(user);
        // The count rises before the test, so it equals throwAt when the throw happens, and a
        // throwAt of 0 never matches. The thrown text must be caught as const char*.
        if (++self->steps == self->throwAt) throw "stopped by the caller";
    }
    // The returned value holds a pointer to this object, which must outlive the solve it is passed
    // to.
    ProgressStep asStep() { return {&CountingSteps::step, this}; }
};

// Restores the default backend and clears injected faults after each test.
class DirectSolver : public ::testing::TestWithParam<DirectBackend> {
protected:
    void SetUp() override {
        saved_ = directBackend();
        setDirectBackend(GetParam());
    }
    // gtest runs this even after a failed ASSERT, so a backend or fault set by one test does not
    // leak into the next.
    void TearDown() override {
        setDirectBackend(saved_);
        injectDirectSolverFaultForTesting(0, 0);
    }
    DirectBackend saved_{};
};

std::vector<double> toDouble(const std::vector<float>& v) { return {v.begin(), v.end()}; }

}  // namespace

TEST_P(DirectSolver, SolvesPositiveDefiniteSystem) {
    const int side = 9, n = side * side;
    const auto dense = gridSpd(side, 0.0078125);
    const Csr a = csrFromDense(dense, n, n, true);
    std::vector<float> b(static_cast<size_t>(n)), x(static_cast<size_t>(n));
    // Whole numbers from -5 to 5, which float holds exactly: i = 1 gives 37 % 11 = 4, hence -1.
    for (int i = 0; i < n; ++i) b[size_t(i)] = float((i * 37) % 11) - 5.0f;
    // The right-hand side must be copied before the call, because b holds the solution afterwards.
    const auto bd = toDouble(b);
    ASSERT_EQ(solvePardiso(n, a.values.data(), a.rowStart.data(), a.columns.data(), b.data(), x.data(), 1, -2, {}), 0);
    EXPECT_LT(residualNorm(dense, n, toDouble(b), bd), 1e-4 * norm(bd));
}

TEST_P(DirectSolver, SolvesIndefiniteSystem) {
    // Eigenvalues 3 and -1: no Cholesky factor exists.
    const std::vector<double> dense = {1, 2, 0, 2, 1, 0, 0, 0, 4};
    const Csr a = csrFromDense(dense, 3, 3, true);
    // The solution is (1, 1, 2): 1 + 2 = 3 in the first two rows and 4 * 2 = 8 in the last.
    std::vector<float> b = {3, 3, 8}, x(3);
    ASSERT_EQ(solvePardiso(3, a.values.data(), a.rowStart.data(), a.columns.data(), b.data(), x.data(), 1, -2, {}), 0);
    EXPECT_NEAR(b[0], 1.0f, 1e-5);
    EXPECT_NEAR(b[1], 1.0f, 1e-5);
    EXPECT_NEAR(b[2], 2.0f, 1e-5);
}

TEST_P(DirectSolver, SingularSemiDefiniteSystemHasFiniteOutcome) {
    // A grid Laplacian without any anchor: constants are its null space.
    const int side = 6, n = side * side;
    const auto dense = gridSpd(side, 0.0);
    const Csr a = csrFromDense(dense, n, n, true);
    std::vector<float> zero(static_cast<size_t>(n), 0.0f), x(static_cast<size_t>(n));
    // The zero right-hand side must come back as exact zeros, although any constant vector would
    // solve the system too.
    ASSERT_EQ(solvePardiso(n, a.values.data(), a.rowStart.data(), a.columns.data(), zero.data(), x.data(), 1, -2, {}),
              0);
    for (float v : zero) EXPECT_EQ(v, 0.0f);

    // A right-hand side in its range (zero sum) is still solved.
    std::vector<float> b(static_cast<size_t>(n));
    // With 36 unknowns this is 18 times 1 and 18 times -1, which sums to zero.
    for (int i = 0; i < n; ++i) b[size_t(i)] = i < n / 2 ? 1.0f : -1.0f;
    const auto bd = toDouble(b);
    ASSERT_EQ(solvePardiso(n, a.values.data(), a.rowStart.data(), a.columns.data(), b.data(), x.data(), 1, -2, {}), 0);
    for (float v : b) ASSERT_TRUE(std::isfinite(v));
    // The solution is fixed only up to a constant, so the residual is checked and not the values
    // themselves.
    EXPECT_LT(residualNorm(dense, n, toDouble(b), bd), 1e-3 * norm(bd));
}

TEST_P(DirectSolver, PhasesWithSolutionInX) {
    const int side = 4, n = side * side;
    const auto dense = gridSpd(side, 1.0);
    const Csr a = csrFromDense(dense, n, n, true);
    DirectSolverHandle pt;
    int iparm[kDirectParamCount] = {};
    iparm[0] = 1;
    iparm[7] = 2;
    iparm[9] = 8;
    iparm[27] = 1;
    // x starts at -3 so that a solve which left it untouched would fail the residual check.
    std::vector<float> b(static_cast<size_t>(n), 1.0f), x(static_cast<size_t>(n), -3.0f);
    // 99 is a marker that shows whether the call wrote its error code at all.
    int error = 99;
    // The phases must run in this order on one handle: 11 analyses, 22 factorises and 33 solves,
    // each building on what the one before left in pt.
    for (int phase : {11, 22, 33}) {
        runDirectSolver(pt, 1, 1, -2, phase, n, a.values.data(), a.rowStart.data(), a.columns.data(), nullptr, 1, iparm,
                        0, b.data(), x.data(), &error);
        ASSERT_EQ(error, 0) << "phase " << phase;
    }
    // With this parameter block the right-hand side stays as it was, and the solution is read from
    // x.
    for (float v : b) EXPECT_EQ(v, 1.0f);
    EXPECT_LT(residualNorm(dense, n, toDouble(x), toDouble(b)), 1e-5);
    // Phase -1 releases the factor. It needs neither the matrix nor the vectors, and the handle
    // must hold no factor afterwards.
    runDirectSolver(pt, 1, 1, -2, -1, n, nullptr, nullptr, nullptr, nullptr, 1, iparm, 0, nullptr, nullptr, &error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(pt.factor, nullptr);
}

// Solves on one factor may run at once, each with its own parameter block:
// every one gives the bits it gives alone.
TEST_P(DirectSolver, ConcurrentSolvesMatchLoneSolves) {
    const int side = 30, n = side * side;
    const Csr a = csrFromDense(gridSpd(side, 0.01), n, n, true);
    DirectSolverHandle pt;
    int iparm[kDirectParamCount] = {};
    iparm[0] = 1;
    iparm[7] = 2;
    iparm[9] = 8;
    int error = 99;
    // Analysis and factorisation get null for b and x, as only the solve phase uses them.
    for (int phase : {11, 22}) {
        runDirectSolver(pt, 1, 1, -2, phase, n, a.values.data(), a.rowStart.data(), a.columns.data(), nullptr, 1, iparm,
                        0, nullptr, nullptr, &error);
        ASSERT_EQ(error, 0) << "phase " << phase;
    }
    constexpr int kSolves = 12;
    std::vector<std::vector<float>> b(kSolves), lone(kSolves), together(kSolves);
    for (int k = 0; k < kSolves; ++k) {
        b[size_t(k)].resize(size_t(n));
        // The multiplier depends on k, so the twelve right-hand sides differ and a mix-up between
        // solves would show. For k = 0 and i = 1 the value is 111 % 101 = 10, then 10 / 7 - 5,
        // about -3.57.
        for (int i = 0; i < n; ++i) b[size_t(k)][size_t(i)] = float((i * (k + 3) * 37) % 101) / 7.0f - 5.0f;
        lone[size_t(k)].assign(size_t(n), 0.0f);
        together[size_t(k)].assign(size_t(n), 0.0f);
    }
    // Runs phase 33 alone on the shared factor. The parameter block is copied on the stack so that
    // no two threads hand the solver the same one.
    auto solve = [&](int k, std::vector<float>& x, int& err) {
        int own[kDirectParamCount];
        std::memcpy(own, iparm, sizeof(own));
        runDirectSolver(pt, 1, 1, -2, 33, n, a.values.data(), a.rowStart.data(), a.columns.data(), nullptr, 1, own, 0,
                        b[size_t(k)].data(), x.data(), &err);
    };
    for (int k = 0; k < kSolves; ++k) {
        solve(k, lone[size_t(k)], error);
        ASSERT_EQ(error, 0);
    }
    // Each solve writes its own slot, so no lock is needed. The checks wait until after the loop
    // because a failing ASSERT returns, and OpenMP does not allow a return out of a parallel loop.
    int errors[kSolves] = {};
#pragma omp parallel for num_threads(4) schedule(dynamic, 1)
    for (int k = 0; k < kSolves; ++k) solve(k, together[size_t(k)], errors[k]);
    for (int k = 0; k < kSolves; ++k) {
        EXPECT_EQ(errors[k], 0) << k;
        // memcmp asks for identical bits, so even 0 against -0 would count as a difference.
        EXPECT_EQ(std::memcmp(lone[size_t(k)].data(), together[size_t(k)].data(), sizeof(float) * size_t(n)), 0) << k;
    }
}

TEST_P(DirectSolver, RejectsLowerTriangleAndPhaseOutOfOrder) {
    const Csr full = csrFromDense({2, 1, 1, 2}, 2, 2);  // holds the lower element
    DirectSolverHandle pt;
    int iparm[kDirectParamCount] = {};
    int error = 0;
    float b[2] = {1, 1}, x[2];
    runDirectSolver(pt, 1, 1, -2, 11, 2, full.values.data(), full.rowStart.data(), full.columns.data(), nullptr, 1,
                    iparm, 0, b, x, &error);
    EXPECT_EQ(error, kDirectInputInvalid);
    // The failed analysis left nothing to solve with, so phase 33 is refused with the same code.
    runDirectSolver(pt, 1, 1, -2, 33, 2, full.values.data(), full.rowStart.data(), full.columns.data(), nullptr, 1,
                    iparm, 0, b, x, &error);
    EXPECT_EQ(error, kDirectInputInvalid);
}

TEST_P(DirectSolver, OutOfMemoryReturnsOneAndSkipsTheSolve) {
    const Csr a = csrFromDense({4, 1, 0, 1, 4, 1, 0, 1, 4}, 3, 3, true);
    for (int phase : {11, 22, 33}) {
        // Each pass makes another phase run out of memory. The result is 1 and not a throw, and b
        // must still hold the right-hand side even when the solve phase itself fails.
        injectDirectSolverFaultForTesting(phase, kDirectOutOfMemory);
        std::vector<float> b = {1, 2, 3}, x(3);
        EXPECT_EQ(solvePardiso(3, a.values.data(), a.rowStart.data(), a.columns.data(), b.data(), x.data(), 1, -2, {}),
                  1);
        EXPECT_EQ(b, (std::vector<float>{1, 2, 3})) << "phase " << phase;
    }
}

TEST_P(DirectSolver, OtherPhaseFailuresThrowTheirCodes) {
    const Csr a = csrFromDense({4, 1, 0, 1, 4, 1, 0, 1, 4}, 3, 3, true);
    // The first, second and third phase throw 121, 122 and 123, so the last digit tells a caller
    // which one failed.
    const std::pair<int, int> cases[] = {{11, 121}, {22, 122}, {33, 123}};
    for (auto [phase, code] : cases) {
        injectDirectSolverFaultForTesting(phase, kDirectZeroPivot);
        std::vector<float> b = {1, 2, 3}, x(3);
        try {
            solvePardiso(3, a.values.data(), a.rowStart.data(), a.columns.data(), b.data(), x.data(), 1, -2, {});
            // Reached only when the call returns normally. Just an int is caught below; an
            // exception of another type would leave the test body and be reported by gtest as a
            // failure.
            ADD_FAILURE() << "phase " << phase << " did not throw";
        } catch (int thrown) {
            EXPECT_EQ(thrown, code);
        }
    }
}

TEST_P(DirectSolver, ReportsOneProgressStepPerPhase) {
    CountingSteps progress;
    const Csr a = csrFromDense({4, 1, 1, 4}, 2, 2, true);
    std::vector<float> b = {1, 2}, x(2);
    ASSERT_EQ(solvePardiso(2, a.values.data(), a.rowStart.data(), a.columns.data(), b.data(), x.data(), 1, -2,
                           progress.asStep()),
              0);
    // One step each for analysis, factorisation and solve.
    EXPECT_EQ(progress.steps, 3);
}

// A system factorised ahead of its right-hand side: the caller's arrays may
// go after the factorisation, and the solve gives solvePardiso's bytes.
TEST_P(DirectSolver, FactorisedAheadSolvesLaterAsInOneGo) {
    const int side = 9, n = side * side;
    const Csr a = csrFromDense(gridSpd(side, 0.0078125), n, n, true);
    std::vector<float> once(static_cast<size_t>(n)), x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) once[size_t(i)] = float((i * 37) % 11) - 5.0f;
    // This copy is taken before solvePardiso overwrites once with the solution, so both routes
    // start from the same right-hand side.
    std::vector<float> later = once;
    ASSERT_EQ(solvePardiso(n, a.values.data(), a.rowStart.data(), a.columns.data(), once.data(), x.data(), 1, -2, {}),
              0);

    CountingSteps progress;
    MattingPhases phases(-2);
    {
        Csr copy = a;
        ASSERT_EQ(phases.factorise(n, copy.values.data(), copy.rowStart.data(), copy.columns.data(), progress.asStep()),
                  0);
        // The values are spoiled before the copy goes out of scope. A factorisation that still
        // pointed at the caller's array would then give a wrong result, even if the freed memory
        // happened to keep its contents.
        std::fill(copy.values.begin(), copy.values.end(), 1e30f);
    }
    // Factorising ahead reports the analysis and the factorisation, and the later solve adds the
    // third step, the same total as in one go.
    EXPECT_EQ(progress.steps, 2);
    ASSERT_EQ(phases.solve(later.data(), x.data(), 1, progress.asStep()), 0);
    EXPECT_EQ(progress.steps, 3);
    EXPECT_EQ(later, once);
}

TEST_P(DirectSolver, FailingProgressStepPassesTheFailureAndLeavesTheKitUsable) {
    const Csr a = csrFromDense({4, 1, 1, 4}, 2, 2, true);
    // Steps 1 to 3 stop the solver once in each phase.
    for (int throwAt : {1, 2, 3}) {
        CountingSteps progress;
        progress.throwAt = throwAt;
        std::vector<float> b = {1, 2}, x(2);
        try {
            solvePardiso(2, a.values.data(), a.rowStart.data(), a.columns.data(), b.data(), x.data(), 1, -2,
                         progress.asStep());
            ADD_FAILURE() << "no throw at step " << throwAt;
        } catch (const char* text) {
            EXPECT_STREQ(text, "stopped by the caller");
        }
        // No further step may be reported after the throw, so the count stays where it stopped.
        EXPECT_EQ(progress.steps, throwAt);
    }
    // After three aborted runs a plain solve must still work: 4 + 1 = 5 in both rows, so the
    // solution is (1, 1).
    std::vector<float> b = {5, 5}, x(2);
    ASSERT_EQ(solvePardiso(2, a.values.data(), a.rowStart.data(), a.columns.data(), b.data(), x.data(), 1, -2, {}), 0);
    EXPECT_NEAR(b[0], 1.0f, 1e-6f);
    EXPECT_NEAR(b[1], 1.0f, 1e-6f);
}

namespace {
// The names end up in the test names, where gtest accepts only letters, digits and underscores.
const char* backendName(DirectBackend backend) {
    switch (backend) {
    case DirectBackend::Cholmod: return "Cholmod";
    case DirectBackend::EigenLdlt: return "EigenLdlt";
    case DirectBackend::Partitioned: return "Partitioned";
    default: return "Auto";
    }
}
}  // namespace

namespace kvsparse {
// gtest finds this by argument-dependent lookup, so it has to live in the enum's own namespace; in
// failure messages it prints the name in place of raw bytes.
static void PrintTo(DirectBackend backend, std::ostream* out) { *out << backendName(backend); }
}  // namespace kvsparse

// The small systems here do not split: the partitioned backend must give
// them to the whole-system factor with every behaviour intact.
INSTANTIATE_TEST_SUITE_P(Backends, DirectSolver,
                         ::testing::Values(DirectBackend::Cholmod, DirectBackend::EigenLdlt,
                                           DirectBackend::Partitioned),
                         [](const auto& info) { return std::string(backendName(info.param)); });

namespace {

struct CgSystem {
    int n;
    std::vector<double> dense, values, b, tmp;
    Csr upper;
};

// Builds the same system twice: dense for measuring residuals, and as an upper triangle whose
// values are copied out as double for solveCG. The work array holds 4 * n doubles.
CgSystem makeCgSystem(int side, double shift) {
    CgSystem s;
    s.n = side * side;
    s.dense = gridSpd(side, shift);
    s.upper = csrFromDense(s.dense, s.n, s.n, true);
    s.values.assign(s.upper.values.begin(), s.upper.values.end());
    s.b.resize(size_t(s.n));
    for (int i = 0; i < s.n; ++i) s.b[size_t(i)] = std::cos(0.3 * i) + 0.5;
    s.tmp.assign(size_t(4) * s.n, 0.0);
    return s;
}

// x is both the starting point and the result, so calling again with the same x continues the
// earlier run. The system is not const because the solver writes to tmp.
int runCg(CgSystem& s, std::vector<double>& x, int maxIterations, double tolerance) {
    return solveCG(s.n, s.values.data(), s.upper.rowStart.data(), s.upper.columns.data(), s.b.data(), x.data(),
                   s.tmp.data(), maxIterations, tolerance, {});
}

}  // namespace

TEST(ConjugateGradient, ContinuedRunReachesTheSmallerResidual) {
    CgSystem s = makeCgSystem(12, 0.0625);
    std::vector<double> x(size_t(s.n), 0.0);
    const double start = residualNorm(s.dense, s.n, x, s.b);
    const int first = runCg(s, x, 500, 0.001);
    ASSERT_GT(first, 0);
    const double afterFirst = residualNorm(s.dense, s.n, x, s.b);
    EXPECT_LE(afterFirst, 0.001 * start * 1.0001);
    // The tolerance is relative to the residual at the start of each run, so the second run has to
    // gain another factor of 100,000 on what the first one left. The factor 1.0001 in the checks
    // leaves room for rounding.
    const int second = runCg(s, x, 500, 0.00001);
    ASSERT_GT(second, 0);
    const double afterSecond = residualNorm(s.dense, s.n, x, s.b);
    EXPECT_LE(afterSecond, 0.00001 * afterFirst * 1.0001);
}

TEST(ConjugateGradient, IterationLimitReturnsTheLimitAndTheLastIterate) {
    CgSystem s = makeCgSystem(12, 0.0078125);
    // The energy x'Ax/2 - b'x falls with every conjugate-gradient step, so
    // x after two and after three steps differ and the third is lower.
    auto energy = [&](const std::vector<double>& x) {
        const auto ax = denseTimes(s.dense, s.n, x);
        double e = 0.0;
        for (int i = 0; i < s.n; ++i) e += 0.5 * x[size_t(i)] * ax[size_t(i)] - s.b[size_t(i)] * x[size_t(i)];
        return e;
    };
    std::vector<double> x2(static_cast<size_t>(s.n), 0.0), x3(static_cast<size_t>(s.n), 0.0);
    // A tolerance of 1e-12 is out of reach in two or three steps, so the return value is the limit
    // itself.
    EXPECT_EQ(runCg(s, x2, 2, 1e-12), 2);
    EXPECT_EQ(runCg(s, x3, 3, 1e-12), 3);
    // The energy is 0 at the starting point x = 0, so a negative value shows that the iterate was
    // written back at the limit.
    EXPECT_LT(energy(x2), 0.0);
    EXPECT_LT(energy(x3), energy(x2));
}

TEST(ConjugateGradient, BreakdownIsReportedNotTakenForConvergence) {
    // Indefinite: the first direction has negative curvature.
    const Csr a = csrFromDense({1, 3, 0, 1}, 2, 2, true);
    std::vector<double> values(a.values.begin(), a.values.end()), b = {1.0, -1.0}, x = {0.0, 0.0}, tmp(8);
    EXPECT_EQ(
        solveCG(2, values.data(), a.rowStart.data(), a.columns.data(), b.data(), x.data(), tmp.data(), 50, 1e-6, {}),
        -1);
    for (double v : x) EXPECT_TRUE(std::isfinite(v));
}

TEST(ConjugateGradient, SetUpFailuresReturnMinusOne) {
    CgSystem s = makeCgSystem(3, 1.0);
    std::vector<double> x(size_t(s.n), 0.0);
    // An empty system and a zero tolerance are both refused with -1, the code that a breakdown
    // also gives.
    EXPECT_EQ(solveCG(0, s.values.data(), s.upper.rowStart.data(), s.upper.columns.data(), s.b.data(), x.data(),
                      s.tmp.data(), 10, 1e-3, {}),
              -1);
    EXPECT_EQ(runCg(s, x, 10, 0.0), -1);
    injectCgSetupFaultForTesting(true);
    EXPECT_EQ(runCg(s, x, 10, 1e-3), -1);
    // These tests have no fixture to clear the fault, so it is switched off by hand. The last run
    // shows that the refused calls left the system and x usable.
    injectCgSetupFaultForTesting(false);
    EXPECT_GT(runCg(s, x, 10, 1e-3), 0);
}

TEST(ConjugateGradient, AgreesWithTheDirectSolver) {
    CgSystem s = makeCgSystem(10, 0.25);
    std::vector<double> x(size_t(s.n), 0.0);
    ASSERT_GT(runCg(s, x, 500, 1e-10), 0);
    // The direct solver works in float here: b is narrowed, and then replaced by the solution that
    // is compared with x.
    std::vector<float> b(s.b.begin(), s.b.end()), work(size_t(s.n));
    ASSERT_EQ(solvePardiso(s.n, s.upper.values.data(), s.upper.rowStart.data(), s.upper.columns.data(), b.data(),
                           work.data(), 1, -2, {}),
              0);
    // The bound mixes absolute and relative error: 1e-4 for an entry near 0, and 4e-4 for an entry
    // of 3.
    for (int i = 0; i < s.n; ++i) EXPECT_NEAR(x[size_t(i)], b[size_t(i)], 1e-4 * (1.0 + std::fabs(x[size_t(i)])));
}

TEST(ConjugateGradient, ReportsOneProgressStepPerTwentyOneInternalSteps) {
    CgSystem s = makeCgSystem(12, 0.0078125);
    std::vector<double> x(size_t(s.n), 0.0);
    CountingSteps progress;
    // One product and one preconditioner application before the first
    // iteration, then one of each in every one of the 30 iterations: 62
    // internal steps, so two progress steps.
    ASSERT_EQ(solveCG(s.n, s.values.data(), s.upper.rowStart.data(), s.upper.columns.data(), s.b.data(), x.data(),
                      s.tmp.data(), 30, 1e-12, progress.asStep()),
              30);
    // Internal steps 21 and 42 each report one; a third would need step 63, one more than the 62
    // taken. The tiny tolerance keeps the run going for all 30 iterations, on which this count
    // depends.
    EXPECT_EQ(progress.steps, 2);
}
