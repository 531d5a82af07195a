#include "platform/sparse/csr_transpose.h"

namespace kvsparse {

int scsrMTranspose(const float*, const int*, const int*, int, int, float*, int*, int*) { return -1; }

}  // namespace kvsparse
