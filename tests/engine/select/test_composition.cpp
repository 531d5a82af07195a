#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/trace_log.h"
#include "kv_select.h"
#include "kv_tools.h"
#include "tools/composition.h"

namespace {

struct Bgra {
    int width, height;
    std::vector<uint8_t> px;
    Bgra(int w, int h, uint8_t b, uint8_t g, uint8_t r, uint8_t a = 255) : width(w), height(h), px(size_t(w) * h * 4) {
        for (size_t i = 0; i < px.size(); i += 4) px[i] = b, px[i + 1] = g, px[i + 2] = r, px[i + 3] = a;
    }
    uint8_t* at(int x, int y) { return px.data() + (size_t(y) * width + x) * 4; }
    const uint8_t* at(int x, int y) const { return px.data() + (size_t(y) * width + x) * 4; }
    void randomise(uint32_t seed) {
        std::mt19937 rng(seed);
        for (auto& v : px) v = uint8_t(rng());
    }
};

bool sameColour(const uint8_t* p, const uint8_t* q) { return p[0] == q[0] && p[1] == q[1] && p[2] == q[2]; }

// The blend as stated: trunc(picture * w + other * (1 - w)), w = a' / 255,
// single precision.
uint8_t blendRef(uint8_t picture, uint8_t other, uint8_t a) {
    const float w = float(a) / 255.0f;
    return uint8_t(int(float(picture) * w + float(other) * (1.0f - w)));
}

// ---------------------------------------------------------- placement ----

TEST(BackgroundPlacement, WorkedPlacements) {
    struct Case {
        int w, h, bw, bh;
        kvtools::Placement p;
    };
    const Case cases[] = {
        {1000, 800, 400, 300, {300, 250, 400, 300}},  // smaller: its own size
        {1000, 800, 4000, 3000, {0, 25, 1000, 750}},  // scaled by 0.25
        {1000, 800, 1000, 500, {0, 150, 1000, 500}},  // equal width: scale 1
        {1000, 800, 500, 900, {278, 0, 444, 800}},    // taller: fitted to the height
        {1000, 800, 999, 1, {0, 399, 999, 1}},       {1001, 801, 1000, 800, {1, 1, 1000, 800}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bw << "x" << c.bh << " in " << c.w << "x" << c.h);
        const auto p = kvtools::placeBackground(c.w, c.h, c.bw, c.bh);
        EXPECT_EQ(p.left, c.p.left);
        EXPECT_EQ(p.top, c.p.top);
        EXPECT_EQ(p.width, c.p.width);
        EXPECT_EQ(p.height, c.p.height);
    }
}

// A fully transparent matte lets the background show as it is: exactly the
// placed rectangle changes.
TEST(LoadBackground, PlacesTheBackgroundCentred) {
    struct Case {
        int bw, bh;
        int left, top, right, bottom;  // inclusive
    };
    const Case cases[] = {
        {400, 300, 300, 250, 699, 549},
        {4000, 3000, 0, 25, 999, 774},
        {1000, 500, 0, 150, 999, 649},
    };
    const int W = 1000, H = 800;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bw << "x" << c.bh);
        Bgra picture(W, H, 200, 200, 200, 33);
        std::vector<uint8_t> matte(size_t(W) * H, 0);
        const Bgra background(c.bw, c.bh, 10, 20, 30);
        EXPECT_EQ(
            kvLoadBackground(picture.px.data(), 0, W, H, matte.data(), 0, 255, 0, background.px.data(), 0, c.bw, c.bh),
            0);
        EXPECT_EQ(compositionCentreX, 499);
        EXPECT_EQ(compositionCentreY, 399);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const uint8_t* p = picture.at(x, y);
                const bool under = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
                const uint8_t want[3] = {uint8_t(under ? 10 : 200), uint8_t(under ? 20 : 200),
                                         uint8_t(under ? 30 : 200)};
                ASSERT_TRUE(sameColour(p, want)) << x << "," << y;
                ASSERT_EQ(p[3], 33);
            }
    }
}

