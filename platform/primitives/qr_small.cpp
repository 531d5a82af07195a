#include "platform/primitives/qr_small.h"

#include <Eigen/Core>
#include <Eigen/Householder>

namespace kvp {
namespace {

using Rows = Eigen::Map<Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>, 0, Eigen::OuterStride<>>;
using ConstRows =
    Eigen::Map<const Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>, 0, Eigen::OuterStride<>>;

// Reflects each column of `block` by the reflector (essential, tau), one
// column at a time, so one float of work space suffices.
template <typename Block, typename Essential>
void reflectColumns(Block&& block, const Essential& essential, float tau) {
    float work = 0.f;
    for (Eigen::Index k = 0; k < block.cols(); ++k) block.col(k).applyHouseholderOnTheLeft(essential, tau, &work);
}

}  // namespace

// Eigen's Householder reflectors store R and the reflectors in the same
// packed form (leading 1 implied, factors apart) that callers read here.
Status qrDecomp32f(float* a, int m, int n, int rowStride, float* tau) {
    if (!a || !tau) return kErrNullPtr;
    if (n < 1 || m < n || rowStride < n) return kErrSize;
    Rows qr(a, m, n, Eigen::OuterStride<>(rowStride));
    for (int j = 0; j < n; ++j) {
        auto column = qr.col(j).tail(m - j);
        float beta = 0.f;
        column.makeHouseholderInPlace(tau[j], beta);
        qr(j, j) = beta;
        reflectColumns(qr.block(j, j + 1, m - j, n - j - 1), column.tail(m - j - 1), tau[j]);
    }
    return kOk;
}

Status qrBackSubst32f(const float* qr, int m, int n, int rowStride, const float* tau, float* b, float* x) {
    if (!qr || !tau || !b || !x) return kErrNullPtr;
    if (n < 1 || m < n || rowStride < n) return kErrSize;
    ConstRows packed(qr, m, n, Eigen::OuterStride<>(rowStride));
    Eigen::Map<Eigen::VectorXf> rhs(b, m);
    for (int j = 0; j < n; ++j) reflectColumns(rhs.tail(m - j), packed.col(j).tail(m - j - 1), tau[j]);
    // Kept by hand: a zero on R's diagonal gives 0 for that unknown (and a
    // status), where a library triangular solve divides by it.
    Status status = kOk;
    for (int j = n - 1; j >= 0; --j) {
        float s = b[j];
        for (int k = j + 1; k < n; ++k) s -= packed(j, k) * x[k];
        if (packed(j, j) == 0.f) {
            x[j] = 0.f;
            status = kErrBadArg;
        } else {
            x[j] = s / packed(j, j);
        }
    }
    return status;
}

}  // namespace kvp
