// Inside the kit: the dense elimination of one separator of a split system.
// Its front holds the separator's variables then its boundary (the
// ancestors' separator variables it couples to); the parts below hand up
// their contributions, and it hands its own to the separator above.
#pragma once

#include <Eigen/Core>

#include <vector>

#include "platform/sparse/dense_block.h"
#include "platform/sparse/partition_tree.h"

namespace kvsparse {

class SeparatorFront {
public:
    // `pivots` then `boundary` (global variables) make the front.
    void setVariables(const std::vector<int>& pivots, const std::vector<int>& boundary);
    const std::vector<int>& boundaryOrder() const { return boundary_; }
    // Where each variable of a child's boundary sits in this front.
    std::vector<int> positionsOf(const std::vector<int>& childBoundary) const;

    // Assembles the separator's columns of a + shift I and the children's
    // updates (each at the positions positionsOf gave), then eliminates the
    // separator. kDirectZeroPivot when it breaks down.
    int factorise(const SymmetricGraph& g, const LowerCsc& a, double shift, const std::vector<UpdateView>& childUpdates,
                  const std::vector<const std::vector<int>*>& childPositions);
    // What this front hands to the separator above (boundary order).
    // Valid while this front lives.
    UpdateView separatorUpdate() const;

    // Forward elimination: rhs holds the front's right-hand side (b on the
    // separator plus what the children handed up, all positions); leaves
    // y on the separator's positions and what the boundary receives on the rest.
    void forward(Eigen::VectorXd& rhs) const;
    // Backward substitution: y from forward, x of the boundary from above;
    // writes the separator's variables of x.
    void backward(const Eigen::VectorXd& y, double* x) const;

private:
    void assemble(const SymmetricGraph& g, const LowerCsc& a, double shift, const std::vector<UpdateView>& childUpdates,
                  const std::vector<const std::vector<int>*>& childPositions);
    void extendAdd(const UpdateView& u, const std::vector<int>& at);
    int positionOf(int v) const;  // -1 when not in this front

    std::vector<int> pivots_, boundary_;
    // Lower triangle after factorise: L_ss over the separator, L_Bs below
    // it, and the update handed up in the boundary's corner.
    Eigen::MatrixXd front_;
};

}  // namespace kvsparse
