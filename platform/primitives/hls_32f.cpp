/*
 * Converts interleaved float pixels between RGB and HLS. Both public functions pass a per-pixel
 * converter to convertC3, which checks the arguments and walks the rows, in parallel for larger
 * regions. The converters read all three inputs into locals before they write, so src and dst may
 * be the same buffer with the same step.
 */
#include "platform/primitives/hls_32f.h"

#include <algorithm>

#include "platform/primitives/plane_loops.h"

namespace kvp {
namespace {

void toHls(const float* rgb, float* hls) {
    const float r = rgb[0], g = rgb[1], b = rgb[2];
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const float sum = mx + mn, delta = mx - mn;
    const float l = sum * 0.5f;
    // Grey has no hue, and for black sum is 0, so it must leave before the divisions below.
    if (delta == 0.0f) {
        hls[0] = hls[2] = 0.0f;
        hls[1] = l;
        return;
    }
    const float s = l <= 0.5f ? delta / sum : delta / (2.0f - sum);
    // Sixths of a turn from the largest channel.
    float h;
    if (r == mx) h = (g - b) / delta;
    else if (g == mx) h = 2.0f + (b - r) / delta;
    else h = 4.0f + (r - g) / delta;
    h /= 6.0f;
    // Red largest with blue above green gives a negative hue: (1, 0, 0.5) gives -0.5 / 6 = -0.083,
    // wrapped to 0.917.
    if (h < 0.0f) h += 1.0f;
    hls[0] = h;
    hls[1] = l;
    hls[2] = s;
}

// Rises from m1 to m2 over the first sixth of the turn, holds m2 up to one half, falls back by two
// thirds and then stays at m1. One wrap is enough because toRgb shifts a 0..1 hue by only a third
// of a turn.
float hueValue(float m1, float m2, float h) {
    if (h < 0.0f) h += 1.0f;
    if (h >= 1.0f) h -= 1.0f;
    if (h < 1.0f / 6.0f) return m1 + (m2 - m1) * h * 6.0f;
    if (h < 0.5f) return m2;
    if (h < 2.0f / 3.0f) return m1 + (m2 - m1) * (2.0f / 3.0f - h) * 6.0f;
    return m1;
}

void toRgb(const float* hls, float* rgb) {
    const float h = hls[0], l = hls[1], s = hls[2];
    if (s == 0.0f) {
        rgb[0] = rgb[1] = rgb[2] = l;
        return;
    }
    // m2 becomes the largest channel and m1 the smallest, with l midway: l = 0.5 and s = 1 give 1
    // and 0.
    const float m2 = l <= 0.5f ? l * (1.0f + s) : l + s - l * s;
    const float m1 = 2.0f * l - m2;
    rgb[0] = hueValue(m1, m2, h + 1.0f / 3.0f);
    rgb[1] = hueValue(m1, m2, h);
    rgb[2] = hueValue(m1, m2, h - 1.0f / 3.0f);
}

template <typename Convert>
Status convertC3(const float* src, int srcStep, float* dst, int dstStep, Size roi, Convert convert) {
    if (!src || !dst) return kErrNullPtr;
    if (isEmpty(roi)) return kErrSize;
    if (srcStep < roi.width * 12 || dstStep < roi.width * 12) return kErrStep;
#pragma omp parallel for schedule(static) if (detail::worthParallel(roi))
    for (int y = 0; y < roi.height; ++y) {
        const float* s = detail::rowAt(src, srcStep, y);
        float* d = detail::rowAt(dst, dstStep, y);
        for (int x = 0; x < roi.width; ++x) convert(s + 3 * x, d + 3 * x);
    }
    return kOk;
}

}  // namespace

Status rgbToHls32fC3(const float* src, int srcStep, float* dst, int dstStep, Size roi) {
    return convertC3(src, srcStep, dst, dstStep, roi, toHls);
}

Status hlsToRgb32fC3(const float* src, int srcStep, float* dst, int dstStep, Size roi) {
    return convertC3(src, srcStep, dst, dstStep, roi, toRgb);
}

}  // namespace kvp
