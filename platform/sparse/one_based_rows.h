// Inside the kit: the caller's one-based compressed sparse rows seen as
// Eigen's zero-based row-major matrix. The values stay the caller's; the
// row starts and column numbers are copied, shifted down by one.
#pragma once

#include <vector>

#include <Eigen/SparseCore>

namespace kvsparse {

template <typename Scalar>
using RowMatrix = Eigen::SparseMatrix<Scalar, Eigen::RowMajor, int>;

template <typename Scalar>
class OneBasedRows {
public:
    OneBasedRows(int rows, int cols, const Scalar* values, const int* rowStart, const int* columns)
        : rows_(rows), cols_(cols), values_(values), outer_(size_t(rows) + 1) {
        for (int i = 0; i <= rows; ++i) outer_[size_t(i)] = rowStart[i] - 1;
        inner_.resize(size_t(outer_[size_t(rows)]));
        for (size_t e = 0; e < inner_.size(); ++e) inner_[e] = columns[e] - 1;
    }

    Eigen::Map<const RowMatrix<Scalar>> matrix() const {
        return {rows_, cols_, Eigen::Index(inner_.size()), outer_.data(), inner_.data(), values_};
    }

private:
    int rows_, cols_;
    const Scalar* values_;
    std::vector<int> outer_, inner_;
};

}  // namespace kvsparse
