/*
 * Blends one rectangle into another through a weight plane that fades towards the edges. The
 * weight and its complement each multiply one picture into a shared float sum, which is scaled and
 * converted back only at the end, so dst is still intact when its own product is taken.
 */
#include <algorithm>

#include "core/img.h"
#include "legacy/strokes/gradient_line.h"
#include "platform/primitives/arith_32f.h"
#include "platform/primitives/arith_8u.h"

namespace kvlegacy {
namespace {

constexpr uint8_t kFull = 255;

// A ramp of n steps fits when 2n stays below size - 2.
int rampLength(int feather, int size) { return 2 * feather >= size - 2 ? (size - 2) / 2 : feather; }

// Works inwards from the top and bottom rows together; n = 3 gives 63, 127, 191 before the full
// 255. With n at 0 the weights stay as they were.
void rowRamp(GIMG<uchar>& w, int feather) {
    const int n = rampLength(feather, w.roiHeight);
    for (int i = 0; i < n; ++i) {
        const uchar v = uchar(255 * (i + 1) / (n + 1));
        std::fill(w.roiRow(i), w.roiRow(i) + w.roiWidth, v);
        std::fill(w.roiRow(w.roiHeight - 1 - i), w.roiRow(w.roiHeight - 1 - i) + w.roiWidth, v);
    }
}

// Corners carry the product of both ramps; the right column takes the value
// computed from the left one.
void columnRamp(GIMG<uchar>& w, int feather) {
    const int m = rampLength(feather, w.roiWidth);
#pragma omp parallel for schedule(static)
    for (int y = 0; y < w.roiHeight; ++y) {
        uchar* r = w.roiRow(y);
        for (int j = 0; j < m; ++j) {
            // Scales the weight already there, so rowRamp must have run first. With m = 3 and j =
            // 0 the factor is 64: 255 becomes 63, and a corner row's 63 becomes 15.
            const uchar f = uchar((256 * (j + 1) / (m + 1) * r[j]) >> 8);
            r[j] = f;
            r[w.roiWidth - 1 - j] = f;
        }
    }
}

}  // namespace

int kvMergeAlphaRect(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, int width, int height, int feather) {
    if (!src || !dst || width < 1 || height < 1) return 1;
    const kvp::Size size{width, height};
    GIMG<uchar> weight(width, height), inverse(width, height);
    kvp::set8u(kFull, weight.roi, weight.step, size);
    rowRamp(weight, feather);
    columnRamp(weight, feather);
    GIMG<float> sum(width, height);
    kvp::set32f(0.0f, sum.roi, sum.step, size);
    sum.status = kvp::addProduct8u32f(weight.roi, weight.step, src, srcStep, sum.roi, sum.step, size);
    kvp::set8u(kFull, inverse.roi, inverse.step, size);
    // Leaves 255 - W in inverse, so the two weights of a pixel total 255 and the sum stays within
    // 255 * 255.
    inverse.status = kvp::sub8uInPlace(weight.roi, weight.step, inverse.roi, inverse.step, size, 0);
    sum.status = kvp::addProduct8u32f(inverse.roi, inverse.step, dst, dstStep, sum.roi, sum.step, size);
    // With W = 63, src = 200 and dst = 100 the sum is 12600 + 19200 = 31800, which scales to about
    // 124.7 and is stored as 125.
    sum.status = kvp::mulC32fInPlace(1.0f / 255.0f, sum.roi, sum.step, size);
    sum.status = kvp::convert32f8u(sum.roi, sum.step, dst, dstStep, size);
    return 1;
}

}  // namespace kvlegacy
