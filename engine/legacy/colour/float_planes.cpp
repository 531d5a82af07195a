/*
 * Converts float images held as three separate planes between colour spaces and derives a weighted
 * luma plane. The matrix conversions run in place on the planes, whereas the HLS ones interleave
 * the planes into a temporary image, convert it to a second one and split that back. Primitive
 * results are kept in image status fields, and the functions that return an int return 1
 * regardless.
 */
#include <algorithm>

#include "legacy/colour/p3_image.h"
#include "platform/primitives/arith_32f.h"
#include "platform/primitives/colour_twist_32f.h"
#include "platform/primitives/hls_32f.h"

namespace kvlegacy {
namespace {

constexpr float kLumaR = 0.299f, kLumaG = 0.587f, kLumaB = 0.114f;

// The chroma rows sum to about zero, so a grey pixel keeps its value in the first plane and yields
// just the offsets in the other two.
constexpr float kForwardWithOffsets[3][4] = {{0.299f, 0.587f, 0.114f, 0.0f},
                                             {-0.13062f, -0.25644f, 0.38706f, 0.61176f},
                                             {0.37288f, -0.31224f, -0.060639f, 0.53725f}};
constexpr float kForwardNoOffsets[3][4] = {
    {0.299f, 0.587f, 0.114f, 0.0f}, {-0.1306f, -0.2564f, 0.3871f, 0.0f}, {0.3729f, -0.3122f, -0.0606f, 0.0f}};
// The last column cancels the forward offsets: in the first row 1.88 * 0.53725 = 1.01003 is taken
// off again.
constexpr float kInverseWithOffsets[3][4] = {
    {1.0f, 0.0f, 1.88f, -1.0100299f}, {1.0f, -0.4446f, -0.9576f, 0.7864285f}, {1.0f, 2.289f, 0.0f, -1.4003187f}};
constexpr float kInverseNoOffsets[3][4] = {
    {1.0f, 0.0f, 1.88f, 0.0f}, {1.0f, -0.4446f, -0.9576f, 0.0f}, {1.0f, 2.289f, 0.0f, 0.0f}};

kvp::Size regionOf(const GIMG<float>& img) { return {img.roiWidth, img.roiHeight}; }

// dst += factor * src, through a work plane as the kit's constant multiply
// and add do it.
void addScaled(const GIMG<float>& src, float factor, GIMG<float>& work, GIMG<float>& dst) {
    // The region of dst governs both steps, so src and work must cover it; the old contents of
    // work are overwritten.
    const kvp::Size size = regionOf(dst);
    for (int y = 0; y < size.height; ++y) {
        const float* s = src.roiRow(y);
        float* w = work.roiRow(y);
        for (int x = 0; x < size.width; ++x) w[x] = s[x] * factor;
    }
    dst.status = kvp::add32fInPlace(work.roi, work.step, dst.roi, dst.step, size);
}

int applyTwist(P3Image<float>& p, const float (&twist)[3][4]) {
    float* const rows[3] = {p[0].roi, p[1].roi, p[2].roi};
    const int steps[3] = {p[0].step, p[1].step, p[2].step};
    p[0].status = kvp::colorTwist32fP3InPlace(rows, steps, regionOf(p[0]), twist);
    return 1;
}

void interleave(const P3Image<float>& p, IMG3<float>& c3) {
    // The interleaved image sets the loop bounds, so each plane must cover its region.
    for (int y = 0; y < c3.roiHeight; ++y) {
        float* d = c3.roiRow(y);
        for (int i = 0; i < 3; ++i) {
            const float* s = p[i].roiRow(y);
            for (int x = 0; x < c3.roiWidth; ++x) d[3 * x + i] = s[x];
        }
    }
}

void split(const IMG3<float>& c3, P3Image<float>& p) {
    for (int y = 0; y < c3.roiHeight; ++y) {
        const float* s = c3.roiRow(y);
        for (int i = 0; i < 3; ++i) {
            float* d = p[i].roiRow(y);
            for (int x = 0; x < c3.roiWidth; ++x) d[x] = s[3 * x + i];
        }
    }
}

}  // namespace

void luma(const GIMG<float>& r, const GIMG<float>& g, const GIMG<float>& b, GIMG<float>& dst) {
    // dst needs the same region size as r: the first term covers r's region, but the other two
    // cover dst's through a work plane of r's size. dst must not be g or b either, as it is
    // written before they are read.
    const kvp::Size size = regionOf(r);
    for (int y = 0; y < size.height; ++y) {
        const float* s = r.roiRow(y);
        float* d = dst.roiRow(y);
        // The first term assigns rather than adds, so dst needs no clearing beforehand.
        for (int x = 0; x < size.width; ++x) d[x] = s[x] * kLumaR;
    }
    GIMG<float> work(size.width, size.height);
    addScaled(g, kLumaG, work, dst);
    addScaled(b, kLumaB, work, dst);
}

void luma(const P3Image<float>& planes, GIMG<float>& dst) { luma(planes[0], planes[1], planes[2], dst); }

int twistToYuv(P3Image<float>& planes, bool noOffset) {
    // The way back must use the same noOffset; mixing the two shifts the chroma planes by 0.61176
    // and 0.53725.
    return applyTwist(planes, noOffset ? kForwardNoOffsets : kForwardWithOffsets);
}

int twistToRgb(P3Image<float>& planes, bool noOffset) {
    return applyTwist(planes, noOffset ? kInverseNoOffsets : kInverseWithOffsets);
}

int p3RGBToHLS_32f(P3Image<float>* planes) {
    const int w = planes->regionWidth(), h = planes->regionHeight();
    IMG3<float> rgb(w, h), hls(w, h);
    interleave(*planes, rgb);
    rgb.status = kvp::rgbToHls32fC3(rgb.roi, rgb.step, hls.roi, hls.step, {w, h});
    // The planes are overwritten only here, now holding hue, lightness and saturation in that
    // order.
    split(hls, *planes);
    return 1;
}

int p3HLSToRGB_32f(P3Image<float>* planes) {
    const int w = planes->regionWidth(), h = planes->regionHeight();
    IMG3<float> hls(w, h), rgb(w, h);
    interleave(*planes, hls);
    for (int y = 0; y < h; ++y) {
        float* r = hls.roiRow(y);
        // The 3 * w floats cover all channels, so a hue above 1 is cut to 1, not wrapped. With 0
        // as the first argument of std::max, NaN also becomes 0.
        for (int x = 0; x < 3 * w; ++x) r[x] = std::min(1.0f, std::max(0.0f, r[x]));
    }
    hls.status = kvp::hlsToRgb32fC3(hls.roi, hls.step, rgb.roi, rgb.step, {w, h});
    split(rgb, *planes);
    return 1;
}

}  // namespace kvlegacy
