#include "platform/sparse/cholmod_support.h"

#include <dlfcn.h>
#include <omp.h>

#include <mutex>

#include "platform/sparse/direct_solve.h"

namespace kvsparse {

// OpenBLAS is several times faster than the reference BLAS, but its own
// threads spin beside CHOLMOD's OpenMP teams and the engine's workers: on a
// busy machine a 112,000-unknown factor took 8 to 30 s with them against 1.5
// to 2.3 s on one thread. Any other BLAS is left as it is.
void keepOpenBlasOnCallingThread() {
    static std::once_flag once;
    std::call_once(once, [] {
        void* lib = dlopen("libopenblas.so.0", RTLD_LAZY | RTLD_NOLOAD);
        if (!lib) return;
        using SetThreads = void (*)(int);
        if (auto set = reinterpret_cast<SetThreads>(dlsym(lib, "openblas_set_num_threads"))) set(1);
        dlclose(lib);
    });
}

DynamicTeams::DynamicTeams() : saved_(omp_get_dynamic()) { omp_set_dynamic(1); }
DynamicTeams::~DynamicTeams() { omp_set_dynamic(saved_); }

CholmodCommon::CholmodCommon() {
    cholmod_start(&block);
    block.print = 0;
    block.error_handler = nullptr;
}
CholmodCommon::~CholmodCommon() { cholmod_finish(&block); }

cholmod_sparse lowerTriangleView(int n, const int* colStart, const int* rowIndex, const double* values) {
    cholmod_sparse s{};
    s.nrow = s.ncol = size_t(n);
    s.nzmax = size_t(colStart[n]);
    // CHOLMOD only reads the arrays of a matrix it is given.
    s.p = const_cast<int*>(colStart);
    s.i = const_cast<int*>(rowIndex);
    s.x = const_cast<double*>(values);
    s.stype = -1;
    s.itype = CHOLMOD_INT;
    s.xtype = values ? CHOLMOD_REAL : CHOLMOD_PATTERN;
    s.dtype = CHOLMOD_DOUBLE;
    s.sorted = 1;
    s.packed = 1;
    return s;
}

int directErrorOf(const cholmod_common& common) {
    switch (common.status) {
        case CHOLMOD_NOT_POSDEF:
            return kDirectZeroPivot;
        case CHOLMOD_OUT_OF_MEMORY:
        case CHOLMOD_TOO_LARGE:
            return kDirectOutOfMemory;
        case CHOLMOD_INVALID:
            return kDirectInputInvalid;
        default:
            return kDirectInternal;
    }
}

}  // namespace kvsparse
