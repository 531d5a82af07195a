/*
 * Mixes two colour images, lowers saturation under a matte, and multiplies colours by mask bytes,
 * all in place on the first buffer passed. The two exports return success for an empty image,
 * check their planes, then call the worker functions inside the guard. Desaturation makes a round
 * trip through an H, L, S buffer and changes only S between the two conversions. Rows are
 * independent of each other, which is what lets the loops be shared among threads.
 */
#include "tools/keep_blend.h"

#include <opencv2/core.hpp>

#include "kv_tools.h"
#include "platform/primitives/hls_8u.h"
#include "tools/team_rows.h"
#include "tools/tool_guard.h"

namespace kvtools {
namespace {

constexpr int kSaturationByte = 2;  // H, L, S, unused

// Truncates like the integer part of a float, held inside 0..255 for weights
// outside 0..1 (and 0 for a weight that is not a number).
inline uint8_t truncateToByte(float v) {
    // Converting a float outside the integer's range is undefined in C++, so the value is limited
    // before the cast. NaN fails the first comparison and therefore ends as 0.
    const float held = v > 0.0f ? (v < 255.0f ? v : 255.0f) : 0.0f;
    return uint8_t(int(held));
}

}  // namespace

// Opaque pixels keep their saturation at any finite strength, up to rounding, and transparent ones
// lose the most. At strength 0.4, alpha 255 gives 1.0 and alpha 0 gives 0.6. The fourth power
// makes the factor drop quickly: at strength 1, alpha 128 gives only about 0.063.
float desaturationFactor(uint8_t alpha, float strength) {
    const float a = float(alpha) / 255.0f;
    return strength * (a * a * a * a) + (1.0f - strength);
}

void blendKeep(uint8_t* view, int viewStep, int width, int height, const uint8_t* second, int secondStep,
               float opacity) {
    // Opacity is the weight of `second`: at 0.25, second 200 over view 100 gives 50 + 75 = 125.
    // The view's fourth byte is left alone.
    const float keep = 1.0f - opacity;
#pragma omp parallel for schedule(static) if (worthTeam(width, height))
    for (int y = 0; y < height; ++y) {
        uint8_t* v = view + ptrdiff_t(y) * viewStep;
        const uint8_t* s = second + ptrdiff_t(y) * secondStep;
#pragma omp simd
        for (int x = 0; x < width; ++x) {
            v[4 * x + 0] = truncateToByte(float(s[4 * x + 0]) * opacity + float(v[4 * x + 0]) * keep);
            v[4 * x + 1] = truncateToByte(float(s[4 * x + 1]) * opacity + float(v[4 * x + 1]) * keep);
            v[4 * x + 2] = truncateToByte(float(s[4 * x + 2]) * opacity + float(v[4 * x + 2]) * keep);
        }
    }
}

void desaturate(uint8_t* buffer, int step, int width, int height, const uint8_t* mask, int maskStep, float strength) {
    float factor[256];
    // The factor depends only on the mask byte, so 256 entries computed once replace the power
    // calculation per pixel. The table is read-only in the threaded loop below.
    for (int a = 0; a < 256; ++a) factor[a] = desaturationFactor(uint8_t(a), strength);
    // The working buffer comes first so that a shortage leaves the caller's
    // buffer as it was.
    cv::Mat hls(height, width, CV_8UC4);
    if (kvp::rgbToHls8uAC4(buffer, step, hls.data, int(hls.step), {width, height}) != kvp::kOk)
        throw "colour conversion failed";
    const int hlsStep = int(hls.step);
    uint8_t* hlsData = hls.data;
#pragma omp parallel for schedule(static) if (worthTeam(width, height))
    for (int y = 0; y < height; ++y) {
        uint8_t* h = hlsData + ptrdiff_t(y) * hlsStep;
        const uint8_t* m = mask + ptrdiff_t(y) * maskStep;
        for (int x = 0; x < width; ++x) {
            // Odd mask bytes are marks and are skipped, so only the even entries of the table are
            // used. Mask 255 is such a mark; the highest byte that is scaled is 254.
            if (m[x] & 1) continue;  // user marks keep their saturation
            uint8_t& s = h[x * 4 + kSaturationByte];
            // At strength 1 and mask 128, saturation 200 becomes 12.7 and is stored as 12.
            s = truncateToByte(float(s) * factor[m[x]]);
        }
    }
    // The whole image is converted back, skipped pixels included, so their colours also pass
    // through the 8-bit round trip.
    if (kvp::hlsToRgb8uAC4(hlsData, hlsStep, buffer, step, {width, height}) != kvp::kOk)
        throw "colour conversion failed";
}

int kvAlphaMerge(uint8_t* colour, int colourStep, int width, int height, uint8_t* mask, int maskStep) {
#pragma omp parallel for schedule(static) if (worthTeam(width, height))
    for (int y = 0; y < height; ++y) {
        uint8_t* c = colour + ptrdiff_t(y) * colourStep;
        uint8_t* m = mask + ptrdiff_t(y) * maskStep;
        for (int x = 0; x < width; ++x, c += 4) {
            // The product is not divided by 255 and wraps: 200 * 2 = 400 is stored as 144. The
            // mask byte is overwritten only after all three channels have used it.
            c[0] = uint8_t(c[0] * m[x]);
            c[1] = uint8_t(c[1] * m[x]);
            c[2] = uint8_t(c[2] * m[x]);
            m[x] = 255;
        }
    }
    return 1;
}

}  // namespace kvtools

KV_API void kvShowKeepBlend(unsigned char* view, int viewStep, int width, int height, const unsigned char* second,
                            int secondStep, const unsigned char*, int, float opacity) {
    kvtools::runGuarded("kvShowKeepBlend", [&] {
        // Decided before the plane checks, so an empty image succeeds whatever its pointers and
        // steps are.
        if (width <= 0 || height <= 0) return 1;
        kvtools::requirePlane(view, viewStep, width, 4);
        kvtools::requirePlane(second, secondStep, width, 4);
        kvtools::blendKeep(view, viewStep, width, height, second, secondStep, opacity);
        return 1;
    });
}

KV_API int kvDesaturation(unsigned char* buffer, int step, int width, int height, const unsigned char* mask,
                          int maskStep, float strength) {
    // The mask is only read; the result replaces the colours in `buffer`.
    return kvtools::runGuarded("kvDesaturation", [&] {
        if (width <= 0 || height <= 0) return 1;
        kvtools::requirePlane(buffer, step, width, 4);
        kvtools::requirePlane(mask, maskStep, width, 1);
        kvtools::desaturate(buffer, step, width, height, mask, maskStep, strength);
        return 1;
    });
}
