/*
 * Renders random pictures through the alpha views and compares each byte with arithmetic spelled
 * out in plain loops. A scene owns a picture and a mask with padded rows; a test overwrites the
 * bytes it cares about, renders in place, then reads the same buffer back. Since rendering
 * destroys its input, tests that need the old pixels copy them first. The parameterised tests go
 * through the whole path twice, once with the baseline row loops and once with the AVX2 ones, and
 * expect the same bytes from both.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "kv_tools.h"
#include "platform/primitives/wide_rows.h"
#include "tools/show_image_alpha.h"

namespace {

// A pixel's four bytes, B, G, R, A, for comparing as a whole.
std::vector<int> bgra(const uint8_t* p) { return {p[0], p[1], p[2], p[3]}; }

// (a * b) / 256, halves to even, written out longhand.
int div256Even(int a, int b) {
    const int v = a * b;
    int q = v / 256;
    const int rem = v % 256;
    // Only an exact half looks at q: 1 * 128 leaves q = 0, which is even and stays 0, while 3 *
    // 128 = 384 leaves q = 1, which is odd and becomes 2.
    if (rem > 128 || (rem == 128 && (q & 1))) ++q;
    return q;
}

// Both strides are wider than the pixels they hold, 8 bytes more for the view and 3 for the mask,
// so a loop that steps by width instead of stride lands on wrong bytes from the second row on.
struct Scene {
    int w, h, viewStep, maskStep;
    std::vector<uint8_t> view, mask;
    bool wideRows = false;  // the AVX2 build of the row loops, or the baseline

    // One generator fills the view and then the mask, padding included, so size and seed fix every
    // byte. Two scenes built with the same arguments are therefore equal, which the comparison of
    // modes 3 and 6 relies on.
    Scene(int width, int height, uint32_t seed) : w(width), h(height), viewStep(width * 4 + 8), maskStep(width + 3) {
        std::mt19937 rng(seed);
        view.resize(size_t(viewStep) * h);
        mask.resize(size_t(maskStep) * h);
        for (auto& v : view) v = uint8_t(rng());
        for (auto& v : mask) v = uint8_t(rng());
    }
    // Applies viewStep whatever vector it is given, so it suits the view and copies with the same
    // layout, not the mask. It needs a mutable vector, which is why the tests index their const
    // copies by hand.
    uint8_t* px(std::vector<uint8_t>& v, int x, int y) { return v.data() + size_t(y) * viewStep + x * 4; }
    uint8_t m(int x, int y) const { return mask[size_t(y) * maskStep + x]; }
    // Renders over the view in place and returns the call's result. With the defaults for hi, lo,
    // feather and shift the matte is the mask itself; with neither rgb nor checker, the composite
    // modes have no background to use.
    int show(int mode, const uint8_t* rgb = nullptr, bool checker = false, float zoom = 1.0f, int phaseX = 0,
             int phaseY = 0, uint8_t hi = 255, uint8_t lo = 0, float feather = 0.0f, int shift = 0) {
        return kvtools::showImageAlpha(view.data(), viewStep, w, h, phaseX, phaseY, mask.data(), maskStep, hi, lo,
                                       feather, shift, mode, rgb, checker, zoom, wideRows);
    }
};

// Tests whose pixels come from the row loops run on both of their builds.
class RowBuilds : public testing::TestWithParam<bool> {
protected:
    // A skip in SetUp keeps the test body from running, so no AVX2 instruction is reached on a
    // processor that lacks it.
    void SetUp() override {
        if (GetParam() && !kvp::hasWideRows()) GTEST_SKIP() << "no AVX2 here";
    }
    // Scenes for RowBuilds tests have to come from here: one constructed directly keeps wideRows
    // false and would test the baseline twice.
    Scene scene(int width, int height, uint32_t seed) const {
        Scene s(width, height, seed);
        s.wideRows = GetParam();
        return s;
    }
};
INSTANTIATE_TEST_SUITE_P(ShowImageAlpha, RowBuilds, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Avx2" : "Baseline"; });

// The export has no parameter for the build, so its choice is checked by its output. The copy is
// taken before either rendering, as both must start from the same pixels; 33 pixels are four
// groups of eight and one left over.
TEST(ShowImageAlpha, ExportRendersWithTheProcessorsBuild) {
    Scene viaExport(33, 5, 13);
    Scene direct = viaExport;
    direct.wideRows = kvp::hasWideRows();
    EXPECT_EQ(kvShowImageAlpha(viaExport.view.data(), viaExport.viewStep, 33, 5, 0, 0, viaExport.mask.data(),
                               viaExport.maskStep, 255, 0, 0, 0, 1, nullptr, false, 1),
              1);
    direct.show(1);
    EXPECT_EQ(viaExport.view, direct.view);
}

// An unknown mode counts as success, not as an error: the result is 1 and the whole buffer,
// padding included, stays as it was.
TEST(ShowImageAlpha, ModesOutsideOneToSixRenderNothing) {
    for (int mode : {0, 7, -1, 100}) {
        Scene s(9, 7, 1);
        const auto before = s.view;
        EXPECT_EQ(s.show(mode), 1);
        EXPECT_EQ(s.view, before);
    }
}

// Red marks 0 and green 255; everything between is blue, the mark 1 and soft values alike. The
// random fourth byte of each pixel must come out as 255.
TEST_P(RowBuilds, TrimapColours) {
    struct Case {
        uint8_t mask;
        uint8_t b, g, r;
    } cases[] = {
        {0, 0, 0, 255}, {1, 255, 0, 0}, {126, 255, 0, 0}, {200, 255, 0, 0}, {77, 255, 0, 0}, {255, 0, 255, 0},
    };
    Scene s = scene(6, 1, 2);
    for (int i = 0; i < 6; ++i) s.mask[size_t(i)] = cases[i].mask;
    EXPECT_EQ(s.show(2), 1);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(int(cases[i].mask));
        EXPECT_THAT(bgra(s.px(s.view, i, 0)), testing::ElementsAre(cases[i].b, cases[i].g, cases[i].r, 255));
    }
}

TEST_P(RowBuilds, TintDarkensToSevenEighthsAndMarksByClass) {
    struct Case {
        uint8_t mask;
        uint8_t in;  // B = G = R = in
        uint8_t b, g, r;
    } cases[] = {
        // 7/8 with halves to even: 4 -> 3.5 -> 4, 12 -> 10.5 -> 10, 255 -> 223.125 -> 223
        {126, 4, 4 + 85, 4, 4},     {0, 12, 10 + 85, 10, 10},       {1, 12, 10, 10, 10 + 85},
        {255, 12, 10, 10 + 85, 10}, {77, 12, 10, 10 + 85, 10 + 85}, {200, 255, 255, 223, 223},  // saturates at 255
    };
    Scene s = scene(6, 1, 3);
    for (int i = 0; i < 6; ++i) {
        s.mask[size_t(i)] = cases[i].mask;
        uint8_t* p = s.px(s.view, i, 0);
        p[0] = p[1] = p[2] = cases[i].in;
        // A different fourth byte for each pixel shows that the tint passes it through from the
        // same pixel, where the trimap sets it to 255.
        p[3] = uint8_t(10 + i);
    }
    EXPECT_EQ(s.show(1), 1);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(int(cases[i].mask));
        EXPECT_THAT(bgra(s.px(s.view, i, 0)), testing::ElementsAre(cases[i].b, cases[i].g, cases[i].r, 10 + i));
    }
}

// c * 7 / 8, halves to even, written out longhand.
int sevenEighthsEven(int c) {
    const int v = 7 * c;
    int q = v / 8;
    const int rem = v % 8;
    // The same tie rule in eighths: c = 4 gives 28, q = 3 with 4 left, odd, so 4; c = 12 gives 84,
    // q = 10 with 4 left, even, so 10.
    if (rem > 4 || (rem == 4 && (q & 1))) ++q;
    return q;
}

// Every mask byte against every channel byte, each channel with its own
// value so that a channel taken for another shows; rows whose width is no
// whole number of the eight pixels done at once.
TEST_P(RowBuilds, TintOfEveryMaskByteAndChannelByte) {
    // 775 is 96 * 8 + 7, which leaves seven pixels after the whole groups, and more than three
    // times 256, so each channel runs through all its byte values in every row.
    const int kWidth = 775;  // rows taken in parts, and a row's last few pixels one at a time
    Scene s = scene(kWidth, 256, 14);
    for (int a = 0; a < 256; ++a)
        for (int i = 0; i < kWidth; ++i) {
            s.mask[size_t(a) * s.maskStep + i] = uint8_t(a);
            uint8_t* p = s.px(s.view, i, a);
            // Stepping by 37 still reaches every byte value in 256 pixels, because 37 is odd and
            // shares no factor with 256.
            p[0] = uint8_t(i), p[1] = uint8_t(255 - i), p[2] = uint8_t(i * 37), p[3] = uint8_t(i ^ a);
        }
    const auto before = s.view;
    ASSERT_EQ(s.show(1), 1);
    for (int a = 0; a < 256; ++a) {
        // Even bytes are computed pixels or COMPUTE marks (blue); 1 is CUT
        // (red), 255 KEEP (green), any other odd byte a user mark (both).
        const bool blue = a % 2 == 0, red = a % 2 == 1 && a != 255, green = a % 2 == 1 && a != 1;
        // In B, G, R order, like the pixels. A user mark such as 77 gets both green and red, so 85
        // goes to two channels.
        const int add[3] = {blue ? 85 : 0, green ? 85 : 0, red ? 85 : 0};
        for (int i = 0; i < kWidth; ++i) {
            const uint8_t* in = before.data() + size_t(a) * s.viewStep + i * 4;
            const uint8_t* out = s.px(s.view, i, a);
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(out[c], std::min(255, sevenEighthsEven(in[c]) + add[c])) << "mask " << a << " byte " << i;
            ASSERT_EQ(out[3], in[3]);
        }
    }
}

TEST_P(RowBuilds, MatteAsGrey) {
    Scene s = scene(13, 5, 4);
    EXPECT_EQ(s.show(5), 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 13; ++x) {
            const uint8_t* p = s.px(s.view, x, y);
            ASSERT_EQ(p[0], s.m(x, y));
            ASSERT_EQ(p[1], s.m(x, y));
            ASSERT_EQ(p[2], s.m(x, y));
            ASSERT_EQ(p[3], 255);
        }
}

TEST_P(RowBuilds, ColourCompositesDivideBy256WithHalvesToEven) {
    const uint8_t rgb[3] = {30, 140, 255};
    for (int mode : {3, 4, 6}) {
        SCOPED_TRACE(mode);
        Scene s = scene(37, 11, 5);
        const auto before = s.view;
        EXPECT_EQ(s.show(mode, rgb), 1);
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) {
                const int a = s.m(x, y);
                // Mode 4 shows what the mask removes, so the picture's weight is the inverse of
                // the mask value; modes 3 and 6 use the value directly.
                const int wPic = mode == 4 ? 255 - a : a;
                const uint8_t* in = before.data() + size_t(y) * s.viewStep + x * 4;
                const uint8_t* out = s.px(s.view, x, y);
                for (int c = 0; c < 3; ++c) {
                    // The colour arrives as R, G, B while pixels are B, G, R, hence the reversed
                    // index.
                    const int col = rgb[2 - c];
                    // Each product is rounded before the sum, and rounding the sum once could
                    // differ by one. Picture 100 at weight 128 gives 50 exactly; colour 255 at
                    // weight 127 gives 32385 / 256 = 126.504, so 127; together 177.
                    const int expect = std::min(255, div256Even(in[c], wPic) + div256Even(col, 255 - wPic));
                    ASSERT_EQ(out[c], expect) << x << "," << y << " c" << c;
                }
                ASSERT_EQ(out[3], 255);
            }
    }
}

TEST_P(RowBuilds, FullWeightWhiteRendersAs254) {
    Scene s = scene(1, 1, 6);
    s.mask[0] = 255;
    uint8_t* p = s.px(s.view, 0, 0);
    p[0] = p[1] = p[2] = 255;
    const uint8_t black[3] = {0, 0, 0};
    // The weights add up to 255 but are divided by 256: 255 * 255 = 65025 = 254 * 256 + 1, which
    // rounds to 254, and black adds nothing.
    s.show(3, black);
    EXPECT_EQ(p[0], 254);
    EXPECT_EQ(p[1], 254);
    EXPECT_EQ(p[2], 254);
}

// The sides follow 8 / zoom with the fraction dropped and never less than 3: 0.3 gives 26.67, so
// 26, and 4 gives 2, raised to 3. Zero, negative and NaN zooms also give 3, while a tiny positive
// zoom stops at 1 << 30 instead of overflowing an int.
TEST(ShowImageAlpha, CheckerboardSquareSide) {
    const struct {
        float zoom;
        int side;
    } cases[] = {
        {0.5f, 16},        {4.0f, 3},  {1.0f, 8},
        {2.0f, 4},         {3.0f, 3},  {0.3f, 26},
        {0.0f, 3},         {-2.0f, 3}, {std::numeric_limits<float>::quiet_NaN(), 3},
        {1e-30f, 1 << 30},
    };
    for (const auto& c : cases) EXPECT_EQ(kvtools::checkerSide(c.zoom), c.side) << c.zoom;
}

TEST_P(RowBuilds, CheckerboardBlendTruncatesAndKeepsAlpha) {
    const struct {
        int mode;
        float zoom;
        int phaseX, phaseY;
    } cases[] = {{3, 1.0f, 0, 0}, {4, 0.5f, 5, 9}, {6, 4.0f, 2, 1}, {3, 0.0f, 7, 3}, {4, -1.0f, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " zoom " << c.zoom);
        Scene s = scene(41, 23, 7);
        const auto before = s.view;
        EXPECT_EQ(s.show(c.mode, nullptr, true, c.zoom, c.phaseX, c.phaseY), 1);
        const int side = kvtools::checkerSide(c.zoom);
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) {
                // The phase shifts the grid before the division. With zoom 0.5 the side is 16, so
                // phaseX 5 puts the first vertical edge at x = 11 and phaseY 9 the first
                // horizontal one at y = 7.
                const int row = (y + c.phaseY) / side, col = (x + c.phaseX) / side;
                const float grey = (row % 2) == (col % 2) ? 255.0f : 160.0f;
                const float w = float(s.m(x, y)) / 255.0f;
                const uint8_t* in = before.data() + size_t(y) * s.viewStep + x * 4;
                const uint8_t* out = s.px(s.view, x, y);
                for (int ch = 0; ch < 3; ++ch) {
                    const float pic = float(in[ch]);
                    // Compared exactly after truncation, so the form of this float expression
                    // matters: a rearranged one may land just below a whole number and come out
                    // one lower.
                    const float v = c.mode == 4 ? pic * (1.0f - w) + grey * w : pic * w + grey * (1.0f - w);
                    ASSERT_EQ(out[ch], int(v)) << x << "," << y;
                }
                ASSERT_EQ(out[3], in[3]);
            }
    }
}

TEST_P(RowBuilds, CheckerSquaresFollowThePicture) {
    // Rendering a view panned by 5 pixels equals the shifted part of the
    // unpanned rendering.
    Scene whole = scene(30, 12, 8);
    for (auto& v : whole.mask) v = 0;  // pure checkerboard in mode 3
    Scene panned = whole;
    whole.show(3, nullptr, true, 1.0f, 0, 0);
    panned.w = 25;
    // Dropping 20 bytes at the front moves every row five pixels left while the stride stays the
    // same. The resize then restores the length, so the last row still has its full stride. The
    // mask needs no shift, being zero throughout.
    panned.view.erase(panned.view.begin(), panned.view.begin() + 5 * 4);
    panned.view.resize(whole.view.size());
    panned.show(3, nullptr, true, 1.0f, 5, 0);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 25; ++x) ASSERT_EQ(panned.px(panned.view, x, y)[1], whole.px(whole.view, x + 5, y)[1]);
}

TEST_P(RowBuilds, MatteModesUseTheAdjustedMatteAndNeverWriteTheMask) {
    Scene s = scene(50, 40, 9);
    const auto maskBefore = s.mask;
    // Mode 5 shows the adjusted matte: compare with kvScaleAlpha on a copy.
    std::vector<uint8_t> matte(size_t(s.w) * s.h);
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) matte[size_t(y) * s.w + x] = s.m(x, y);
    // The copy is packed without padding, so its stride is the width. It gets the same hi, lo,
    // feather and shift as the rendering below, which makes the two mattes comparable byte for
    // byte.
    kvScaleAlpha(matte.data(), s.w, s.w, s.h, 200, 50, 0.1f, 3, 0);
    EXPECT_EQ(s.show(5, nullptr, false, 1.0f, 0, 0, 200, 50, 0.1f, 3), 1);
    EXPECT_EQ(s.mask, maskBefore);
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) ASSERT_EQ(s.px(s.view, x, y)[0], matte[size_t(y) * s.w + x]);
}

TEST_P(RowBuilds, ModesThreeAndSixRenderAlike) {
    const uint8_t rgb[3] = {10, 20, 30};
    for (bool checker : {false, true}) {
        // Equal seeds give both scenes equal pixels and masks, leaving the mode as the only
        // difference between the renderings.
        Scene a = scene(17, 9, 10), b = scene(17, 9, 10);
        a.show(3, rgb, checker, 0.7f, 3, 4, 220, 20, 0.05f, -2);
        b.show(6, rgb, checker, 0.7f, 3, 4, 220, 20, 0.05f, -2);
        EXPECT_EQ(a.view, b.view);
    }
}

TEST_P(RowBuilds, BytesPastTheWidthStayUntouched) {
    const uint8_t rgb[3] = {1, 2, 3};
    for (int mode = 1; mode <= 6; ++mode) {
        Scene s = scene(7, 5, 11);
        const auto before = s.view;
        // Mode 4 runs over the checkerboard and the others with the colour, so both kinds of
        // background are covered. Pixels fill bytes 0 to 27 of each row and the loop below checks
        // 28 to 35.
        s.show(mode, rgb, mode == 4, 1.0f, 0, 0, 200, 10, 0.1f, 2);
        for (int y = 0; y < s.h; ++y)
            for (int i = s.w * 4; i < s.viewStep; ++i)
                ASSERT_EQ(s.view[size_t(y) * s.viewStep + i], before[size_t(y) * s.viewStep + i]) << mode;
    }
}

TEST(ShowImageAlpha, UnusableArgumentsAreRefused) {
    Scene s(5, 5, 12);
    EXPECT_EQ(s.show(3, nullptr, false), KV_ERR_FAILURE);  // colour needed
    EXPECT_EQ(kvShowImageAlpha(nullptr, 20, 5, 5, 0, 0, s.mask.data(), 8, 255, 0, 0, 0, 2, nullptr, false, 1),
              KV_ERR_FAILURE);
    EXPECT_EQ(kvShowImageAlpha(s.view.data(), 28, 5, 5, 0, 0, nullptr, 8, 255, 0, 0, 0, 2, nullptr, false, 1),
              KV_ERR_FAILURE);
    // Five pixels need 20 bytes a row, so a stride of 12 would make rows overlap.
    EXPECT_EQ(kvShowImageAlpha(s.view.data(), 12, 5, 5, 0, 0, s.mask.data(), 8, 255, 0, 0, 0, 2, nullptr, false, 1),
              KV_ERR_FAILURE);
}

}  // namespace
