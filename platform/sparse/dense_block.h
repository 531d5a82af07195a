// Inside the kit: zeroed dense matrices for the separators' blocks, which
// run to several megabytes each. The memory is offered huge pages before it
// is first touched: on small pages a fresh block's page faults cost more
// than the arithmetic done in it.
#pragma once

#include <Eigen/Core>

namespace kvsparse {

Eigen::MatrixXd zeroDenseBlock(Eigen::Index rows, Eigen::Index cols);

// Copies the lower triangle of a square column-major block onto its upper.
void mirrorLowerTriangle(double* data, int size, int stride);

// A symmetric block handed from a part to the separator above it, both
// triangles filled: `size` x `size`, column-major with leading dimension
// `stride`.
struct UpdateView {
    const double* data = nullptr;
    int size = 0;
    int stride = 0;
};

}  // namespace kvsparse
