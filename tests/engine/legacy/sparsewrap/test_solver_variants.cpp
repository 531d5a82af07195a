/*
 * Runs three direct-solver wrappers and a plain conjugate gradient solver on small tridiagonal
 * systems whose exact solution is 1, 2, ..., n, so results are checked without a reference solver.
 * The wrappers share one signature but differ in where the solution lands, how many progress steps
 * they report and how they signal a failure. The fixture records progress and clears injected
 * solver faults after each test, because both are set through global hooks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/progress_stack.h"
#include "legacy/sparsewrap/solver_variants.h"
#include "platform/sparse/direct_solve.h"
#include "platform/sparse/test_seams.h"
#include "support/recording_progress.h"

namespace {

// A symmetric positive definite tridiagonal system (4 on the diagonal, -1
// beside it), upper triangle, one-based rows; b = A * (1, 2, ..., n).
template <typename T>
struct Tridiagonal {
    int n;
    std::vector<T> a, b, x;
    std::vector<int> ia, ja;
    explicit Tridiagonal(int size) : n(size), b(size_t(size)), x(size_t(size), T(0)) {
        // For n = 3 this gives a = 4, -1, 4, -1, 4, ja = 1, 2, 2, 3, 3 and ia = 1, 3, 5, 6. The
        // closing ia entry, one past the last value, marks the end of the last row.
        for (int i = 0; i < n; ++i) {
            ia.push_back(int(a.size()) + 1);
            a.push_back(T(4));
            ja.push_back(i + 1);
            if (i + 1 < n) {
                a.push_back(T(-1));
                ja.push_back(i + 2);
            }
        }
        ia.push_back(int(a.size()) + 1);
        for (int i = 0; i < n; ++i) {
            // Uses the full symmetric matrix, including the lower neighbour that the stored
            // triangle omits. For n = 3, b = 2, 4, 10.
            T v = T(4) * T(i + 1);
            if (i > 0) v -= T(i);
            if (i + 1 < n) v -= T(i + 2);
            b[size_t(i)] = v;
        }
    }
    bool solvedIn(const std::vector<T>& v, double tol) const {
        for (int i = 0; i < n; ++i)
            if (std::fabs(double(v[size_t(i)]) - double(i + 1)) > tol) return false;
        return true;
    }
};

class SolverVariants : public ::testing::Test {
protected:
    void SetUp() override { progressStackReset(&RecordingProgress::callback, &progress); }
    void TearDown() override {
        kvsparse::injectDirectSolverFaultForTesting(0, 0);
        progressStackReset(nullptr, nullptr);
    }
    RecordingProgress progress;
};

TEST_F(SolverVariants, WhereTheSolutionLandsAndTheProgressSteps) {
    using Fn = int (*)(int, float*, int*, int*, float*, float*, int, int);
    struct Case {
        Fn fn;
        bool intoB;
        size_t steps;
    } cases[] = {{&solvePardisoBool, true, 3}, {&solvePardisoOOC, true, 3}, {&solvePardisoThreads, false, 2}};
    for (const Case& c : cases) {
        // Each case needs a fresh system, since two of the wrappers overwrite b with the solution.
        Tridiagonal<float> t(12);
        const std::vector<float> b = t.b;
        progress.calls.clear();
        EXPECT_EQ(c.fn(t.n, t.a.data(), t.ia.data(), t.ja.data(), t.b.data(), t.x.data(), 1, -2), 1);
        if (c.intoB) {
            EXPECT_TRUE(t.solvedIn(t.b, 1e-4));
        } else {
            EXPECT_TRUE(t.solvedIn(t.x, 1e-4));
            EXPECT_EQ(t.b, b);
        }
        EXPECT_EQ(progress.calls.size(), c.steps);
    }
}

TEST_F(SolverVariants, OutOfMemoryInTheNumericPhase) {
    // Set once, the fault must hold for all four calls below. The same fault gives 1 from the
    // plain solver, 0 from two variants and a thrown 122 from the third.
    kvsparse::injectDirectSolverFaultForTesting(22, kvsparse::kDirectOutOfMemory);
    Tridiagonal<float> t(8);
    auto run = [&](auto fn) { return fn(t.n, t.a.data(), t.ia.data(), t.ja.data(), t.b.data(), t.x.data(), 1, -2); };
    EXPECT_EQ(kvsparse::solvePardiso(t.n, t.a.data(), t.ia.data(), t.ja.data(), t.b.data(), t.x.data(), 1, -2, {}), 1);
    EXPECT_EQ(run(&solvePardisoBool), 0);
    EXPECT_EQ(run(&solvePardisoOOC), 0);
    try {
        run(&solvePardisoThreads);
        FAIL() << "no throw";
    } catch (int code) {
        EXPECT_EQ(code, 122);
    }
}

TEST_F(SolverVariants, OtherFailuresThrowTheirPhaseCode) {
    struct Case {
        int phase, code;
    } cases[] = {{11, 121}, {22, 122}, {33, 123}};
    for (const Case& c : cases) {
        kvsparse::injectDirectSolverFaultForTesting(c.phase, kvsparse::kDirectZeroPivot);
        Tridiagonal<float> t(8);
        for (auto fn : {&solvePardisoBool, &solvePardisoOOC, &solvePardisoThreads}) {
            try {
                fn(t.n, t.a.data(), t.ia.data(), t.ja.data(), t.b.data(), t.x.data(), 1, -2);
                // ADD_FAILURE lets the loop go on, so the other wrappers and phases are still
                // tried.
                ADD_FAILURE() << "no throw in phase " << c.phase;
            } catch (int code) {
                EXPECT_EQ(code, c.code);
            }
        }
    }
}

TEST_F(SolverVariants, PlainConjugateGradientStopsWithinNIterations) {
    Tridiagonal<double> t(10);
    // The solver's scratch space is sized at four vectors of n values.
    std::vector<double> tmp(4 * 10);
    const int it =
        solveCGPlain(t.n, t.a.data(), t.ia.data(), t.ja.data(), t.b.data(), t.x.data(), tmp.data(), 1000, 1e-12);
    EXPECT_GE(it, 1);
    // In exact arithmetic conjugate gradients finish within n steps, so the limit of 1000 must not
    // be what ends the run.
    EXPECT_LE(it, 10);
    EXPECT_TRUE(t.solvedIn(t.x, 1e-6));
    EXPECT_TRUE(progress.calls.empty());

    // Here the cap of 2 ends the run before the tolerance does, and the return value is the number
    // of iterations made.
    Tridiagonal<double> limited(40);
    std::vector<double> tmp2(4 * 40);
    EXPECT_EQ(solveCGPlain(limited.n, limited.a.data(), limited.ia.data(), limited.ja.data(), limited.b.data(),
                           limited.x.data(), tmp2.data(), 2, 1e-14),
              2);
    EXPECT_EQ(solveCGPlain(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 5, 1e-3), -1);
}

}  // namespace
