#include "platform/sparse/csr_products.h"

namespace kvsparse {

void scsrgemv(char, int, const float*, const int*, const int*, const float*, float*) {}
void dcsrsymv(char, int, const double*, const int*, const int*, const double*, double*) {}
void dcsrDiagSolve(int, double, const double*, const int*, const int*, const double*, double*) {}
void scsrmultcsr(char, int, int, int, int, int, const float*, const int*, const int*, const float*, const int*,
                 const int*, float*, int*, int*, int, int* info) {
    *info = -1;
}

}  // namespace kvsparse
