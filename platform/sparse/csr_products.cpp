#include "platform/sparse/csr_products.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/sparse/caller_float_mode.h"
#include "platform/sparse/sparse_threads.h"

// Kept by hand: these read the caller's one-based rows in place. Seen as
// Eigen's zero-based matrix they need a copy of every index on each call,
// which measured 4 times slower for the product with a vector.
namespace kvsparse {

namespace {
// Below this many rows a parallel region costs more than it saves. For the
// products too: forming the upper triangle of a normal matrix of 12,800
// rows took 0.50 ms on one thread and 0.59 ms over six; 205,000 rows 8.1
// against 5.7 ms (the result's allocation stays on the calling thread).
constexpr int kParallelRows = 50000;
}  // namespace

void scsrgemv(char transa, int m, const float* a, const int* ia, const int* ja, const float* x, float* y) {
    if (m < 1) return;
    if (transa == 'T' || transa == 't') {
        std::fill(y, y + m, 0.0f);
        for (int i = 0; i < m; ++i)
            for (int e = ia[i] - 1; e < ia[i + 1] - 1; ++e) y[ja[e] - 1] += a[e] * x[i];
        return;
    }
#pragma omp parallel for schedule(static) num_threads(threadCount()) if (m >= kParallelRows)
    for (int i = 0; i < m; ++i) {
        float s = 0.0f;
        for (int e = ia[i] - 1; e < ia[i + 1] - 1; ++e) s += a[e] * x[ja[e] - 1];
        y[i] = s;
    }
}

void dcsrsymv(char uplo, int m, const double* a, const int* ia, const int* ja, const double* x, double* y) {
    if (m < 1) return;
    const bool upper = uplo == 'U' || uplo == 'u';
    std::fill(y, y + m, 0.0);
    for (int i = 0; i < m; ++i) {
        double s = 0.0;
        const double xi = x[i];
        for (int e = ia[i] - 1; e < ia[i + 1] - 1; ++e) {
            const int j = ja[e] - 1;
            if (j == i) {
                s += a[e] * xi;
            } else if ((j > i) == upper) {
                s += a[e] * x[j];
                y[j] += a[e] * xi;
            }
        }
        y[i] += s;
    }
}

void dcsrDiagSolve(int m, double alpha, const double* a, const int* ia, const int* ja, const double* x, double* y) {
#pragma omp parallel for schedule(static) num_threads(threadCount()) if (m >= kParallelRows)
    for (int i = 0; i < m; ++i) {
        double d = 0.0;
        for (int e = ia[i] - 1; e < ia[i + 1] - 1; ++e)
            if (ja[e] - 1 == i) d = a[e];
        y[i] = d != 0.0 ? alpha * x[i] / d : alpha * x[i];
    }
}

namespace {

// One row of A B at a time by Gustavson's method; `slot` marks the columns
// of the row being formed. Kept by hand: it fills the caller's arrays row
// by row and reports the first row that does not fit, where Eigen's
// product builds and transposes two whole temporary matrices (the colour
// recovery's normal equations took several times longer).
class RowProduct {
public:
    RowProduct(int n, int k, const float* a, const int* ja, const int* ia, const float* b, const int* jb, const int* ib)
        : n_(n),
          k_(k),
          a_(a),
          ja_(ja),
          ia_(ia),
          b_(b),
          jb_(jb),
          ib_(ib),
          slot_(size_t(k), -1),
          values_(size_t(k), 0.0f) {}

    // Gathers row i from column `lowest` (zero-based) on, with or without
    // its sums; false when an index lies out of range (every index of the
    // row is checked, those left of `lowest` too).
    bool gather(int i, int lowest, bool withValues) {
        columns_.clear();
        for (int e = ia_[i] - 1; e < ia_[i + 1] - 1; ++e) {
            const int r = ja_[e] - 1;
            if (r < 0 || r >= n_) return false;
            for (int f = ib_[r] - 1; f < ib_[r + 1] - 1; ++f) {
                const int col = jb_[f] - 1;
                if (col < 0 || col >= k_) return false;
                if (col < lowest) continue;
                if (slot_[size_t(col)] != i) {
                    slot_[size_t(col)] = i;
                    values_[size_t(col)] = 0.0f;
                    columns_.push_back(col);
                }
                if (withValues) values_[size_t(col)] += a_[e] * b_[f];
            }
        }
        return true;
    }

    int count() const { return int(columns_.size()); }

    // Clears the marks, so that rows gathered before are gathered afresh.
    void forgetRows() { std::fill(slot_.begin(), slot_.end(), -1); }

