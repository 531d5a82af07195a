/*
 * Applies a window or subtracts a constant in place, refusing null and too-short vectors.
 */
#include "platform/primitives/window_32f.h"

#include <cmath>

namespace kvp {

Status winBlackman32fInPlace(float* p, int n, float alpha) {
    if (!p) return kErrNullPtr;
    if (n < 3) return kErrSize;
    const double a = alpha, span = double(n - 1);
    for (int k = 0; k < n; ++k) {
        // Computed in double, narrowed once. For every alpha the ends weigh 0 and the middle of an
        // odd n weighs 1.
        const double w =
            (a + 1.0) / 2.0 - 0.5 * std::cos(2.0 * M_PI * k / span) - (a / 2.0) * std::cos(4.0 * M_PI * k / span);
        p[k] = float(double(p[k]) * w);
    }
    return kOk;
}

Status subC32fInPlace(float value, float* p, int n) {
    if (!p) return kErrNullPtr;
    if (n < 1) return kErrSize;
    for (int k = 0; k < n; ++k) p[k] -= value;
    return kOk;
}

}  // namespace kvp
