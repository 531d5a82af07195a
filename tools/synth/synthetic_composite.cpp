/*
 * Builds test pictures whose true alpha, foreground and background are known, and scores computed
 * mattes against them. A composite is made in a fixed order: blob outline, blur, optional strands,
 * colour fields, blending, then the trimap, which is derived from the finished 8-bit alpha. One
 * seeded generator runs through all of these steps, so adding or moving a draw changes everything
 * drawn after it. The scoring functions read the composite without changing it and use its trimap
 * to decide which pixels count.
 */
#include "synthetic_composite.h"

#include <algorithm>
#include <cmath>
#include <random>

#include <opencv2/imgproc.hpp>

namespace kvsynth {
namespace {

struct Palette {
    cv::Vec3f a, b;  // two colours the field moves between
};

// A natural-looking colour field: smooth waves between two colours, a fine
// texture and a little noise.
cv::Mat colourField(int w, int h, const Palette& p, float texture, float noise, std::mt19937& rng) {
    // The range is a full turn, so each wave can start anywhere in its cycle.
    std::uniform_real_distribution<float> phase(0.0f, 6.2831853f);
    const float p1 = phase(rng), p2 = phase(rng), p3 = phase(rng);
    std::normal_distribution<float> gauss(0.0f, noise);
    cv::Mat out(h, w, CV_32FC3);
    for (int y = 0; y < h; ++y) {
        auto* row = out.ptr<cv::Vec3f>(y);
        for (int x = 0; x < w; ++x) {
            const float u = float(x) / float(std::max(w, 1)), v = float(y) / float(std::max(h, 1));
            // The weights keep t between 0.5 - 0.35 - 0.15 = 0 and 0.5 + 0.35 + 0.15 = 1, so the
            // blend stays between the two palette colours.
            const float t = 0.5f + 0.35f * std::sin(5.0f * u + p1) * std::cos(4.0f * v + p2) +
                            0.15f * std::sin(11.0f * (u + v) + p3);
            // The texture is measured in pixels, not in shares of the width as the waves are, so
            // it repeats about every 7 columns at any picture size.
            const float fine = texture * std::sin(0.9f * float(x) + 1.3f * std::sin(0.21f * float(y)));
            cv::Vec3f c = p.a * (1.0f - t) + p.b * t;
            // The texture shifts all three channels alike, while noise is drawn for each one. Sums
            // may leave 0 to 255; composeInto clips them.
            for (int k = 0; k < 3; ++k) c[k] += fine + (noise > 0 ? gauss(rng) : 0.0f);
            row[x] = c;
        }
    }
    return out;
}

// Locally two-colour: stripes that switch between two colours.
cv::Mat twoColourField(int w, int h, const Palette& p, int period, bool checker) {
    cv::Mat out(h, w, CV_32FC3);
    for (int y = 0; y < h; ++y) {
        auto* row = out.ptr<cv::Vec3f>(y);
        for (int x = 0; x < w; ++x) {
            // Stripes lean by one column every two rows: with period 9, the first change is at
            // column 9 in row 0 and at column 8 in row 2. The checker form gives squares of period
            // pixels.
            const bool first = checker ? (((x / period) + (y / period)) & 1) : (((x + y / 2) / period) & 1);
            row[x] = first ? p.a : p.b;
        }
    }
    return out;
}

// A blob: an ellipse with a wavy outline, antialiased by supersampling.
cv::Mat blobAlpha(int w, int h, std::mt19937& rng) {
    std::uniform_real_distribution<float> phase(0.0f, 6.2831853f);
    const float ph1 = phase(rng), ph2 = phase(rng);
    const float cx = 0.5f * float(w), cy = 0.55f * float(h);
    const float rx = 0.30f * float(w), ry = 0.32f * float(h);
    cv::Mat a(h, w, CV_32F);
    for (int y = 0; y < h; ++y) {
        float* row = a.ptr<float>(y);
        for (int x = 0; x < w; ++x) {
            int inside = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    // Sixteen samples per pixel, at 1/8, 3/8, 5/8 and 7/8 along each axis; 10 of
                    // them inside give alpha 0.625.
                    const float px = float(x) + (float(sx) + 0.5f) / 4.0f, py = float(y) + (float(sy) + 0.5f) / 4.0f;
                    const float dx = (px - cx) / rx, dy = (py - cy) / ry;
                    const float ang = std::atan2(dy, dx);
                    // The radius stays within 0.88 and 1.12 of the ellipse. The factors 5 and 9
                    // must be whole numbers, or the outline would break where atan2 jumps from pi
                    // to -pi.
                    const float r = 1.0f + 0.08f * std::sin(5.0f * ang + ph1) + 0.04f * std::sin(9.0f * ang + ph2);
                    inside += (dx * dx + dy * dy) <= r * r;
                }
            row[x] = float(inside) / 16.0f;
        }
    }
    return a;
}

// Strands are drawn on a picture of their own and merged by maximum, so they can raise the blob's
// alpha but never lower it.
void addStrands(cv::Mat& a, std::mt19937& rng) {
    const int w = a.cols, h = a.rows;
    std::uniform_real_distribution<float> uni(0.0f, 1.0f);
    const int count = std::max(6, (w + h) / 40);
    cv::Mat strands = cv::Mat::zeros(h, w, CV_32F);
    for (int i = 0; i < count; ++i) {
        // Rows grow downwards, so these negative angles, from -0.1 pi to -0.9 pi, put the strands
        // on the upper side.
        const float ang = -3.1415926f * (0.1f + 0.8f * uni(rng));
        const float cx = 0.5f * float(w), cy = 0.55f * float(h);
        const float r0 = 0.28f * float(std::min(w, h));
        const float len = (0.10f + 0.12f * uni(rng)) * float(std::min(w, h));
        const float opacity = 0.35f + 0.5f * uni(rng);
        const float curl = (uni(rng) - 0.5f) * 0.8f;
        cv::Point2f prev(cx + r0 * std::cos(ang), cy + r0 * std::sin(ang));
        const int segments = 12;
        for (int s = 1; s <= segments; ++s) {
            const float t = float(s) / float(segments);
            const float an = ang + curl * t;
            const float r = r0 + len * t;
            cv::Point2f next(cx + r * std::cos(an), cy + r * std::sin(an));
            // The shift of 4 makes line read its coordinates as sixteenths of a pixel, hence the
            // factor 16. Opacity falls along the strand to half at its tip.
            cv::line(strands, prev * 16.0f, next * 16.0f, cv::Scalar(opacity * (1.0f - 0.5f * t)), 1, cv::LINE_AA, 4);
            prev = next;
        }
    }
    cv::max(a, strands, a);
}

void composeInto(Composite& c, const cv::Mat& alphaF, const cv::Mat& fgF, const cv::Mat& bgF) {
    const int w = c.width, h = c.height;
    // The loop below writes just the three colours, so this fill is what sets the fourth byte to
    // 255.
    c.bgra.assign(size_t(w) * h * 4, 255);
    c.alpha.assign(size_t(w) * h, 0);
    c.fg.assign(size_t(w) * h * 3, 0);
    c.bg.assign(size_t(w) * h * 3, 0);
    for (int y = 0; y < h; ++y) {
        const float* ar = alphaF.ptr<float>(y);
        const auto* fr = fgF.ptr<cv::Vec3f>(y);
        const auto* br = bgF.ptr<cv::Vec3f>(y);
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * w + x;
            const uint8_t a8 = cv::saturate_cast<uint8_t>(ar[x] * 255.0f);
            // Blending uses the rounded alpha and colours that are stored as truth, not the float
            // inputs, so the truth explains the picture to within its final rounding. Alpha 0.25
            // is stored as 64 and blends as 64/255, so 200 over 100 gives 125.
            const float a = float(a8) / 255.0f;
            c.alpha[i] = a8;
            for (int k = 0; k < 3; ++k) {
                const uint8_t f = cv::saturate_cast<uint8_t>(fr[x][k]);
                const uint8_t b = cv::saturate_cast<uint8_t>(br[x][k]);
                c.fg[i * 3 + k] = f;
                c.bg[i * 3 + k] = b;
                c.bgra[i * 4 + k] = cv::saturate_cast<uint8_t>(a * float(f) + (1.0f - a) * float(b));
            }
        }
    }
}