    // The gathered row, columns ascending, from position `start` (zero-based).
    void write(float* c, int* jc, int start) {
        std::sort(columns_.begin(), columns_.end());
        for (int t = 0; t < count(); ++t) {
            const int col = columns_[size_t(t)];
            c[start + t] = values_[size_t(col)];
            jc[start + t] = col + 1;
        }
    }

private:
    int n_, k_;
    const float* a_;
    const int *ja_, *ia_;
    const float* b_;
    const int *jb_, *ib_;
    std::vector<int> slot_;
    std::vector<int> columns_;
    std::vector<float> values_;
};

struct ProductOperands {
    int m, n, k;
    const float* a;
    const int *ja, *ia;
    const float* b;
    const int *jb, *ib;
    RowProduct rowProduct() const { return RowProduct(n, k, a, ja, ia, b, jb, ib); }
};

int lowestColumn(int row, bool upperOnly) { return upperOnly ? row : 0; }

// Request 0 on the calling thread: each row formed and written in turn.
void multiplySerial(const ProductOperands& p, bool upperOnly, float* c, int* jc, int* ic, int nzmax, int* info) {
    RowProduct row = p.rowProduct();
    ic[0] = 1;
    for (int i = 0; i < p.m; ++i) {
        if (!row.gather(i, lowestColumn(i, upperOnly), true)) {
            *info = -1;
            return;
        }
        const int start = ic[i] - 1;
        if (int64_t(start) + row.count() > nzmax) {
            *info = i + 1;
            return;
        }
        row.write(c, jc, start);
        ic[i + 1] = ic[i] + row.count();
    }
    *info = 0;
}

// Request 0 over parallel rows in one team: the rows' sizes first, then
// each row formed and written into its own slots. Every sum is taken in
// the serial order, and the outcome (rows written, ic, *info) is the
// serial one: the rows before the first that is malformed or does not fit.
void multiplyParallel(const ProductOperands& p, bool upperOnly, float* c, int* jc, int* ic, int nzmax, int* info) {
    constexpr int kMalformed = -1;
    std::vector<int> counts(size_t(p.m));
    int complete = 0;  // rows that are well formed and fit
    const CallerFloatMode mode;
#pragma omp parallel num_threads(threadCount())
    {
        const CallerFloatMode::Scope scope(mode);
        RowProduct row = p.rowProduct();
#pragma omp for schedule(static)
        for (int i = 0; i < p.m; ++i)
            counts[size_t(i)] = row.gather(i, lowestColumn(i, upperOnly), false) ? row.count() : kMalformed;
#pragma omp single
        {
            *info = 0;
            ic[0] = 1;
            for (; complete < p.m; ++complete) {
                const int count = counts[size_t(complete)];
                if (count == kMalformed) {
                    *info = -1;
                    break;
                }
                if (int64_t(ic[complete] - 1) + count > nzmax) {
                    *info = complete + 1;
                    break;
                }
                ic[complete + 1] = ic[complete] + count;
            }
        }
        row.forgetRows();
#pragma omp for schedule(static)
        for (int i = 0; i < complete; ++i) {
            row.gather(i, lowestColumn(i, upperOnly), true);
            row.write(c, jc, ic[i] - 1);
        }
    }
}

void multiply(const ProductOperands& p, bool upperOnly, float* c, int* jc, int* ic, int nzmax, int* info) {
    if (p.m >= kParallelRows && mayOpenTeam()) multiplyParallel(p, upperOnly, c, jc, ic, nzmax, info);
    else multiplySerial(p, upperOnly, c, jc, ic, nzmax, info);
}

bool validProduct(int m, int n, int k, const int* ic) { return m >= 0 && n >= 0 && k >= 0 && ic; }

}  // namespace

void scsrmultcsr(char trans, int request, int /*sort*/, int m, int n, int k, const float* a, const int* ja,
                 const int* ia, const float* b, const int* jb, const int* ib, float* c, int* jc, int* ic, int nzmax,
                 int* info) {
    if (!info) return;
    if ((trans != 'N' && trans != 'n') || request < 0 || request > 2 || !validProduct(m, n, k, ic)) {
        *info = -1;
        return;
    }
    const ProductOperands operands{m, n, k, a, ja, ia, b, jb, ib};
    if (request == 0) {
        multiply(operands, false, c, jc, ic, nzmax, info);
        return;
    }
    // Request 1 counts the rows into ic; request 2 fills c and jc from it.
    RowProduct row = operands.rowProduct();
    if (request == 1) ic[0] = 1;
    for (int i = 0; i < m; ++i) {
        if (!row.gather(i, 0, request == 2)) {
            *info = -1;
            return;
        }
        if (request == 1) {
            ic[i + 1] = ic[i] + row.count();
            continue;
        }
        const int start = ic[i] - 1;
        if (int64_t(start) + row.count() > nzmax) {
            *info = i + 1;
            return;
        }
        row.write(c, jc, start);
    }
    *info = 0;
}

void scsrmultcsrUpper(int m, int n, const float* a, const int* ja, const int* ia, const float* b, const int* jb,
                      const int* ib, float* c, int* jc, int* ic, int nzmax, int* info) {
    if (!info) return;
    if (!validProduct(m, n, m, ic)) {
        *info = -1;
        return;
    }
    multiply(ProductOperands{m, n, m, a, ja, ia, b, jb, ib}, true, c, jc, ic, nzmax, info);
}

}  // namespace kvsparse