// The matte weights the picture after the levels of kvScaleAlpha.
TEST(LoadBackground, BlendsWithTheLevelledMatte) {
    const int W = 64, H = 48;
    for (auto [hi, lo] : {std::pair<int, int>{255, 0}, {200, 100}, {240, 30}}) {
        SCOPED_TRACE(testing::Message() << hi << "/" << lo);
        Bgra picture(W, H, 0, 0, 0);
        picture.randomise(11);
        const Bgra original = picture;
        Bgra background(W, H, 0, 0, 0);
        background.randomise(12);
        std::vector<uint8_t> matte(size_t(W) * H);
        std::mt19937 rng(13);
        for (auto& v : matte) v = uint8_t(rng());
        const auto matteBefore = matte;
        std::vector<uint8_t> levelled = matte;
        ASSERT_EQ(kvScaleAlpha(levelled.data(), W, W, H, uint8_t(hi), uint8_t(lo), 0.0f, 0, 0), 1);

        EXPECT_EQ(kvLoadBackground(picture.px.data(), W * 4, W, H, matte.data(), W, uint8_t(hi), uint8_t(lo),
                                   background.px.data(), W * 4, W, H),
                  0);
        EXPECT_EQ(matte, matteBefore);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(picture.at(x, y)[c],
                              blendRef(original.at(x, y)[c], background.at(x, y)[c], levelled[size_t(y) * W + x]))
                        << x << "," << y << " c" << c;
    }
}

TEST(LoadBackground, BlendOfAHalfMatte) {
    Bgra picture(4, 4, 200, 200, 200);
    const Bgra background(4, 4, 100, 100, 100);
    std::vector<uint8_t> matte(16, 128);
    EXPECT_EQ(kvLoadBackground(picture.px.data(), 0, 4, 4, matte.data(), 0, 255, 0, background.px.data(), 0, 4, 4), 0);
    EXPECT_EQ(picture.at(2, 2)[0], 150);  // 100.39 + 49.80, truncated
}

// An empty background used to divide by zero; it is refused now, and
// nothing (the picture, the recorded centre) changes.
TEST(LoadBackground, RefusesWhatItCannotPlace) {
    struct Case {
        int bw, bh;
        bool nullBackground;
        int pictureStep;
    };
    const Case cases[] = {{0, 30, false, 0},  {30, 0, false, 0}, {0, 0, false, 0},
                          {-3, 30, false, 0}, {30, 30, true, 0}, {30, 30, false, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bw << "x" << c.bh);
        Bgra picture(20, 10, 1, 2, 3);
        const auto before = picture.px;
        std::vector<uint8_t> matte(200, 0);
        const Bgra background(30, 30, 9, 9, 9);
        compositionCentreX = -77;
        compositionCentreY = -78;
        clearTraceLog();
        EXPECT_EQ(kvLoadBackground(picture.px.data(), c.pictureStep, 20, 10, matte.data(), 0, 255, 0,
                                   c.nullBackground ? nullptr : background.px.data(), 30 * 4, c.bw, c.bh),
                  KV_ERR_FAILURE);
        EXPECT_EQ(picture.px, before);
        EXPECT_EQ(compositionCentreX, -77);
        EXPECT_EQ(compositionCentreY, -78);
        EXPECT_NE(std::string(traceLogText()).find("kvLoadBackground"), std::string::npos);
    }
}

// ------------------------------------------------------- composition ----

struct Composition {
    int W, H;
    Bgra picture, original, layer;
    std::vector<uint8_t> matte;

    Composition(int w, int h, uint32_t seed)
        : W(w), H(h), picture(w, h, 0, 0, 0), original(w, h, 0, 0, 0), layer(w, h, 0, 0, 0), matte(size_t(w) * h, 0) {
        picture.randomise(seed);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) picture.at(x, y)[3] = 255;
        original = picture;
        // Loading a background of the picture's own size records the centre.
        Bgra bg(w, h, 0, 0, 0);
        Bgra scratch = picture;
        EXPECT_EQ(kvLoadBackground(scratch.px.data(), 0, w, h, matte.data(), 0, 255, 0, bg.px.data(), 0, w, h), 0);
    }
    void show(int dx, int dy, double angle, double scale) {
        kvShowImageComposition(picture.px.data(), 0, W, H, matte.data(), 0, 255, 0, layer.px.data(), 0, -1, -1, dx, dy,
                               angle, scale);
    }
    bool untouched(int x, int y) const { return std::equal(picture.at(x, y), picture.at(x, y) + 4, original.at(x, y)); }
};

