// The kit's direct sparse solver for symmetric systems in one-based
// compressed sparse rows (upper triangle with the diagonal), driven through
// numbered phases: 11 analysis, 22 numerical factorisation, 33 solve with
// iterative refinement, -1 release (12, 13, 23 and 0 combine or release as
// their digits say). Factorisation runs in double precision over the
// caller's single-precision values; a pivot that breaks down (singular or
// indefinite systems) is handled by refactorising with the diagonal shifted
// by 10^-iparm[9] times the largest diagonal magnitude.
#pragma once

#include <memory>

#include "platform/sparse/sparse_progress.h"

namespace kvsparse {

// Parameters (zero-based, 64 of them) read by runDirectSolver(); every other
// element is ignored:
//   [0]  0: use the defaults below for every element; 1: the caller's values
//   [5]  0: the solution goes into x; 1: into b (x is work space)
//   [6]  output: iterative refinement steps performed in the last solve
//   [7]  at most this many iterative refinement steps (0 means 2)
//   [9]  pivot perturbation exponent (0 means 8)
constexpr int kDirectParamCount = 64;

// Error numbers reported in runDirectSolver()'s error argument.
enum DirectError {
    kDirectOk = 0,
    kDirectInputInvalid = -1,
    kDirectOutOfMemory = -2,
    kDirectReorderingFailed = -3,
    kDirectZeroPivot = -4,
    kDirectInternal = -5,
};

// Backend factorisations. Auto, the default, takes the faster on matting
// systems of the size at hand: Eigen's simplicial LDL' below
// kAutoCholmodFrom unknowns; CHOLMOD (supernodal when the factor is dense
// enough) below kAutoPartitionedFrom; from there on Partitioned, the system
// split by nested bisection into parts of at least 12,000 unknowns
// factorised at once by CHOLMOD. A system that does not split usefully, or
// a part that breaks down, goes whole to CHOLMOD.
enum class DirectBackend { Auto, Cholmod, EigenLdlt, Partitioned };
constexpr int kAutoCholmodFrom = 12000;
constexpr int kAutoPartitionedFrom = 24000;

class DirectFactor;

// Solver state living from phase 11 to phase -1 of one solve. Releases
// whatever is left when destroyed, so an exception between phases leaks
// nothing.
struct DirectSolverHandle {
    DirectSolverHandle();
    ~DirectSolverHandle();
    DirectSolverHandle(const DirectSolverHandle&) = delete;
    DirectSolverHandle& operator=(const DirectSolverHandle&) = delete;
    std::unique_ptr<DirectFactor> factor;
};

// One phase of the direct solver. mtype: 2 (symmetric positive definite) or
// -2 (symmetric indefinite). maxfct and mnum must be 1; perm may be null
// and is not used; msglvl is ignored. a, ia, ja: n x n upper triangle, one-
// based, columns ascending, every row holding its diagonal (a missing
// diagonal counts as 0). b, x: n x nrhs floats, read and written in phase
// 33 only. *error receives 0 or a DirectError. Never throws. Phase 33
// calls on one factorised handle may run concurrently from several
// threads, each with its own iparm, b and x (no other phase alongside);
// each gives what it would give alone.
void runDirectSolver(DirectSolverHandle& pt, int maxfct, int mnum, int mtype, int phase, int n, const float* a,
                     const int* ia, const int* ja, const int* perm, int nrhs, int* iparm, int msglvl, float* b,
                     float* x, int* error);

// The matting solve: phases 11, 22, 33 (two refinement steps, perturbation
// 1e-8, solution into b) and -1, one progress step after each successful
// phase. Returns 0 when solved, 1 when a phase ran out of memory (the rest
// skipped, memory released); throws int 121, 122 or 123 for any other
// failure of phase 11, 22 or 33 (after the release).
int solvePardiso(int n, const float* values, const int* rowStart, const int* columns, float* b, float* x, int nrhs,
                 int mtype, ProgressStep progress);

// The same solve in two halves, so that a system can be factorised ahead of
// the moment its right-hand side is known. factorise runs phases 11 and 22,
// solve phase 33; the handle is released after solve, after a failure and
// on destruction. The factor keeps its own copy of the matrix: the arrays
// need only live through factorise. Returns and throws as solvePardiso;
// solve after a factorise that did not return 0 is not allowed.
class MattingPhases {
public:
    explicit MattingPhases(int mtype);
    ~MattingPhases();
    MattingPhases(const MattingPhases&) = delete;
    MattingPhases& operator=(const MattingPhases&) = delete;

    int factorise(int n, const float* values, const int* rowStart, const int* columns, ProgressStep progress);
    int solve(float* b, float* x, int nrhs, ProgressStep progress);

private:
    // Runs one phase; false when it ran out of memory (then released).
    bool runPhase(int phase, const float* values, const int* rowStart, const int* columns, float* b, float* x, int nrhs,
                  int thrown, ProgressStep progress);
    void release();

    DirectSolverHandle handle_;
    int iparm_[kDirectParamCount] = {};
    int mtype_;
    int n_ = 0;
};

// Which backend the next phase 11 uses (measurements and tests).
void setDirectBackend(DirectBackend backend);
DirectBackend directBackend();

}  // namespace kvsparse
