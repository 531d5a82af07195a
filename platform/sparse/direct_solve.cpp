#include "platform/sparse/direct_solve.h"

namespace kvsparse {

class DirectFactor {};

PardisoHandle::PardisoHandle() = default;
PardisoHandle::~PardisoHandle() = default;

void pardiso(PardisoHandle& pt, int, int, int, int phase, int, const float*, const int*, const int*, const int*,
             int, int*, int, float*, float*, int* error) {
    *error = kDirectInternal;
}

int solvePardiso(int, const float*, const int*, const int*, float*, float*, int, int) { throw int(121); }

namespace {
DirectBackend g_backend = DirectBackend::Cholmod;
}
void setDirectBackend(DirectBackend backend) { g_backend = backend; }
DirectBackend directBackend() { return g_backend; }
void injectDirectSolverFaultForTesting(int, int) {}

}  // namespace kvsparse
