/*
 * Turns level limits into 8-bit integer arithmetic: the stretch subtracts the low level and
 * multiplies by a factor in 64ths, and the mask compares the resulting bytes with two limits.
 * Factors are capped at 255 because they are passed on as bytes.
 */
#include "legacy/cfvariants/levels_stretch.h"

#include <algorithm>

#include "platform/primitives/arith_8u.h"

namespace {
constexpr int kFullRange = 255;
constexpr float kStrengthScale = 64.0f;
}  // namespace

uchar sharpenGainFactor(float strength) {
    const float v = kStrengthScale * strength;
    // The negated test also sends NaN to 0.
    if (!(v > 0.0f)) return 0;
    return uchar(std::min(int(v), kFullRange));
}

int levelsStretchFactor(int difference) {
    // A difference of 100 gives 16320 / 100 = 163, so the top level becomes 100 * 163 / 64 =
    // 254.7, rounded to 255.
    return std::min(kFullRange, kLevelsStretchNumerator / std::max(difference, 1));
}

void stretchLevels(IMG<uchar, 1>& img, int lo, int hi) {
    const int difference = std::max(hi - lo, 1);
    if (difference >= kFullRange) return;
    const uchar low = uchar(std::clamp(lo, 0, kFullRange));
    // Subtracting first lets saturation turn the bytes below lo into 0 before the gain applies.
    img.status = kvp::subC8uInPlace(low, img.roi, img.step, img.roiSize(), 0);
    img.status = kvp::mulC8uInPlace(uchar(levelsStretchFactor(difference)), img.roi, img.step, img.roiSize(),
                                    kLevelsStretchScale);
}

void markKnownLevels(const IMG<uchar, 1>& alpha, IMG<uchar, 1>& known, int low, int high) {
    const int w = known.roiWidth, h = known.roiHeight;
#pragma omp parallel for schedule(static) if (int64_t(w) * h >= (1 << 16))
    for (int y = 0; y < h; ++y) {
        const uchar* a = alpha.roiRow(y);
        uchar* k = known.roiRow(y);
        for (int x = 0; x < w; ++x) k[x] = (a[x] <= low || a[x] >= high) ? 255 : 0;
    }
}
