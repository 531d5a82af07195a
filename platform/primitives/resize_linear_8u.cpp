#include "platform/primitives/resize_linear_8u.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/primitives/rounding.h"

namespace kvp {
namespace {

int coverOneAxis(int srcLen, int dstLen, double factor) {
    if (!(factor > 0.0)) return 0;
    const double scaled = double(srcLen) * factor;
    if (!(scaled < double(dstLen))) return dstLen;  // also an infinite factor
    return std::clamp(int(std::nearbyint(scaled)), 1, dstLen);  // halves to even
}

struct Tap {
    int lo, hi;
    float w;  // weight of hi
};

// Source taps of every destination position along one axis.
std::vector<Tap> axisTaps(int srcLen, int count, double factor) {
    std::vector<Tap> taps(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        double s = (i + 0.5) / factor - 0.5;
        s = std::clamp(s, 0.0, double(srcLen - 1));
        const int lo = int(s);
        const int hi = std::min(lo + 1, srcLen - 1);
        taps[size_t(i)] = {lo, hi, float(s - lo)};
    }
    return taps;
}

}  // namespace

Size scaledCover(Size srcSize, Size dstSize, double xFactor, double yFactor) {
    if (isEmpty(srcSize) || isEmpty(dstSize)) return {0, 0};
    const int w = coverOneAxis(srcSize.width, dstSize.width, xFactor);
    const int h = coverOneAxis(srcSize.height, dstSize.height, yFactor);
    if (w == 0 || h == 0) return {0, 0};
    return {w, h};
}

Status resizeLinear8u(const uint8_t* src, int srcStep, Size srcSize, uint8_t* dst, int dstStep, Size dstSize,
                      double xFactor, double yFactor) {
    if (!src || !dst) return kErrNullPtr;
    if (isEmpty(srcSize) || isEmpty(dstSize)) return kErrSize;
    if (srcStep < srcSize.width || dstStep < dstSize.width) return kErrStep;
    const Size cover = scaledCover(srcSize, dstSize, xFactor, yFactor);
    if (isEmpty(cover)) return kErrBadArg;

    const std::vector<Tap> xs = axisTaps(srcSize.width, cover.width, xFactor);
    const std::vector<Tap> ys = axisTaps(srcSize.height, cover.height, yFactor);
#pragma omp parallel for schedule(static)
    for (int y = 0; y < cover.height; ++y) {
        const Tap ty = ys[size_t(y)];
        const uint8_t* r0 = src + ptrdiff_t(ty.lo) * srcStep;
        const uint8_t* r1 = src + ptrdiff_t(ty.hi) * srcStep;
        uint8_t* d = dst + ptrdiff_t(y) * dstStep;
        for (int x = 0; x < cover.width; ++x) {
            const Tap tx = xs[size_t(x)];
            const float top = r0[tx.lo] + tx.w * float(r0[tx.hi] - r0[tx.lo]);
            const float bottom = r1[tx.lo] + tx.w * float(r1[tx.hi] - r1[tx.lo]);
            d[x] = roundSaturate<uint8_t>(top + ty.w * (bottom - top));
        }
    }
    return kOk;
}

}  // namespace kvp
