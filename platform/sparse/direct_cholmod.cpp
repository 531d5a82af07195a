// Cholesky from SuiteSparse CHOLMOD, supernodal or simplicial as CHOLMOD
// judges from the analysis. A system whose factor breaks down is
// refactorised by the caller with the diagonal shifted; one that still has
// no Cholesky factor then (indefinite) gets a simplicial LDL'.
#include <cholmod.h>

#include "platform/sparse/cholmod_support.h"
#include "platform/sparse/direct_factor.h"

namespace kvsparse {
namespace {

class CholmodFactor final : public DirectFactor {
public:
    CholmodFactor() {
        configureCholmodOnce();
        // CHOLMOD's own choice (supernodal when the factor is dense enough)
        // beat a forced supernodal factor by 1.5x at 112,000 unknowns. Its
        // default ordering stays (AMD, METIS when AMD's fill is poor): METIS
        // or nested dissection alone cost over a second of analysis there
        // for no faster factor.
        common_.block.supernodal = CHOLMOD_AUTO;
    }
    ~CholmodFactor() override {
        if (factor_) cholmod_free_factor(&factor_, &common_.block);
    }

    int analyse(const LowerCsc& a) override {
        if (factor_) cholmod_free_factor(&factor_, &common_.block);
        cholmod_sparse view = wrap(a, CHOLMOD_PATTERN);
        factor_ = cholmod_analyze(&view, &common_.block);
        if (!factor_) return directErrorOf(common_.block);
        return kDirectOk;
    }

    int factorise(const LowerCsc& a, double shift) override {
        if (!factor_) return kDirectInputInvalid;
        DynamicTeams teams;
        cholmod_sparse view = wrap(a, CHOLMOD_REAL);
        double beta[2] = {shift, 0.0};
        common_.block.status = CHOLMOD_OK;
        cholmod_factorize_p(&view, beta, nullptr, 0, factor_, &common_.block);
        if (common_.block.status == CHOLMOD_NOT_POSDEF && shift > 0.0 && mtype != 2 && !simplicial_) {
            // Still no Cholesky factor with the shift: the matrix is
            // indefinite, and a simplicial LDL' factor copes without pivoting.
            simplicial_ = true;
            common_.block.supernodal = CHOLMOD_SIMPLICIAL;
            common_.block.final_ll = 0;
            cholmod_free_factor(&factor_, &common_.block);
            cholmod_sparse pattern = wrap(a, CHOLMOD_PATTERN);
            factor_ = cholmod_analyze(&pattern, &common_.block);
            if (!factor_) return directErrorOf(common_.block);
            common_.block.status = CHOLMOD_OK;
            cholmod_factorize_p(&view, beta, nullptr, 0, factor_, &common_.block);
        }
        if (common_.block.status == CHOLMOD_NOT_POSDEF) return kDirectZeroPivot;
        if (common_.block.status < CHOLMOD_OK) return directErrorOf(common_.block);
        return kDirectOk;
    }

    // Solves may run concurrently on one factor: each works in a common
    // block of its own (CHOLMOD keeps its status and workspace there), and
    // the factor is only read.
    int solve(const double* rhs, double* x) override {
        if (!factor_) return kDirectInputInvalid;
        CholmodCommon common;
        const int n = int(factor_->n);
        cholmod_dense b{};
        b.nrow = size_t(n);
        b.ncol = 1;
        b.nzmax = size_t(n);
        b.d = size_t(n);
        b.x = const_cast<double*>(rhs);
        b.xtype = CHOLMOD_REAL;
        b.dtype = CHOLMOD_DOUBLE;
        cholmod_dense* s = cholmod_solve(CHOLMOD_A, factor_, &b, &common.block);
        if (!s) return directErrorOf(common.block);
        const double* sx = static_cast<const double*>(s->x);
        for (int i = 0; i < n; ++i) x[i] = sx[i];
        cholmod_free_dense(&s, &common.block);
        return kDirectOk;
    }

private:
    static cholmod_sparse wrap(const LowerCsc& a, int xtype) {
        return lowerTriangleView(a.n, a.colStart.data(), a.rowIndex.data(),
                                 xtype == CHOLMOD_PATTERN ? nullptr : a.values.data());
    }

    CholmodCommon common_;
    cholmod_factor* factor_ = nullptr;
    bool simplicial_ = false;
};

}  // namespace

std::unique_ptr<DirectFactor> makeCholmodFactor() { return std::make_unique<CholmodFactor>(); }

}  // namespace kvsparse