TEST(ShowImageComposition, IdentityCoversThePictureWhereTheLayerHasContent) {
    Composition c(50, 40, 21);
    c.layer.randomise(22);
    std::mt19937 rng(23);
    for (auto& v : c.matte) v = uint8_t(rng());
    for (int y = 0; y < c.H; ++y)
        for (int x = 0; x < c.W; ++x)
            if ((x + y) % 3 == 0) c.layer.at(x, y)[3] = 0;
    c.show(0, 0, 0.0, 1.0);
    for (int y = 0; y < c.H; ++y)
        for (int x = 0; x < c.W; ++x) {
            if (c.layer.at(x, y)[3] == 0) {
                ASSERT_TRUE(c.untouched(x, y)) << x << "," << y;
                continue;
            }
            for (int ch = 0; ch < 3; ++ch)
                ASSERT_EQ(c.picture.at(x, y)[ch],
                          blendRef(c.original.at(x, y)[ch], c.layer.at(x, y)[ch], c.matte[size_t(y) * c.W + x]))
                    << x << "," << y;
            ASSERT_EQ(c.picture.at(x, y)[3], 255);
        }
}

// A square layer turned by 45 degrees: the output keeps the layer's size, the
// corners outside the turned layer stay empty and are not blended.
TEST(ShowImageComposition, QuarterTurnOfASquareKeepsTheLayerSize) {
    const auto t = kvtools::turnLayer(61, 61, 45.0, 1.0);
    EXPECT_EQ(t.width, 61);
    EXPECT_EQ(t.height, 61);
    Composition c(61, 61, 31);
    c.layer = Bgra(61, 61, 5, 6, 7, 255);
    c.show(0, 0, 45.0, 1.0);
    for (auto [x, y] : {std::pair{0, 0}, {60, 0}, {0, 60}, {60, 60}, {5, 5}, {55, 4}})
        EXPECT_TRUE(c.untouched(x, y)) << x << "," << y;
    const uint8_t layerColour[3] = {5, 6, 7};
    for (auto [x, y] : {std::pair{30, 30}, {30, 2}, {2, 30}, {58, 30}, {30, 58}, {15, 15}})
        EXPECT_TRUE(sameColour(c.picture.at(x, y), layerColour)) << x << "," << y;
}

TEST(ShowImageComposition, HalfScaleIsCentredOnTheRecordedCentrePlusOffset) {
    struct Case {
        int dx, dy;
        int x0, y0;  // the output's top-left on the picture
    };
    // 100 x 100, centre 49: output 50 x 50 at 49 - 24 = 25.
    const Case cases[] = {{0, 0, 25, 25}, {10, -5, 35, 20}};
    for (const auto& k : cases) {
        Composition c(100, 100, 41);
        c.layer = Bgra(100, 100, 9, 8, 7, 255);
        c.show(k.dx, k.dy, 0.0, 0.5);
        const uint8_t layerColour[3] = {9, 8, 7};
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                const bool inside = x >= k.x0 && x < k.x0 + 50 && y >= k.y0 && y < k.y0 + 50;
                if (inside) ASSERT_TRUE(sameColour(c.picture.at(x, y), layerColour)) << x << "," << y;
                else ASSERT_TRUE(c.untouched(x, y)) << x << "," << y;
            }
    }
}

// An offset that moves the output partly off the picture blends the
// overlapping part only, with the layer's matching columns.
TEST(ShowImageComposition, OffsetPartlyOffThePicture) {
    Composition c(80, 30, 51);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x) {
            uint8_t* p = c.layer.at(x, y);
            p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 3, p[3] = 255;
        }
    c.show(50, -10, 0.0, 1.0);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x) {
            if (x < 50 || y >= 20) {
                ASSERT_TRUE(c.untouched(x, y)) << x << "," << y;
                continue;
            }
            const uint8_t want[3] = {uint8_t(x - 50), uint8_t(y + 10), 3};
            ASSERT_TRUE(sameColour(c.picture.at(x, y), want)) << x << "," << y;
        }
}

TEST(ShowImageComposition, FailuresLeaveThePictureUntouched) {
    Composition c(20, 20, 61);
    c.layer = Bgra(20, 20, 1, 1, 1, 255);
    c.show(0, 0, std::nan(""), 1.0);
    c.show(0, 0, 0.0, INFINITY);
    kvShowImageComposition(c.picture.px.data(), 0, 20, 20, c.matte.data(), 0, 255, 0, nullptr, 0, 0, 0, 0, 0, 0.0, 1.0);
    kvShowImageComposition(c.picture.px.data(), 40, 20, 20, c.matte.data(), 0, 255, 0, c.layer.px.data(), 0, 0, 0, 0, 0,
                           0.0, 1.0);
    c.show(100000, 0, 0.0, 1.0);  // wholly off the picture
    c.show(0, 0, 30.0, 0.0);      // nothing left to show
    EXPECT_EQ(c.picture.px, c.original.px);
}

}  // namespace
