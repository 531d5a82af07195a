#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "legacy/sampling/sample_matting.h"

namespace {

constexpr uint8_t kRed[3] = {30, 40, 220};
constexpr uint8_t kBlue[3] = {200, 60, 20};

int distanceToRed(const uint8_t* p) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d += std::abs(int(p[c]) - int(kRed[c]));
    return d;
}

// A two-colour edge: foreground red on the left, background blue on the
// right, a band of `band` columns around the middle blended between them
// and left unknown.
struct TwoColourEdge {
    int w, h, band, step;
    std::vector<uint8_t> picture, known, mask;
    TwoColourEdge(int width, int height, int bandWidth) : w(width), h(height), band(bandWidth), step(3 * width + 5) {
        picture.assign(size_t(step) * h, 0);
        known.assign(size_t(w) * h, 255);
        mask.assign(size_t(w) * h, 0);
        const int from = w / 2 - band / 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float a = trueAlpha(x);
                for (int c = 0; c < 3; ++c)
                    picture[size_t(y) * step + 3 * x + c] = uint8_t(a * kRed[c] + (1 - a) * kBlue[c] + 0.5f);
                const bool unknown = x >= from && x < from + band;
                known[size_t(y) * w + x] = unknown ? 0 : 255;
                mask[size_t(y) * w + x] = unknown ? 128 : (x < from ? 255 : 1);
            }
    }
    float trueAlpha(int x) const {
        const int from = w / 2 - band / 2;
        return x < from ? 1.0f : x >= from + band ? 0.0f : 1.0f - float(x - from + 1) / float(band + 1);
    }
    uint8_t* pixel(int x, int y) { return &picture[size_t(y) * step + 3 * x]; }
    int run() {
        return recoverForegroundBySampling(picture.data(), step, w, h, known.data(), w, mask.data(), w);
    }
};

TEST(SampleMatting, RecoversTheForegroundOfATwoColourEdge) {
    TwoColourEdge e(60, 40, 10);
    const std::vector<uint8_t> before = e.picture;
    ASSERT_EQ(e.run(), 0);
    for (int y = 0; y < e.h; ++y)
        for (int x = 0; x < e.w; ++x) {
            const uint8_t* p = e.pixel(x, y);
            if (e.known[size_t(y) * e.w + x]) {
                for (int c = 0; c < 3; ++c) ASSERT_EQ(p[c], before[size_t(y) * e.step + 3 * x + c]);
                continue;
            }
            const uint8_t* was = &before[size_t(y) * e.step + 3 * x];
            EXPECT_LE(distanceToRed(p), distanceToRed(was)) << x << "," << y;
            // Next to the foreground a pixel within the sample's spread
            // keeps its own colour; deeper in the band it becomes red.
            if (e.trueAlpha(x) < 0.9f) {
                for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], kRed[c], 6) << x << "," << y << " channel " << c;
            }
        }
}

TEST(SampleMatting, APixelWithoutCountingNeighboursKeepsItsColour) {
    // Only unknown pixels and foreground samples: no pair anywhere.
    TwoColourEdge e(30, 20, 6);
    for (uint8_t& m : e.mask)
        if (m == 1) m = 255;
    const std::vector<uint8_t> before = e.picture;
    ASSERT_EQ(e.run(), 0);
    EXPECT_EQ(e.picture, before);
}

TEST(SampleMatting, RefusesNullPlanesAndOversizedSides) {
    TwoColourEdge e(8, 8, 2);
    EXPECT_EQ(recoverForegroundBySampling(nullptr, e.step, 8, 8, e.known.data(), 8, e.mask.data(), 8), -1);
    EXPECT_EQ(recoverForegroundBySampling(e.picture.data(), e.step, 8, 8, nullptr, 8, e.mask.data(), 8), -1);
    EXPECT_EQ(recoverForegroundBySampling(e.picture.data(), e.step, 8, 8, e.known.data(), 8, nullptr, 8), -1);
    EXPECT_EQ(recoverForegroundBySampling(e.picture.data(), 3 * 65537, 65537, 1, e.known.data(), 65537,
                                          e.mask.data(), 65537),
              -1);
    EXPECT_EQ(recoverForegroundBySampling(e.picture.data(), e.step, 0, 8, e.known.data(), 8, e.mask.data(), 8), -1);
}

TEST(SampleMatting, PathEnergyOfAFlatPictureIsZeroAndOfAnEdgeIsNot) {
    SamplingImages img;
    img.width = 16;
    img.height = 4;
    SamplingGradients g;
    g.Gx.assign(64, Rgb32f{});
    g.Gy.assign(64, Rgb32f{});
    EXPECT_EQ(pathEnergy(img, g, {2, 1}, {12, 1}), 0.0f);
    g.Gx[size_t(1) * 16 + 6].c[0] = 0.5f;
    // Samples at x = 2, 4, 6, 8, 10: the edge at 6 is one of them.
    EXPECT_FLOAT_EQ(pathEnergy(img, g, {2, 1}, {12, 1}), 0.25f * 0.25f);
    EXPECT_EQ(pathEnergy(img, g, {3, 1}, {12, 1}), 0.0f);
}

}  // namespace
