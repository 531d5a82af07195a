#include "platform/primitives/hls_8u.h"

#include "platform/primitives/plane_loops.h"

#include <algorithm>

namespace kvp {
namespace {

// Kept by hand: 240 degrees must land at 170 here; OpenCV's full-range HLS puts it at 171.
// Hue steps: the full turn of 360 degrees spans 0..255.
constexpr float kHueBytesPerDegree = 255.0f / 360.0f;
constexpr float kDegreesPerHueByte = 360.0f / 255.0f;

// Nearest byte, halves to even, saturated. Adding and removing 2^23 leaves
// the float rounded to an integer in the current (nearest-even) mode without
// a library call.
inline uint8_t roundByte(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    constexpr float kShift = 8388608.0f;
    const float r = (v + kShift) - kShift;
    return uint8_t(int(r));
}

inline void toHls(uint8_t r8, uint8_t g8, uint8_t b8, uint8_t* out) {
    const int mx = std::max({r8, g8, b8}), mn = std::min({r8, g8, b8});
    const int sum = mx + mn, delta = mx - mn;
    out[1] = roundByte(float(sum) * 0.5f);
    if (delta == 0) {
        out[0] = 0;
        out[2] = 0;
        return;
    }
    // Lightness at most one half: delta / sum, else delta / (2 - sum), on the
    // 0..1 scale.
    const float s = sum <= 255 ? float(delta) / float(sum) : float(delta) / float(510 - sum);
    out[2] = roundByte(s * 255.0f);
    // Sixths of a turn from the largest channel: (g - b) / delta from red,
    // 2 + (b - r) / delta from green, 4 + (r - g) / delta from blue.
    const float d = float(delta);
    float h;
    if (r8 == mx) h = float(int(g8) - int(b8)) / d;
    else if (g8 == mx) h = 2.0f + float(int(b8) - int(r8)) / d;
    else h = 4.0f + float(int(r8) - int(g8)) / d;
    h *= 60.0f;
    if (h < 0.0f) h += 360.0f;
    out[0] = roundByte(h * kHueBytesPerDegree);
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
    out[0] = roundByte(hueValue(m1, m2, h + 120.0f) * 255.0f);
    out[1] = roundByte(hueValue(m1, m2, h) * 255.0f);
    out[2] = roundByte(hueValue(m1, m2, h - 120.0f) * 255.0f);
}

template <typename Convert>
Status convertAC4(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi, Convert convert) {
    if (!src || !dst) return kErrNullPtr;
    if (isEmpty(roi)) return kErrSize;
    if (srcStep < roi.width * 4 || dstStep < roi.width * 4) return kErrStep;
#pragma omp parallel for schedule(static) if (detail::worthParallel(roi))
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
    return convertAC4(src, srcStep, dst, dstStep, roi,
                      [](uint8_t r, uint8_t g, uint8_t b, uint8_t* out) { toHls(r, g, b, out); });
}

Status hlsToRgb8uAC4(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi) {
    return convertAC4(src, srcStep, dst, dstStep, roi,
                      [](uint8_t h, uint8_t l, uint8_t s, uint8_t* out) { toRgb(h, l, s, out); });
}

}  // namespace kvp
