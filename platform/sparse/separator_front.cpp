#include "platform/sparse/separator_front.h"

#include <cblas.h>

#include <algorithm>

#include "platform/sparse/direct_solve.h"

// LAPACK's Cholesky of a dense block (the trailing argument is the length
// of the one-character option, as Fortran passes it).
extern "C" void dpotrf_(const char* uplo, const int* n, double* a, const int* lda, int* info, size_t uploLength);

namespace kvsparse {

void SeparatorFront::setVariables(const std::vector<int>& pivots, const std::vector<int>& boundary) {
    pivots_ = pivots;
    boundary_ = boundary;
}

int SeparatorFront::positionOf(int v) const {
    // Both lists ascend.
    auto p = std::lower_bound(pivots_.begin(), pivots_.end(), v);
    if (p != pivots_.end() && *p == v) return int(p - pivots_.begin());
    p = std::lower_bound(boundary_.begin(), boundary_.end(), v);
    return p != boundary_.end() && *p == v ? int(pivots_.size() + (p - boundary_.begin())) : -1;
}

std::vector<int> SeparatorFront::positionsOf(const std::vector<int>& childBoundary) const {
    std::vector<int> positions;
    positions.reserve(childBoundary.size());
    for (int v : childBoundary) positions.push_back(positionOf(v));
    return positions;
}

// The lower triangle of the front: the separator's columns of a + shift I,
// then the lower triangles of the children's updates added at their positions.
void SeparatorFront::assemble(const SymmetricGraph& g, const LowerCsc& a, double shift,
                              const std::vector<UpdateView>& childUpdates,
                              const std::vector<const std::vector<int>*>& childPositions) {
    const int ns = int(pivots_.size()), m = ns + int(boundary_.size());
    front_ = zeroDenseBlock(m, m);
    for (int k = 0; k < ns; ++k) {
        const int v = pivots_[size_t(k)];
        const int d = g.diagonal[size_t(v)];
        front_(k, k) = (d < 0 ? 0.0 : a.values[size_t(d)]) + shift;
        for (int e = g.start[size_t(v)]; e < g.start[size_t(v) + 1]; ++e) {
            // Below 0: inside a child, handed up in its update; below k: the
            // same entry, set from the earlier column.
            const int at = positionOf(g.neighbour[size_t(e)]);
            if (at > k) front_(at, k) = a.values[size_t(g.entry[size_t(e)])];
        }
    }
    for (size_t c = 0; c < childUpdates.size(); ++c) extendAdd(childUpdates[c], *childPositions[c]);
}

// Adds a child's update in the order of its positions here, so that both
// the child's column and the front's are read and written down their length.
void SeparatorFront::extendAdd(const UpdateView& u, const std::vector<int>& at) {
    std::vector<int> byPosition(size_t(u.size));
    for (int k = 0; k < u.size; ++k) byPosition[size_t(k)] = k;
    std::sort(byPosition.begin(), byPosition.end(), [&](int p, int q) { return at[size_t(p)] < at[size_t(q)]; });
    for (size_t jj = 0; jj < byPosition.size(); ++jj) {
        const int j = byPosition[jj];
        const double* from = u.data + size_t(j) * size_t(u.stride);
        double* to = front_.data() + size_t(at[size_t(j)]) * size_t(front_.rows());
        for (size_t ii = jj; ii < byPosition.size(); ++ii) {
            const int i = byPosition[ii];
            to[at[size_t(i)]] += from[i];
        }
    }
}

int SeparatorFront::factorise(const SymmetricGraph& g, const LowerCsc& a, double shift,
                              const std::vector<UpdateView>& childUpdates,
                              const std::vector<const std::vector<int>*>& childPositions) {
    assemble(g, a, shift, childUpdates, childPositions);
    const int ns = int(pivots_.size()), nb = int(boundary_.size()), m = ns + nb;
    double* f = front_.data();
    if (ns > 0) {
        int info = 0;
        dpotrf_("L", &ns, f, &m, &info, 1);
        if (info != 0) return kDirectZeroPivot;
    }
    if (nb > 0 && ns > 0) {
        // L_Bs = F_Bs L_ss^-T, then F_BB - L_Bs L_Bs' is what goes up.
        cblas_dtrsm(CblasColMajor, CblasRight, CblasLower, CblasTrans, CblasNonUnit, nb, ns, 1.0, f, m, f + ns, m);
        cblas_dsyrk(CblasColMajor, CblasLower, CblasNoTrans, nb, ns, -1.0, f + ns, m, 1.0, f + ns + size_t(ns) * m, m);
    }
    if (nb > 0) mirrorLowerTriangle(f + ns + size_t(ns) * m, nb, m);
    return kDirectOk;
}

UpdateView SeparatorFront::separatorUpdate() const {
    const int ns = int(pivots_.size()), m = int(front_.rows());
    return {front_.data() + ns + size_t(ns) * size_t(m), m - ns, m};
}

void SeparatorFront::forward(Eigen::VectorXd& rhs) const {
    const int ns = int(pivots_.size()), nb = int(boundary_.size()), m = ns + nb;
    if (ns == 0) return;
    cblas_dtrsv(CblasColMajor, CblasLower, CblasNoTrans, CblasNonUnit, ns, front_.data(), m, rhs.data(), 1);
    if (nb > 0)
        cblas_dgemv(CblasColMajor, CblasNoTrans, nb, ns, -1.0, front_.data() + ns, m, rhs.data(), 1, 1.0,
                    rhs.data() + ns, 1);
}

void SeparatorFront::backward(const Eigen::VectorXd& y, double* x) const {
    const int ns = int(pivots_.size()), nb = int(boundary_.size()), m = ns + nb;
    if (ns == 0) return;
    Eigen::VectorXd boundaryX(nb);
    for (int k = 0; k < nb; ++k) boundaryX(k) = x[boundary_[size_t(k)]];
    Eigen::VectorXd s = y.head(ns);
    if (nb > 0)
        cblas_dgemv(CblasColMajor, CblasTrans, nb, ns, -1.0, front_.data() + ns, m, boundaryX.data(), 1, 1.0, s.data(),
                    1);
    cblas_dtrsv(CblasColMajor, CblasLower, CblasTrans, CblasNonUnit, ns, front_.data(), m, s.data(), 1);
    for (int k = 0; k < ns; ++k) x[pivots_[size_t(k)]] = s(k);
}

}  // namespace kvsparse
