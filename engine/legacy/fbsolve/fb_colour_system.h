// The colour-reconstruction system of one cell: every colour is a blend
// alpha F + (1 - alpha) B; F is held to the colour where alpha says
// foreground, B where it says background, and both are held smooth along
// the directions in which alpha varies. Least squares over the 2N values
// of F and B (F at p, B at N + p), one right-hand side per channel.
#pragma once

#include <Eigen/SparseCore>
#include <vector>

namespace fbsolve {

using SparseRows = Eigen::SparseMatrix<float, Eigen::RowMajor, int>;

// Alpha as floats 0..1, row by row, w x h.
struct CellAlpha {
    int w, h;
    std::vector<float> a;
    float at(int x, int y) const { return a[size_t(y) * w + x]; }
};

// The four neighbour directions: right, down, down-right, up-right.
constexpr int kDirections = 4;
constexpr int kDirectionDx[kDirections] = {1, 0, 1, 1};
constexpr int kDirectionDy[kDirections] = {0, 1, 1, -1};

// Alpha values 0.01 .. 0.99, both included.
bool isPartial(float alpha);
// Data weights of F and B at one alpha.
float foregroundWeight(float alpha);
float backgroundWeight(float alpha);

// The 11N x 2N system matrix M.
SparseRows systemMatrix(const CellAlpha& alpha);
// M's right-hand side for one channel's colours (floats 0..255, row order).
std::vector<float> rightHandSide(const CellAlpha& alpha, const std::vector<float>& colour);

}  // namespace fbsolve
