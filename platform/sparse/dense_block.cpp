/*
 * Allocates zeroed dense blocks and completes symmetric ones in place.
 */
#include "platform/sparse/dense_block.h"

#include "platform/os/huge_pages.h"

namespace kvsparse {

Eigen::MatrixXd zeroDenseBlock(Eigen::Index rows, Eigen::Index cols) {
    Eigen::MatrixXd block(rows, cols);
    kvos::offerHugePages(block.data(), size_t(block.size()) * sizeof(double));
    block.setZero();
    return block;
}

void mirrorLowerTriangle(double* data, int size, int stride) {
    Eigen::Map<Eigen::MatrixXd, 0, Eigen::OuterStride<>> block(data, size, size, Eigen::OuterStride<>(stride));
    // With stride 5, element (0, 2) at data[10] takes data[2]; the lower triangle is only read.
    block.triangularView<Eigen::StrictlyUpper>() = block.transpose();
}

}  // namespace kvsparse