void makeTrimap(Composite& c, int bandRadius) {
    const int w = c.width, h = c.height;
    // This wraps c.alpha without copying it, so composeInto must have filled it first.
    cv::Mat alpha(h, w, CV_8U, c.alpha.data());
    cv::Mat opaque = alpha == 255, clear = alpha == 0;
    if (bandRadius > 0) {
        const cv::Mat k =
            cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * bandRadius + 1, 2 * bandRadius + 1));
        // Eroding both sure areas widens the band to either side of the edge. The border value 255
        // keeps the picture's own edge from counting as an edge of the subject. With radius 0, the
        // band is just the pixels of partial alpha.
        cv::erode(opaque, opaque, k, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::Scalar(255));
        cv::erode(clear, clear, k, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::Scalar(255));
    }
    c.trimap.assign(size_t(w) * h, kCompute);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * w + x;
            if (opaque.at<uint8_t>(y, x)) c.trimap[i] = kKeep;
            else if (clear.at<uint8_t>(y, x)) c.trimap[i] = kCut;
        }
}

}  // namespace

const char* sceneName(Scene scene) {
    switch (scene) {
    case Scene::SoftEdge: return "soft-edge";
    case Scene::Hair: return "hair";
    case Scene::TwoColour: return "two-colour";
    case Scene::WideBand: return "wide-band";
    case Scene::CloseColours: return "close-colours";
    }
    return "?";
}

