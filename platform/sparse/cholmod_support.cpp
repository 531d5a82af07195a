#include "platform/sparse/cholmod_support.h"

#include <SuiteSparse_config.h>
#include <dlfcn.h>
#include <omp.h>

#include <cstdlib>
#include <mutex>

#include "platform/os/huge_pages.h"
#include "platform/sparse/direct_solve.h"

namespace kvsparse {

namespace {

// OpenBLAS is several times faster than the reference BLAS, but its own
// threads spin beside CHOLMOD's OpenMP teams and the engine's workers: on a
// busy machine a 112,000-unknown factor took 8 to 30 s with them against 1.5
// to 2.3 s on one thread. Any other BLAS is left as it is.
void keepOpenBlasOnCallingThread() {
    void* lib = dlopen("libopenblas.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (!lib) return;
    using SetThreads = void (*)(int);
    if (auto set = reinterpret_cast<SetThreads>(dlsym(lib, "openblas_set_num_threads"))) set(1);
    dlclose(lib);
}

// CHOLMOD's large blocks (a factor's values, its update workspace) are
// filled once and freed: offered huge pages, a 15,000-unknown factor no
// longer spends about a third of its time in page faults on fresh memory
// (faults are dear on virtual machines above all). Blocks
// stay the C library's, so whatever CHOLMOD allocated before is freed alike.
void* mallocAdvised(size_t bytes) {
    void* p = std::malloc(bytes);
    kvos::offerHugePages(p, bytes);
    return p;
}

void* callocAdvised(size_t count, size_t size) {
    // A large block comes zeroed from fresh pages, untouched: the advice
    // still reaches it.
    void* p = std::calloc(count, size);
    if (p) kvos::offerHugePages(p, count * size);
    return p;
}

void* reallocAdvised(void* block, size_t bytes) {
    // What the block grows by is untouched.
    void* p = std::realloc(block, bytes);
    kvos::offerHugePages(p, bytes);
    return p;
}

void adviseHugePagesForLargeBlocks() {
    SuiteSparse_config.malloc_func = mallocAdvised;
    SuiteSparse_config.calloc_func = callocAdvised;
    SuiteSparse_config.realloc_func = reallocAdvised;
}

// Supernodes merged more freely than CHOLMOD's default (4, 16, 48 columns;
// 0.8, 0.1, 0.05 of zeros): a matting system's supernodes are small, and
// each costs a round of BLAS calls and a parallel region. On the engine's
// 10,000-20,000-unknown leaves, factorised six at once, this saved a
// quarter of the time; merging more made them slower again.
void relaxSupernodes(cholmod_common& c) {
    c.nrelax[0] = 12;
    c.nrelax[1] = 48;
    c.nrelax[2] = 128;
    c.zrelax[0] = 0.8;
    c.zrelax[1] = 0.25;
    c.zrelax[2] = 0.1;
}

}  // namespace

void configureCholmodOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        keepOpenBlasOnCallingThread();
        adviseHugePagesForLargeBlocks();
    });
}

DynamicTeams::DynamicTeams() : saved_(omp_get_dynamic()) { omp_set_dynamic(1); }
DynamicTeams::~DynamicTeams() { omp_set_dynamic(saved_); }

CholmodCommon::CholmodCommon() {
    cholmod_start(&block);
    block.print = 0;
    block.error_handler = nullptr;
    relaxSupernodes(block);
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
    case CHOLMOD_NOT_POSDEF: return kDirectZeroPivot;
    case CHOLMOD_OUT_OF_MEMORY:
    case CHOLMOD_TOO_LARGE: return kDirectOutOfMemory;
    case CHOLMOD_INVALID: return kDirectInputInvalid;
    default: return kDirectInternal;
    }
}

}  // namespace kvsparse
