#include "platform/primitives/qr_small.h"

#include <cmath>

namespace kvp {

Status qrDecomp32f(float* a, int m, int n, int rowStride, float* tau) {
    if (!a || !tau) return kErrNullPtr;
    if (n < 1 || m < n || rowStride < n) return kErrSize;
    auto at = [&](int i, int j) -> float& { return a[i * rowStride + j]; };
    for (int j = 0; j < n; ++j) {
        const float x0 = at(j, j);
        float sigma = 0.f;
        for (int i = j + 1; i < m; ++i) sigma += at(i, j) * at(i, j);
        if (sigma == 0.f) {
            // Column already upper triangular: the reflector is the identity.
            tau[j] = 0.f;
            continue;
        }
        const float norm = std::sqrt(x0 * x0 + sigma);
        const float beta = x0 >= 0.f ? -norm : norm;
        const float v0 = x0 - beta;
        tau[j] = (beta - x0) / beta;
        for (int i = j + 1; i < m; ++i) at(i, j) /= v0;
        at(j, j) = beta;
        for (int k = j + 1; k < n; ++k) {
            float s = at(j, k);
            for (int i = j + 1; i < m; ++i) s += at(i, j) * at(i, k);
            s *= tau[j];
            at(j, k) -= s;
            for (int i = j + 1; i < m; ++i) at(i, k) -= s * at(i, j);
        }
    }
    return kOk;
}

Status qrBackSubst32f(const float* qr, int m, int n, int rowStride, const float* tau, float* b, float* x) {
    if (!qr || !tau || !b || !x) return kErrNullPtr;
    if (n < 1 || m < n || rowStride < n) return kErrSize;
    auto at = [&](int i, int j) { return qr[i * rowStride + j]; };
    for (int j = 0; j < n; ++j) {
        if (tau[j] == 0.f) continue;
        float s = b[j];
        for (int i = j + 1; i < m; ++i) s += at(i, j) * b[i];
        s *= tau[j];
        b[j] -= s;
        for (int i = j + 1; i < m; ++i) b[i] -= s * at(i, j);
    }
    Status status = kOk;
    for (int j = n - 1; j >= 0; --j) {
        float s = b[j];
        for (int k = j + 1; k < n; ++k) s -= at(j, k) * x[k];
        if (at(j, j) == 0.f) {
            x[j] = 0.f;
            status = kErrBadArg;
        } else {
            x[j] = s / at(j, j);
        }
    }
    return status;
}

}  // namespace kvp
