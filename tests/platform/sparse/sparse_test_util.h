// Small one-based CSR matrices built from dense ones, and dense references.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/sparse/sparse_threads.h"

// Row i, counted from 0, occupies entries rowStart[i] - 1 up to but not including rowStart[i + 1]
// - 1 of values and columns. rowStart has rows + 1 entries, starting at 1 and ending at the
// element count plus 1. The 2x3 matrix {1, 0, 2, 3, 0, 4} gives row starts 1, 3, 5 and columns 1,
// 3, 1, 3.
struct Csr {
    int rows = 0, cols = 0;
    std::vector<float> values;
    std::vector<int> columns;
    std::vector<int> rowStart;
};

// Every non-zero of the dense matrix (row-major), plus explicit zeros where
// keepZero says so.
inline Csr csrFromDense(const std::vector<double>& dense, int rows, int cols, bool upperOnly = false) {
    Csr m;
    m.rows = rows;
    m.cols = cols;
    m.rowStart.push_back(1);
    for (int i = 0; i < rows; ++i) {
        for (int j = upperOnly ? i : 0; j < cols; ++j) {
            const double v = dense[size_t(i) * cols + j];
            // With upperOnly the diagonal is stored even when it is zero, so in a square matrix
            // each row begins with its diagonal element.
            if (v != 0.0 || (upperOnly && i == j)) {
                m.values.push_back(float(v));
                m.columns.push_back(j + 1);
            }
        }
        m.rowStart.push_back(int(m.values.size()) + 1);
    }
    return m;
}

inline std::vector<double> randomSparseDense(int rows, int cols, double density, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> d(size_t(rows) * cols, 0.0);
    for (auto& v : d)
        if (u(rng) < density) v = std::round((u(rng) * 8.0 - 4.0) * 4.0) / 4.0 + 0.125;
    return d;
}

// A symmetric positive definite matrix: a 2D grid Laplacian plus a diagonal.
inline std::vector<double> gridSpd(int side, double shift) {
    const int n = side * side;
    std::vector<double> d(size_t(n) * n, 0.0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int i = y * side + x;
            // Each grid edge is linked once, from its left or upper end. Before the shift every
            // row sums to zero, so a positive shift is what makes the matrix definite: with 0.5 a
            // corner of a 5x5 grid gets 2.5 on the diagonal and an inner point 4.5.
            auto link = [&](int j) {
                d[size_t(i) * n + j] -= 1.0;
                d[size_t(j) * n + i] -= 1.0;
                d[size_t(i) * n + i] += 1.0;
                d[size_t(j) * n + j] += 1.0;
            };
            if (x + 1 < side) link(i + 1);
            if (y + 1 < side) link(i + side);
            d[size_t(i) * n + i] += shift;
        }
    return d;
}

inline std::vector<double> denseTimes(const std::vector<double>& a, int n, const std::vector<double>& x) {
    std::vector<double> y(static_cast<size_t>(n), 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) y[size_t(i)] += a[size_t(i) * n + j] * x[size_t(j)];
    return y;
}

// Sets the kit's worker count for a scope.
class WorkerCount {
public:
    // The old count is read before the new one is set, and the destructor puts it back even when a
    // failed assertion leaves the scope early.
    explicit WorkerCount(int n) : saved_(kvsparse::threadCount()) { kvsparse::setThreadCount(n); }
    ~WorkerCount() { kvsparse::setThreadCount(saved_); }
    WorkerCount(const WorkerCount&) = delete;
    WorkerCount& operator=(const WorkerCount&) = delete;

private:
    int saved_;
};
