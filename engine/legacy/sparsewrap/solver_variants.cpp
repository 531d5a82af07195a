/*
 * Runs three sparse direct solves that differ only in a constant table of settings, plus one plain
 * conjugate gradient call. The direct ones share a routine that takes a single handle through
 * phases 11, 22 and 33 in that order and frees it with phase -1 before returning or throwing. The
 * table also decides whether running out of memory is a return value or an exception, so callers
 * of different entry points must handle failure differently.
 */
#include "legacy/sparsewrap/solver_variants.h"

#include <algorithm>

#include "core/progress_stack.h"
#include "platform/sparse/cg_plain.h"
#include "platform/sparse/direct_solve.h"
#include "platform/sparse/sparse_threads.h"

namespace {

using kvsparse::runDirectSolver;

// The parameters one variant passes and how it reports.
struct DirectVariant {
    int ordering;             // iparm[1]
    bool threads;             // iparm[2] = the worker count
    int solutionIntoB;        // iparm[5]
    int refinement;           // iparm[7], also set again before phase 33
    int perturbation;         // iparm[9]
    int scaling;              // iparm[10]
    int matching;             // iparm[12]
    int pivoting;             // iparm[20]
    int outOfCore;            // iparm[59]
    bool outOfMemoryReturns;  // false: out of memory throws like any failure
    // Governs the progress tick of phase 11 only; phases 22 and 33 tick in each variant once they
    // succeed.
    bool stepAfterAnalysis;
};

constexpr int kOutOfMemoryResult = 0;
constexpr int kSolvedResult = 1;

constexpr DirectVariant kBool{0, false, 1, 2, 8, 0, 0, 1, 0, true, true};
constexpr DirectVariant kOutOfCore{2, false, 1, 5, 13, 1, 1, 1, 2, true, true};
constexpr DirectVariant kThreads{0, true, 0, 5, 8, 0, 0, 0, 0, false, false};

// Clearing the whole array first means an entry not assigned below reaches the solver as 0 rather
// than as stack garbage.
void fillParameters(const DirectVariant& v, int* iparm) {
    std::fill(iparm, iparm + kvsparse::kDirectParamCount, 0);
    iparm[0] = 1;
    iparm[1] = v.ordering;
    iparm[2] = v.threads ? kvsparse::threadCount() : 0;
    iparm[5] = v.solutionIntoB;
    iparm[6] = 16;
    iparm[7] = v.refinement;
    iparm[9] = v.perturbation;
    iparm[10] = v.scaling;
    iparm[12] = v.matching;
    iparm[20] = v.pivoting;
    iparm[27] = 1;
    iparm[59] = v.outOfCore;
}

int runDirectVariant(const DirectVariant& v, int n, float* a, int* ia, int* ja, float* b, float* x, int nrhs,
                     int mtype) {
    kvsparse::DirectSolverHandle pt;
    int iparm[kvsparse::kDirectParamCount];
    fillParameters(v, iparm);
    const int perm = 0;
    // Stands in for b and x in phases 11, 22 and -1, so only phase 33 is handed the caller's
    // vectors.
    float dummy = 0.0f;
    bool outOfMemory = false;

    // The release reports into its own variable, so its result cannot replace the error that led
    // to it.
    auto release = [&] {
        int ignored = 0;
        runDirectSolver(pt, 1, 1, mtype, -1, n, a, ia, ja, &perm, nrhs, iparm, 0, &dummy, &dummy, &ignored);
    };
    // One phase; false when it ran out of memory and the variant returns.
    auto phase = [&](int number, float* pb, float* px, int thrown, bool step) {
        int error = 0;
        runDirectSolver(pt, 1, 1, mtype, number, n, a, ia, ja, &perm, nrhs, iparm, 0, pb, px, &error);
        // Must come before the general test, which would throw for this error too. Nothing is
        // released here: the false result leads to the release at the end of the routine.
        if (error == kvsparse::kDirectOutOfMemory && v.outOfMemoryReturns) {
            outOfMemory = true;
            return false;
        }
        if (error != kvsparse::kDirectOk) {
            release();  // the factorisation goes before the failure does
            // The thrown type is a plain int, so a handler for std::exception does not catch it.
            throw int(thrown);
        }
        if (step) progressStackTick();
        return true;
    };

    // The && chain keeps a later phase from running on a handle whose earlier phase ran out of
    // memory. The result of phase 33 can be dropped because outOfMemory already records it.
    if (phase(11, &dummy, &dummy, 121, v.stepAfterAnalysis) && phase(22, &dummy, &dummy, 122, true)) {
        iparm[7] = v.refinement;
        phase(33, b, x, 123, true);
    }
    // Reached after success and after running out of memory; a throwing phase has released
    // already, so the handle is released once either way.
    release();
    return outOfMemory ? kOutOfMemoryResult : kSolvedResult;
}

}  // namespace

int solvePardisoBool(int n, float* a, int* ia, int* ja, float* b, float* x, int nrhs, int mtype) {
    return runDirectVariant(kBool, n, a, ia, ja, b, x, nrhs, mtype);
}

int solvePardisoOOC(int n, float* a, int* ia, int* ja, float* b, float* x, int nrhs, int mtype) {
    return runDirectVariant(kOutOfCore, n, a, ia, ja, b, x, nrhs, mtype);
}

int solvePardisoThreads(int n, float* a, int* ia, int* ja, float* b, float* x, int nrhs, int mtype) {
    return runDirectVariant(kThreads, n, a, ia, ja, b, x, nrhs, mtype);
}

// In exact arithmetic the method ends within n steps, hence the cap: n = 50 with maxIterations =
// 200 passes 50. The unnamed pointer is accepted but not read.
int solveCGPlain(int n, double* a, int* ia, int* ja, double* b, double* x, double*, int maxIterations,
                 double tolerance) {
    return kvsparse::conjugateGradientPlain(n, a, ia, ja, b, x, std::min(n, maxIterations), tolerance);
}
