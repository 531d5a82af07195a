// Eigen's simplicial LDL' (AMD ordering), the alternative backend.
#include <cstring>

#include <Eigen/OrderingMethods>
#include <Eigen/SparseCholesky>

#include "platform/sparse/direct_factor.h"

namespace kvsparse {
namespace {

using SpMat = Eigen::SparseMatrix<double, Eigen::ColMajor, int>;

// Eigen's AMD ordering, given the full symmetric pattern the factor builds:
// its general form first adds the transpose, which for a symmetric pattern
// gives back the same sorted pattern at the cost of two matrix copies. The
// minimum-degree pass sees the same pattern, so the permutation is the same.
struct SymmetricAmdOrdering {
    using PermutationType = Eigen::PermutationMatrix<Eigen::Dynamic, Eigen::Dynamic, int>;
    void operator()(const SpMat& fullSymmetric, PermutationType& perm) const {
        SpMat pattern(fullSymmetric);  // the ordering works in place
        Eigen::internal::minimum_degree_ordering(pattern, perm);
    }
};

class EigenLdltFactor final : public DirectFactor {
public:
    int analyse(const LowerCsc& a) override {
        load(a);
        solver_.analyzePattern(mat_);
        return solver_.info() == Eigen::Success ? kDirectOk : kDirectReorderingFailed;
    }

    int factorise(const LowerCsc& a, double shift) override {
        load(a);
        solver_.setShift(shift, 1.0);
        solver_.factorize(mat_);
        if (solver_.info() != Eigen::Success) return kDirectZeroPivot;
        if (mtype == 2) {
            const auto& d = solver_.vectorD();
            for (Eigen::Index i = 0; i < d.size(); ++i)
                if (!(d[i] > 0.0)) return kDirectZeroPivot;
        }
        return kDirectOk;
    }

    int solve(const double* rhs, double* x) override {
        const int n = int(mat_.rows());
        Eigen::Map<const Eigen::VectorXd> b(rhs, n);
        Eigen::VectorXd s = solver_.solve(b);
        if (solver_.info() != Eigen::Success) return kDirectInternal;
        std::memcpy(x, s.data(), sizeof(double) * size_t(n));
        return kDirectOk;
    }

private:
    void load(const LowerCsc& a) {
        if (mat_.rows() != a.n || mat_.nonZeros() != Eigen::Index(a.rowIndex.size())) {
            mat_.resize(a.n, a.n);
            mat_.resizeNonZeros(Eigen::Index(a.rowIndex.size()));
            std::memcpy(mat_.outerIndexPtr(), a.colStart.data(), sizeof(int) * size_t(a.n + 1));
            if (!a.rowIndex.empty())
                std::memcpy(mat_.innerIndexPtr(), a.rowIndex.data(), sizeof(int) * a.rowIndex.size());
        }
        // The analysis sees the pattern only.
        if (!a.values.empty()) std::memcpy(mat_.valuePtr(), a.values.data(), sizeof(double) * a.values.size());
    }

    SpMat mat_;
    Eigen::SimplicialLDLT<SpMat, Eigen::Lower, SymmetricAmdOrdering> solver_;
};

}  // namespace

std::unique_ptr<DirectFactor> makeEigenLdltFactor() { return std::make_unique<EigenLdltFactor>(); }

}  // namespace kvsparse
