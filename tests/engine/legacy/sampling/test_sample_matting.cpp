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
    int run() { return recoverForegroundBySampling(picture.data(), step, w, h, known.data(), w, mask.data(), w); }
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
    EXPECT_EQ(
        recoverForegroundBySampling(e.picture.data(), 3 * 65537, 65537, 1, e.known.data(), 65537, e.mask.data(), 65537),
        -1);
    EXPECT_EQ(recoverForegroundBySampling(e.picture.data(), e.step, 0, 8, e.known.data(), 8, e.mask.data(), 8), -1);
}

// W x H pixels of one colour, every alpha 0.
SamplingImages flatImages(int W, int H, Rgb32f colour) {
    SamplingImages img;
    img.width = W;
    img.height = H;
    img.C.assign(size_t(W) * H, colour);
    img.P.assign(size_t(W) * H, 0.0f);
    return img;
}

// One unknown pixel p = (9, 3), of row class 0 and column class 0, so its
// rays run along tan(d pi / 2): right, up, left, down. Every other pixel is
// known with mask 0 (no sample, prior alpha 0) and colour 0.6 in channel 0,
// except the foreground sample 1.0 two to the right, a background sample
// 0.1 two up and a background sample B2 three to the left. Channels 1 and
// 2 are flat. So the pairs (0.1 up, F) and (B2 left, F) differ in
// N = 9 |0.6 - B| (all priors 0), alphaHat = (0.6 - B) / (1 - B) and DB.
// With delta = 0 the picture is flat around p and along the first two
// paths: both least energies are 0, PF = 0 and the cost is
// N^3 alphaHat^2 DF DB^4. With delta = 0.05 the pixels above and below p
// are 0.6 -+ delta (N stays 9 |0.6 - B|): the path up has energy, the path
// right none, PF = 1 and the cost is N^3 (1 - alphaHat)^2 DF DB^4.
// The B2 of each case puts the cost ratio (pair 2 / pair 1) near 1, so the
// choice flips when DB's exponent becomes 3 (first case of each PF) or 5
// (second case), or when PF takes the other value.
TEST(SampleGathering, PairCostChoosesByTheFourthPowerOfTheBackgroundDistance) {
    struct Case {
        float delta, b2;
        float chosenBackground;
    } cases[] = {
        // PF = 0: pair 2 / pair 1 = (r2 / r1) (3/2)^4 with r = |0.6 - B|^5 / (1 - B)^2
        {0.0f, 0.25f, 0.1f},   // 0.242 * 5.06 = 1.23: the nearer pair; DB^3 gives 0.82
        {0.0f, 0.28f, 0.28f},  // 0.168 * 5.06 = 0.85: the farther pair; DB^5 gives 1.27
        // PF = 1: r = |0.6 - B|^3 (0.4 / (1 - B))^2
        {0.05f, 0.35f, 0.1f},   // 0.240 * 5.06 = 1.21; DB^3 gives 0.81
        {0.05f, 0.38f, 0.38f},  // 0.180 * 5.06 = 0.91; DB^5 gives 1.36
    };
    const int W = 13, H = 6;
    const PixelPos p{9, 3};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "delta " << c.delta << ", B2 " << c.b2);
        SamplingImages img = flatImages(W, H, Rgb32f{{0.6f, 0.5f, 0.5f}});
        std::vector<uint8_t> known(size_t(W) * H, 255), mask(size_t(W) * H, 0);
        auto put = [&](int x, int y, float colour, uint8_t m) {
            img.C[size_t(y) * W + x].c[0] = colour;
            mask[size_t(y) * W + x] = m;
            img.P[size_t(y) * W + x] = float(m) / 255.0f;
        };
        known[size_t(p.y) * W + p.x] = 0;
        put(11, 3, 1.0f, 255);  // F, DF = 2
        put(9, 1, 0.1f, 1);     // B1, DB = 2
        put(6, 3, c.b2, 1);     // B2, DB = 3
        put(9, 2, 0.6f - c.delta, 0);
        put(9, 4, 0.6f + c.delta, 0);
        img.Fe = img.C;
        img.Be = img.C;
        img.SF.assign(size_t(W) * H, 0.0f);
        ASSERT_EQ(sampleGathering(img, {p}, known.data(), W, mask.data(), W), 0);
        EXPECT_FLOAT_EQ(img.at(img.Fe, p.x, p.y).c[0], 1.0f);
        EXPECT_FLOAT_EQ(img.at(img.Be, p.x, p.y).c[0], c.chosenBackground);
    }
}

// The ray angle comes from the pixel's row class (30 degrees a class) and
// column class (10 degrees a class): rows 4 (class 1) and columns 12
// (class 3) both tilt the first ray to 30 degrees, slope tan 30 = 0.577.
// Walking x five steps either way it meets y = round(y0 +- 2.887): the
// foreground sample at (x0 + 5, y0 + 3) and the background sample at
// (x0 - 5, y0 - 3). All other pixels are known and no sample, so only a
// ray at that angle finds the pair.
TEST(SampleGathering, RayAnglesFollowTheRowAndColumnClass) {
    const PixelPos cases[] = {{9, 4}, {12, 3}};
    for (const PixelPos p : cases) {
        SCOPED_TRACE(testing::Message() << "pixel " << p.x << "," << p.y);
        const int W = p.x + 7, H = p.y + 5;
        SamplingImages img = flatImages(W, H, Rgb32f{{0.5f, 0.5f, 0.5f}});
        std::vector<uint8_t> known(size_t(W) * H, 255), mask(size_t(W) * H, 0);
        known[size_t(p.y) * W + p.x] = 0;
        mask[size_t(p.y + 3) * W + p.x + 5] = 255;
        img.C[size_t(p.y + 3) * W + p.x + 5].c[0] = 0.9f;
        mask[size_t(p.y - 3) * W + p.x - 5] = 1;
        img.C[size_t(p.y - 3) * W + p.x - 5].c[0] = 0.1f;
        img.Fe = img.C;
        img.Be = img.C;
        img.SF.assign(size_t(W) * H, 0.0f);
        ASSERT_EQ(sampleGathering(img, {p}, known.data(), W, mask.data(), W), 0);
        EXPECT_FLOAT_EQ(img.at(img.Fe, p.x, p.y).c[0], 0.9f);
        EXPECT_FLOAT_EQ(img.at(img.Be, p.x, p.y).c[0], 0.1f);
    }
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
