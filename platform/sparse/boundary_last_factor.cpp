/*
 * Factorises one part of a split system with its boundary variables last, using CHOLMOD's
 * supernodal Cholesky. analyse fixes the local numbering, pattern and order; factorise then fills
 * in values for each matrix or shift and locates the trailing block L_BB. separatorUpdate, forward
 * and backward read that block, so they need a successful factorise first. In a solve, forward
 * leaves its intermediate vector in `kept`, the boundary is solved elsewhere, and backward
 * consumes `kept` to finish the part.
 */
#include "platform/sparse/boundary_last_factor.h"

#include <cblas.h>
#include <cholmod.h>

#include <algorithm>

#include "platform/sparse/cholmod_support.h"
#include "platform/sparse/dense_block.h"

namespace kvsparse {

// Keeps the CHOLMOD workspace and the factor together: the factor is freed in the destructor body,
// while the common it must be freed with is still alive.
struct BoundaryLastFactor::Cholmod {
    Cholmod() {
        common.block.supernodal = CHOLMOD_SUPERNODAL;
        // The constrained order, postordered for larger supernodes. Should
        // the postorder move a piece of the part that touches no separator
        // behind the boundary, the analysis reports it and the system goes
        // whole (not seen on the engine's systems).
        common.block.nmethods = 1;
        // The one method tried is the permutation handed to cholmod_analyze_p, so CHOLMOD does not
        // replace the constrained order with one of its own.
        common.block.method[0].ordering = CHOLMOD_GIVEN;
        common.block.postorder = 1;
    }
    ~Cholmod() {
        if (factor) cholmod_free_factor(&factor, &common.block);
    }
    CholmodCommon common;
    cholmod_factor* factor = nullptr;
};

BoundaryLastFactor::BoundaryLastFactor() : cholmod_(std::make_unique<Cholmod>()) {}
BoundaryLastFactor::~BoundaryLastFactor() = default;

int BoundaryLastFactor::analyse(const SymmetricGraph& g, const std::vector<int>& part,
                                const std::vector<int>& boundary) {
    // Local numbers run through the part first, then the boundary: part {7, 2} with boundary {5}
    // maps 7 to 0, 2 to 1 and 5 to 2. Hence a local index is a boundary variable exactly when it
    // is at least partSize_.
    vars_ = part;
    vars_.insert(vars_.end(), boundary.begin(), boundary.end());
    partSize_ = int(part.size());
    const int n = int(vars_.size());
    std::vector<int> local(size_t(g.n), -1);
    for (int k = 0; k < n; ++k) local[size_t(vars_[size_t(k)])] = k;

    // The lower triangle over the part then its boundary; a variable's
    // neighbours outside both belong to other parts.
    colStart_.assign(size_t(n) + 1, 0);
    rowIndex_.clear();
    entry_.clear();
    std::vector<std::pair<int, int>> column;
    for (int k = 0; k < n; ++k) {
        const int v = vars_[size_t(k)];
        // The diagonal is entered even when the matrix stores none (entry -1), so the pattern has
        // a place for it. Variables outside part and boundary have local number -1 and fail the w
        // > k test below, which also keeps just the lower triangle.
        column.assign(1, {k, g.diagonal[size_t(v)]});
        for (int e = g.start[size_t(v)]; e < g.start[size_t(v) + 1]; ++e) {
            const int w = local[size_t(g.neighbour[size_t(e)])];
            if (w > k) column.emplace_back(w, g.entry[size_t(e)]);
        }
        std::sort(column.begin(), column.end());
        for (const auto& [row, entry] : column) {
            rowIndex_.push_back(row);
            entry_.push_back(entry);
        }
        colStart_[size_t(k) + 1] = int(rowIndex_.size());
    }
    values_.assign(rowIndex_.size(), 0.0);

    // CAMD orders constraint set 0 before set 1, which puts the part ahead of the boundary while
    // leaving it free to reduce fill within each set.
    std::vector<int> member(size_t(n), 0), perm(static_cast<size_t>(n));
    std::fill(member.begin() + partSize_, member.end(), 1);
    cholmod_common& common = cholmod_->common.block;
    cholmod_sparse pattern = lowerTriangleView(n, colStart_.data(), rowIndex_.data(), nullptr);
    if (!cholmod_camd(&pattern, nullptr, 0, member.data(), perm.data(), &common)) return directErrorOf(common);
    if (cholmod_->factor) cholmod_free_factor(&cholmod_->factor, &common);
    cholmod_->factor = cholmod_analyze_p(&pattern, perm.data(), nullptr, 0, &common);
    if (!cholmod_->factor) return directErrorOf(common);

    const int* order = static_cast<const int*>(cholmod_->factor->Perm);
    boundaryOrder_.clear();
    for (int k = partSize_; k < n; ++k) {
        // order[k] is the local variable at factor position k. A part variable among the last
        // positions would mean that the trailing block is no longer the boundary's alone.
        if (order[k] < partSize_) return kDirectReorderingFailed;
        boundaryOrder_.push_back(vars_[size_t(order[k])]);
    }
    return kDirectOk;
}

int BoundaryLastFactor::factorise(const LowerCsc& a, double shift) {
    cholmod_factor* factor = cholmod_->factor;
    if (!factor) return kDirectInputInvalid;
    for (size_t e = 0; e < values_.size(); ++e) values_[e] = entry_[e] < 0 ? 0.0 : a.values[size_t(entry_[e])];
    const int n = int(vars_.size());
    cholmod_common& common = cholmod_->common.block;
    cholmod_sparse matrix = lowerTriangleView(n, colStart_.data(), rowIndex_.data(), values_.data());
    double beta[2] = {shift, 0.0};
    common.status = CHOLMOD_OK;
    {
        DynamicTeams teams;
        cholmod_factorize_p(&matrix, beta, nullptr, 0, factor, &common);
    }
    // CHOLMOD_NOT_POSDEF is a positive warning code, so the test for negative errors does not
    // catch it.
    if (common.status < CHOLMOD_OK || common.status == CHOLMOD_NOT_POSDEF) return directErrorOf(common);
    // placeBoundaryFactor reads the supernodal arrays and takes the block as L of an LL' factor;
    // another form would be misread.
    if (!factor->is_super || !factor->is_ll) return kDirectInternal;

    placeBoundaryFactor();
    const int* order = static_cast<const int*>(factor->Perm);
    std::vector<int> position(size_t(n), -1);
    // Inverts the permutation for the boundary: local variable to its place within the trailing
    // block.
    for (int k = partSize_; k < n; ++k) position[size_t(order[k])] = k - partSize_;
    boundaryEntries_.clear();
    for (int j = partSize_; j < n; ++j)
        for (int e = colStart_[size_t(j)]; e < colStart_[size_t(j) + 1]; ++e) {
            const int r = position[size_t(rowIndex_[size_t(e)])], c = position[size_t(j)];
            const double shifted = values_[size_t(e)] + (r == c ? shift : 0.0);
            // Reordering can swap which of two variables comes first, so max and min bring the
            // entry back to the lower triangle. The shift is included on the diagonal because L_BB
            // L_BB' contains it too and it must cancel.
            boundaryEntries_.push_back({std::max(r, c), std::min(r, c), shifted});
        }
    return kDirectOk;
}

// L_BB is where CHOLMOD keeps it when one supernode holds the whole
// boundary (the usual case: the boundary's block is dense), otherwise a copy
// gathered from the supernodes that hold it.
void BoundaryLastFactor::placeBoundaryFactor() {
    // super holds each supernode's first column, pi its offset into the row list s, and px its
    // offset into the values x, stored column by column with the supernode's height as stride.
    const cholmod_factor* factor = cholmod_->factor;
    const int n = int(vars_.size()), nb = n - partSize_;
    const int* super = static_cast<const int*>(factor->super);
    const int* pi = static_cast<const int*>(factor->pi);
    const int* px = static_cast<const int*>(factor->px);
    const int* rows = static_cast<const int*>(factor->s);
    const double* x = static_cast<const double*>(factor->x);
    boundaryFactorCopy_.resize(0, 0);
    const size_t lastSuper = factor->nsuper - 1;
    const int lastFirst = super[lastSuper], lastHeight = pi[lastSuper + 1] - pi[lastSuper];
    if (lastFirst <= partSize_ && lastHeight == n - lastFirst) {
        // Skips the part's columns and rows inside the supernode. With n = 10, partSize_ = 7 and a
        // last supernode starting at 5 with height 5, skip is 2 and L_BB begins 2 * 5 + 2 = 12
        // values in, with stride 5.
        const int skip = partSize_ - lastFirst;
        boundaryFactorData_ = x + px[lastSuper] + size_t(skip) * size_t(lastHeight) + size_t(skip);
        boundaryFactorStride_ = lastHeight;
        return;
    }
    boundaryFactorCopy_ = zeroDenseBlock(nb, nb);
    for (size_t s = 0; s < factor->nsuper; ++s) {
        const int first = super[s], end = super[s + 1];
        if (end <= partSize_) continue;
        const int height = pi[s + 1] - pi[s];
        // A supernode that straddles the border contributes from its first boundary column on.
        // Rows start at the diagonal, so every row index here is at least partSize_ and the
        // subtraction cannot go negative.
        for (int col = std::max(first, partSize_); col < end; ++col)
            for (int r = col - first; r < height; ++r)
                boundaryFactorCopy_(rows[pi[s] + r] - partSize_, col - partSize_) =
                    x[px[s] + (col - first) * height + r];
    }
    boundaryFactorData_ = boundaryFactorCopy_.data();
    boundaryFactorStride_ = nb;
}

BoundaryLastFactor::BoundaryFactorView BoundaryLastFactor::boundaryFactor() const {
    const Eigen::Index nb = Eigen::Index(boundaryOrder_.size());
    return BoundaryFactorView(boundaryFactorData_, nb, nb, Eigen::OuterStride<>(boundaryFactorStride_));
}

Eigen::MatrixXd BoundaryLastFactor::separatorUpdate() const {
    // L_BB L_BB' - E: L_BB' laid into the upper triangle, multiplied by L_BB
    // from the left (only L_BB's lower triangle is read).
    const int nb = int(boundaryOrder_.size());
    // The strict lower triangle has to be zero from the start, since dtrmm reads the whole
    // right-hand operand and only the upper triangle is assigned below.
    Eigen::MatrixXd update = zeroDenseBlock(nb, nb);
    if (nb == 0) return update;
    update.triangularView<Eigen::Upper>() = boundaryFactor().transpose();
    cblas_dtrmm(CblasColMajor, CblasLeft, CblasLower, CblasNoTrans, CblasNonUnit, nb, nb, 1.0, boundaryFactorData_,
                boundaryFactorStride_, update.data(), nb);
    for (const Entry& e : boundaryEntries_) {
        // Example: part [4], coupling 2, boundary entry 5 give L_BB = 2, so 2 * 2 - 5 = -1, which
        // is -2 * 2 / 4. Off-diagonal entries are stored once and therefore subtracted on both
        // sides.
        update(e.row, e.col) -= e.value;
        if (e.row != e.col) update(e.col, e.row) -= e.value;
    }
    return update;
}

// Solves with one triangle of the factor and applies no permutation, so v must already be in
// factor order and as long as the factor. The local common leaves the member's workspace out of
// the solve; CHOLMOD's result is a new vector, copied back and freed.
int BoundaryLastFactor::solveInPlace(int system, std::vector<double>& v) const {
    CholmodCommon common;
    cholmod_dense b{};
    b.nrow = b.nzmax = b.d = v.size();
    b.ncol = 1;
    b.x = v.data();
    b.xtype = CHOLMOD_REAL;
    b.dtype = CHOLMOD_DOUBLE;
    cholmod_dense* s = cholmod_solve(system, cholmod_->factor, &b, &common.block);
    if (!s) return directErrorOf(common.block);
    const double* sx = static_cast<const double*>(s->x);
    std::copy(sx, sx + v.size(), v.begin());
    cholmod_free_dense(&s, &common.block);
    return kDirectOk;
}

int BoundaryLastFactor::forward(const double* b, std::vector<double>& kept, Eigen::VectorXd& toBoundary) const {
    const int n = int(vars_.size());
    const int* order = static_cast<const int*>(cholmod_->factor->Perm);
    // The boundary part stays zero so that the result holds only what the part sends to it.
    // Continuing the example with b = 6: L_DD = 2 gives y_D = 3, L_BD = 1 gives y_B = -1.5, and
    // L_BB y_B = -3.
    kept.assign(size_t(n), 0.0);
    for (int k = 0; k < partSize_; ++k) kept[size_t(k)] = b[vars_[size_t(order[k])]];
    const int err = solveInPlace(CHOLMOD_L, kept);
    if (err != kDirectOk) return err;
    // With a zero boundary right-hand side, L_BB y_B = -L_BD y_D.
    const Eigen::Map<const Eigen::VectorXd> tail(kept.data() + partSize_, n - partSize_);
    toBoundary = boundaryFactor().triangularView<Eigen::Lower>() * tail;
    return kDirectOk;
}

// Needs `kept` from forward on the same factor and the boundary's solution already in x. The solve
// overwrites `kept`, so each backward pass needs its own forward pass. In the example, x_B = 1
// turns the tail into 2, and 2 x_D + 1 = 3 gives x_D = 1.
int BoundaryLastFactor::backward(std::vector<double>& kept, double* x) const {
    const int n = int(vars_.size());
    const int nb = n - partSize_;
    Eigen::VectorXd boundaryX(nb);
    for (int k = 0; k < nb; ++k) boundaryX(k) = x[boundaryOrder_[size_t(k)]];
    // [y_D; L_BB' x_B] under L' gives [x_D; x_B].
    Eigen::Map<Eigen::VectorXd>(kept.data() + partSize_, nb) =
        boundaryFactor().transpose().triangularView<Eigen::Upper>() * boundaryX;
    const int err = solveInPlace(CHOLMOD_Lt, kept);
    if (err != kDirectOk) return err;
    const int* order = static_cast<const int*>(cholmod_->factor->Perm);
    for (int k = 0; k < partSize_; ++k) x[vars_[size_t(order[k])]] = kept[size_t(k)];
    return kDirectOk;
}

}  // namespace kvsparse
