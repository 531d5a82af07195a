// Cholesky from SuiteSparse CHOLMOD, supernodal or simplicial as CHOLMOD
// judges from the analysis. A system whose factor breaks down is
// refactorised by the caller with the diagonal shifted; one that still has
// no Cholesky factor then (indefinite) gets a simplicial LDL'.
#include <cholmod.h>
#include <dlfcn.h>

#include <omp.h>

#include <mutex>

#include "platform/sparse/direct_factor.h"

namespace kvsparse {
namespace {

// CHOLMOD opens a team of fixed size for each large supernode. Letting the
// runtime size those teams by the machine's load keeps a busy machine from
// paying a stalled barrier per supernode; on an idle one nothing changes.
class DynamicTeams {
public:
    DynamicTeams() : saved_(omp_get_dynamic()) { omp_set_dynamic(1); }
    ~DynamicTeams() { omp_set_dynamic(saved_); }
    DynamicTeams(const DynamicTeams&) = delete;
    DynamicTeams& operator=(const DynamicTeams&) = delete;

private:
    int saved_;
};

// The supernodal factor spends its time in the BLAS, and OpenBLAS is several
// times faster there than the reference BLAS. Its own threads, though, spin
// beside CHOLMOD's OpenMP teams and the engine's workers: on a busy machine
// a 112,000-unknown factor took 8 to 30 s with them against 1.5 to 2.3 s on
// one thread. So OpenBLAS, when it is the BLAS loaded, runs on the calling
// thread; any other BLAS is left as it is.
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

class CholmodFactor final : public DirectFactor {
public:
    CholmodFactor() {
        keepOpenBlasOnCallingThread();
        cholmod_start(&common_);
        common_.print = 0;
        common_.error_handler = nullptr;
        // CHOLMOD's own choice (supernodal when the factor is dense enough)
        // beat a forced supernodal factor by 1.5x at 112,000 unknowns. Its
        // default ordering stays (AMD, METIS when AMD's fill is poor): METIS
        // or nested dissection alone cost over a second of analysis there
        // for no faster factor.
        common_.supernodal = CHOLMOD_AUTO;
    }
    ~CholmodFactor() override {
        if (factor_) cholmod_free_factor(&factor_, &common_);
        cholmod_finish(&common_);
    }

    int analyse(const LowerCsc& a) override {
        if (factor_) cholmod_free_factor(&factor_, &common_);
        cholmod_sparse view = wrap(a, CHOLMOD_PATTERN);
        factor_ = cholmod_analyze(&view, &common_);
        if (!factor_) return statusError();
        return kDirectOk;
    }

    int factorise(const LowerCsc& a, double shift) override {
        if (!factor_) return kDirectInputInvalid;
        DynamicTeams teams;
        cholmod_sparse view = wrap(a, CHOLMOD_REAL);
        double beta[2] = {shift, 0.0};
        common_.status = CHOLMOD_OK;
        cholmod_factorize_p(&view, beta, nullptr, 0, factor_, &common_);
        if (common_.status == CHOLMOD_NOT_POSDEF && shift > 0.0 && mtype != 2 && !simplicial_) {
            // Still no Cholesky factor with the shift: the matrix is
            // indefinite, and a simplicial LDL' factor copes without pivoting.
            simplicial_ = true;
            common_.supernodal = CHOLMOD_SIMPLICIAL;
            common_.final_ll = 0;
            cholmod_free_factor(&factor_, &common_);
            cholmod_sparse pattern = wrap(a, CHOLMOD_PATTERN);
            factor_ = cholmod_analyze(&pattern, &common_);
            if (!factor_) return statusError();
            common_.status = CHOLMOD_OK;
            cholmod_factorize_p(&view, beta, nullptr, 0, factor_, &common_);
        }
        if (common_.status == CHOLMOD_NOT_POSDEF) return kDirectZeroPivot;
        if (common_.status < CHOLMOD_OK) return statusError();
        return kDirectOk;
    }

    // Solves may run concurrently on one factor: each works in a common
    // block of its own (CHOLMOD keeps its status and workspace there), and
    // the factor is only read.
    int solve(const double* rhs, double* x) override {
        if (!factor_) return kDirectInputInvalid;
        SolveCommon common;
        const int n = matrix.n;
        cholmod_dense b{};
        b.nrow = size_t(n);
        b.ncol = 1;
        b.nzmax = size_t(n);
        b.d = size_t(n);
        b.x = const_cast<double*>(rhs);
        b.xtype = CHOLMOD_REAL;
        b.dtype = CHOLMOD_DOUBLE;
        cholmod_dense* s = cholmod_solve(CHOLMOD_A, factor_, &b, &common.block);
        if (!s) return statusError(common.block);
        const double* sx = static_cast<const double*>(s->x);
        for (int i = 0; i < n; ++i) x[i] = sx[i];
        cholmod_free_dense(&s, &common.block);
        return kDirectOk;
    }

private:
    cholmod_sparse wrap(const LowerCsc& a, int xtype) {
        cholmod_sparse s{};
        s.nrow = size_t(a.n);
        s.ncol = size_t(a.n);
        s.nzmax = a.rowIndex.size();
        s.p = const_cast<int*>(a.colStart.data());
        s.i = const_cast<int*>(a.rowIndex.data());
        s.x = xtype == CHOLMOD_PATTERN ? nullptr : const_cast<double*>(a.values.data());
        s.stype = -1;  // lower triangle holds the matrix
        s.itype = CHOLMOD_INT;
        s.xtype = xtype;
        s.dtype = CHOLMOD_DOUBLE;
        s.sorted = 1;
        s.packed = 1;
        return s;
    }

    struct SolveCommon {
        SolveCommon() {
            cholmod_start(&block);
            block.print = 0;
            block.error_handler = nullptr;
        }
        ~SolveCommon() { cholmod_finish(&block); }
        SolveCommon(const SolveCommon&) = delete;
        SolveCommon& operator=(const SolveCommon&) = delete;
        cholmod_common block{};
    };

    int statusError() const { return statusError(common_); }
    static int statusError(const cholmod_common& common) {
        switch (common.status) {
            case CHOLMOD_OUT_OF_MEMORY:
            case CHOLMOD_TOO_LARGE:
                return kDirectOutOfMemory;
            case CHOLMOD_INVALID:
                return kDirectInputInvalid;
            default:
                return kDirectInternal;
        }
    }

    cholmod_common common_{};
    cholmod_factor* factor_ = nullptr;
    bool simplicial_ = false;
};

}  // namespace

std::unique_ptr<DirectFactor> makeCholmodFactor() { return std::make_unique<CholmodFactor>(); }

}  // namespace kvsparse
