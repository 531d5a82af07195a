#include "platform/sparse/cg_solve.h"

namespace kvsparse {

int solveCG(int, const double*, const int*, const int*, const double*, double*, double*, int, double) { return -1; }
void injectCgSetupFaultForTesting(bool) {}

}  // namespace kvsparse
