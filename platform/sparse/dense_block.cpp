#include "platform/sparse/dense_block.h"

#include <sys/mman.h>

#include <cstdint>

namespace kvsparse {

Eigen::MatrixXd zeroDenseBlock(Eigen::Index rows, Eigen::Index cols) {
    Eigen::MatrixXd block(rows, cols);
    constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
    const auto begin = reinterpret_cast<uintptr_t>(block.data());
    const uintptr_t end = begin + uintptr_t(block.size()) * sizeof(double);
    const uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t last = end & ~(kHugePage - 1);
    // Advice only: where huge pages are not to be had, nothing changes.
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    block.setZero();
    return block;
}

void mirrorLowerTriangle(double* data, int size, int stride) {
    Eigen::Map<Eigen::MatrixXd, 0, Eigen::OuterStride<>> block(data, size, size, Eigen::OuterStride<>(stride));
    block.triangularView<Eigen::StrictlyUpper>() = block.transpose();
}

}  // namespace kvsparse
