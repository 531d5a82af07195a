// Further runs of the kit's direct solver and conjugate gradient with the
// calling conventions of solvePardiso and solveCG. The direct solver here
// chooses its own ordering and works in core on the engine's worker count:
// the ordering, scaling, matching, pivoting, out-of-core and thread
// settings these variants pass are accepted and have no effect.
#pragma once

// 1 when solved (solution in b), 0 when the solver ran out of memory;
// throws 121/122/123 for any other failure of phase 11/22/33, after
// releasing the factorisation. A progress step after each phase.
int solvePardisoBool(int n, float* a, int* ia, int* ja, float* b, float* x, int nrhs, int mtype);
// As solvePardisoBool, with up to five refinement steps.
int solvePardisoOOC(int n, float* a, int* ia, int* ja, float* b, float* x, int nrhs, int mtype);
// 1 when solved, the solution in x and b unchanged; every failure, running
// out of memory included, throws 121/122/123 after the release. Progress
// steps after phases 22 and 33.
int solvePardisoThreads(int n, float* a, int* ia, int* ja, float* b, float* x, int nrhs, int mtype);

// Conjugate gradient without preconditioner or progress: at most
// min(n, maxIterations) iterations. Returns the iterations made, converged
// or not, or -1 when the set-up fails.
int solveCGPlain(int n, double* a, int* ia, int* ja, double* b, double* x, double* tmp, int maxIterations,
                 double tolerance);
