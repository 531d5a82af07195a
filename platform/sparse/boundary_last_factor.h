// Inside the kit: the Cholesky factor of one part of a split system together
// with the separator variables it touches, those ordered last. The trailing
// block of such a factor is the part's whole contribution to the separators:
// L_BB L_BB' = E - A_BD A_DD^-1 A_DB, E being the boundary's own entries.
#pragma once

#include <Eigen/Core>

#include <memory>
#include <vector>

#include "platform/sparse/partition_tree.h"

namespace kvsparse {

class BoundaryLastFactor {
public:
    BoundaryLastFactor();
    ~BoundaryLastFactor();
    BoundaryLastFactor(const BoundaryLastFactor&) = delete;
    BoundaryLastFactor& operator=(const BoundaryLastFactor&) = delete;

    // Orders the part with its boundary last and analyses it. 0, or a
    // DirectError; kDirectReorderingFailed when the boundary could not be
    // kept last.
    int analyse(const SymmetricGraph& g, const std::vector<int>& part, const std::vector<int>& boundary);
    // Factorises the part of a + shift I. kDirectZeroPivot when it breaks down.
    int factorise(const LowerCsc& a, double shift);

    // Global variables of the boundary in the factor's order.
    const std::vector<int>& boundaryOrder() const { return boundaryOrder_; }
    // The part's contribution to the separators' matrix, in boundary order:
    // -A_BD A_DD^-1 A_DB.
    Eigen::MatrixXd separatorUpdate() const;

    // Forward elimination of the part's right-hand side: keeps what the
    // backward pass needs in `kept` and returns what the boundary receives
    // (-L_BD L_DD^-1 b_D, in boundary order).
    int forward(const double* b, std::vector<double>& kept, Eigen::VectorXd& toBoundary) const;
    // Backward substitution given the boundary's solution: writes the part's
    // variables of x.
    int backward(std::vector<double>& kept, double* x) const;

private:
    using BoundaryFactorView = Eigen::Map<const Eigen::MatrixXd, 0, Eigen::OuterStride<>>;
    void placeBoundaryFactor();
    BoundaryFactorView boundaryFactor() const;  // L_BB (lower triangle)
    int solveInPlace(int system, std::vector<double>& v) const;

    std::vector<int> vars_;  // part, then boundary (global)
    int partSize_ = 0;
    std::vector<int> colStart_, rowIndex_, entry_;  // local lower triangle; entry -1: none in a
    std::vector<double> values_;
    std::vector<int> boundaryOrder_;
    const double* boundaryFactorData_ = nullptr;
    int boundaryFactorStride_ = 0;
    Eigen::MatrixXd boundaryFactorCopy_;  // L_BB when no single supernode holds it
    struct Entry {
        int row, col;
        double value;
    };
    std::vector<Entry> boundaryEntries_;  // E's lower triangle, shifted, in boundary order
    struct Cholmod;
    std::unique_ptr<Cholmod> cholmod_;
};

}  // namespace kvsparse
