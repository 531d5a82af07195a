#include "platform/primitives/hls_8u.h"

#include <algorithm>

#include "platform/primitives/rounding.h"

namespace kvp {
namespace {

// Hue steps: the full turn of 360 degrees spans 0..255.
constexpr float kHueBytesPerDegree = 255.0f / 360.0f;
constexpr float kDegreesPerHueByte = 360.0f / 255.0f;

inline void toHls(uint8_t r8, uint8_t g8, uint8_t b8, uint8_t* out) {
    const int mx = std::max({r8, g8, b8}), mn = std::min({r8, g8, b8});
    const int sum = mx + mn, delta = mx - mn;
    out[1] = roundSaturate<uint8_t>(float(sum) * 0.5f);
    if (delta == 0) {
        out[0] = 0;
        out[2] = 0;
        return;
    }
    // Lightness at most one half: delta / sum, else delta / (2 - sum), on the
    // 0..1 scale.
    const float s = sum <= 255 ? float(delta) / float(sum) : float(delta) / float(510 - sum);
    out[2] = roundSaturate<uint8_t>(s * 255.0f);
    const float d = float(delta);
    const float cr = float(mx - r8) / d, cg = float(mx - g8) / d, cb = float(mx - b8) / d;
    float h;
    if (r8 == mx)
        h = cb - cg;
    else if (g8 == mx)
        h = 2.0f + cr - cb;
    else
        h = 4.0f + cg - cr;
    h *= 60.0f;
    if (h < 0.0f) h += 360.0f;
    out[0] = roundSaturate<uint8_t>(h * kHueBytesPerDegree);
}

inline float hueValue(float m1, float m2, float h) {
    if (h < 0.0f) h += 360.0f;
    if (h >= 360.0f) h -= 360.0f;
    if (h < 60.0f) return m1 + (m2 - m1) * h / 60.0f;
    if (h < 180.0f) return m2;
    if (h < 240.0f) return m1 + (m2 - m1) * (240.0f - h) / 60.0f;
    return m1;
}

inline void toRgb(uint8_t h8, uint8_t l8, uint8_t s8, uint8_t* out) {
    if (s8 == 0) {
        out[0] = out[1] = out[2] = l8;
        return;
    }
    const float l = float(l8) / 255.0f, s = float(s8) / 255.0f;
    const float m2 = l <= 0.5f ? l * (1.0f + s) : l + s - l * s;
    const float m1 = 2.0f * l - m2;
    const float h = float(h8) * kDegreesPerHueByte;
    out[0] = roundSaturate<uint8_t>(hueValue(m1, m2, h + 120.0f) * 255.0f);
    out[1] = roundSaturate<uint8_t>(hueValue(m1, m2, h) * 255.0f);
    out[2] = roundSaturate<uint8_t>(hueValue(m1, m2, h - 120.0f) * 255.0f);
}

template <typename Convert>
Status convertAC4(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi, Convert convert) {
    if (!src || !dst) return kErrNullPtr;
    if (isEmpty(roi)) return kErrSize;
    if (srcStep < roi.width * 4 || dstStep < roi.width * 4) return kErrStep;
#pragma omp parallel for schedule(static)
    for (int y = 0; y < roi.height; ++y) {
        const uint8_t* s = src + ptrdiff_t(y) * srcStep;
        uint8_t* d = dst + ptrdiff_t(y) * dstStep;
        for (int x = 0; x < roi.width; ++x) {
            // Read the three bytes first: source and destination may be the
            // same buffer.
            const uint8_t a = s[4 * x], b = s[4 * x + 1], c = s[4 * x + 2];
            convert(a, b, c, d + 4 * x);
        }
    }
    return kOk;
}

}  // namespace

Status rgbToHls8uAC4(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi) {
    return convertAC4(src, srcStep, dst, dstStep, roi, toHls);
}

Status hlsToRgb8uAC4(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi) {
    return convertAC4(src, srcStep, dst, dstStep, roi, toRgb);
}

}  // namespace kvp