Composite makeComposite(Scene scene, int width, int height, int bandRadius, uint32_t seed) {
    std::mt19937 rng(seed);
    Composite c;
    c.width = width;
    c.height = height;
    cv::Mat a = blobAlpha(width, height, rng);
    const double blurSigma = scene == Scene::WideBand ? 6.0 : (scene == Scene::Hair ? 1.0 : 2.5);
    cv::GaussianBlur(a, a, cv::Size(0, 0), blurSigma);
    // Strands come after the blur, which would otherwise smear them into the soft edge.
    if (scene == Scene::Hair) addStrands(a, rng);

    Palette fgPal{{40, 90, 200}, {60, 150, 230}};   // warm subject (B,G,R)
    Palette bgPal{{170, 120, 40}, {220, 180, 90}};  // cool backdrop
    cv::Mat fg, bg;
    switch (scene) {
    case Scene::TwoColour:
        fg = twoColourField(width, height, {{30, 60, 210}, {200, 210, 240}}, 9, false);
        bg = twoColourField(width, height, {{120, 40, 20}, {80, 200, 120}}, 13, true);
        break;
    case Scene::CloseColours:
        fgPal = {{110, 120, 140}, {120, 135, 150}};
        bgPal = {{125, 120, 120}, {135, 130, 128}};
        // Close colours differ from the default scenes in palette alone, so they share the field
        // code.
        [[fallthrough]];
    default:
        fg = colourField(width, height, fgPal, 6.0f, 2.0f, rng);
        bg = colourField(width, height, bgPal, 8.0f, 2.0f, rng);
        break;
    }
    composeInto(c, a, fg, bg);
    makeTrimap(c, scene == Scene::WideBand ? bandRadius * 3 : bandRadius);
    return c;
}

AlphaScore scoreAlpha(const Composite& c, const uint8_t* alpha, int stride) {
    const int w = c.width, h = c.height;
    cv::Mat truth(h, w, CV_32F), got(h, w, CV_32F);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * w + x;
            truth.at<float>(y, x) = float(c.alpha[i]) / 255.0f;
            const uint8_t v = alpha[size_t(y) * stride + x];
            float a = float(v) / 255.0f;
            // Marked pixels take their alpha from the trimap, because a mark byte is not an alpha
            // value. They are not summed below, but the 3 by 3 Sobel windows of band pixels beside
            // them read them.
            if (c.trimap[i] != kCompute) a = c.trimap[i] == kKeep ? 1.0f : 0.0f;
            got.at<float>(y, x) = a;
        }
    cv::Mat gtx, gty, gx, gy;
    cv::Sobel(truth, gtx, CV_32F, 1, 0, 3);
    cv::Sobel(truth, gty, CV_32F, 0, 1, 3);
    cv::Sobel(got, gx, CV_32F, 1, 0, 3);
    cv::Sobel(got, gy, CV_32F, 0, 1, 3);
    AlphaScore s{0, 0, 0, 0, 0};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (c.trimap[size_t(y) * w + x] != kCompute) continue;
            const double d = double(got.at<float>(y, x)) - double(truth.at<float>(y, x));
            const double dgx = double(gx.at<float>(y, x)) - gtx.at<float>(y, x);
            const double dgy = double(gy.at<float>(y, x)) - gty.at<float>(y, x);
            s.sad += std::abs(d);
            s.mse += d * d;
            s.grad += dgx * dgx + dgy * dgy;
            ++s.unknownCount;
        }
    if (s.unknownCount > 0) {
        // This needs the raw sum, so it must come before sad is scaled down: a sum of 2 over 100
        // pixels gives 5.1 grey levels, and sad then becomes 0.002. Without COMPUTE pixels, all
        // scores stay 0.
        s.meanAbs = s.sad * 255.0 / s.unknownCount;
        s.mse /= s.unknownCount;
    }
    s.sad /= 1000.0;
    s.grad /= 1000.0;
    return s;
}

double meanForegroundError(const Composite& c, const uint8_t* bgrx, int pixelBytes, int stride) {
    double sum = 0;
    long count = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const size_t i = size_t(y) * c.width + x;
            // Below alpha 26, about a tenth, the foreground hardly shows in the picture, so its
            // colour is not judged there.
            if (c.trimap[i] != kCompute || c.alpha[i] < 26) continue;
            const uint8_t* p = bgrx + size_t(y) * stride + size_t(x) * pixelBytes;
            for (int k = 0; k < 3; ++k) sum += std::abs(int(p[k]) - int(c.fg[i * 3 + k]));
            // Counting channels rather than pixels makes the result a mean difference per channel,
            // in grey levels.
            count += 3;
        }
    return count ? sum / double(count) : 0.0;
}

bool marksKept(const Composite& c, const uint8_t* mask, int stride) {
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const uint8_t t = c.trimap[size_t(y) * c.width + x];
            // Marks must come back byte for byte; COMPUTE pixels may hold anything here.
            if ((t == kKeep || t == kCut) && mask[size_t(y) * stride + x] != t) return false;
        }
    return true;
}

int oddComputedBytes(const Composite& c, const uint8_t* mask, int stride) {
    int odd = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const uint8_t v = mask[size_t(y) * stride + x];
            // Computed alpha is expected to be even: 200 passes and 201 is counted. The bytes 255
            // and 1 are passed over wherever they stand, even inside the band.
            if (v != 255 && v != 1 && (v & 1)) ++odd;
        }
    return odd;
}

}  // namespace kvsynth
