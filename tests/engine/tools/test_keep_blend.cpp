/*
 * Checks three tools that work on 4-byte pixels: an opacity blend of two pictures, a desaturation
 * steered by a mask, and a merge that multiplies colours by a mask. The blend is compared with its
 * float formula. The desaturation is judged through OpenCV's own HLS conversion, measuring
 * saturation before and after the call. All of them must leave the fourth byte of a pixel alone,
 * and several tests add spare bytes to the rows to catch writes past the width.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "kv_tools.h"
#include "tools/keep_blend.h"

namespace {

std::vector<uint8_t> randomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = uint8_t(rng());
    return v;
}

TEST(KeepBlend, OpacityMixesWithTruncation) {
    struct Case {
        float opacity;
        uint8_t view, second, out;
    } cases[] = {
        {0.5f, 100, 201, 150}, {0.0f, 100, 201, 100}, {1.0f, 100, 201, 201}, {0.25f, 0, 255, 63},
        {0.5f, 255, 255, 255}, {0.5f, 0, 1, 0},       {1.5f, 0, 255, 255},   {-1.0f, 0, 255, 0},
    };
    // Fractions are cut, not rounded: 0.25 * 255 = 63.75 gives 63, and 100 mixed half and half
    // with 201 is 150.5 and gives 150. Opacities of 1.5 and -1 give the same bytes as 1 and 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opacity);
        // The view holds two pixels but the call names a width of 1, so the second pixel must
        // survive.
        std::vector<uint8_t> view = {c.view, c.view, c.view, 17, 1, 2, 3, 4};
        const std::vector<uint8_t> second = {c.second, c.second, c.second, 99};
        kvShowKeepBlend(view.data(), 8, 1, 1, second.data(), 4, nullptr, 0, c.opacity);
        EXPECT_EQ(view[0], c.out);
        EXPECT_EQ(view[1], c.out);
        EXPECT_EQ(view[2], c.out);
        EXPECT_EQ(view[3], 17);
        EXPECT_EQ(view[4], 1);  // past the width
    }
}

TEST(KeepBlend, AgreesWithSinglePrecisionDefinition) {
    // The two pictures have different steps, 128 and 124 bytes, so using one step for both would
    // misplace every row after the first.
    const int w = 31, h = 13, vs = w * 4 + 4, ss = w * 4;
    auto view = randomBytes(size_t(vs) * h, 1);
    const auto second = randomBytes(size_t(ss) * h, 2);
    const auto before = view;
    const float op = 0.37f;
    kvShowKeepBlend(view.data(), vs, w, h, second.data(), ss, nullptr, 0, op);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                const size_t iv = size_t(y) * vs + x * 4 + c, is = size_t(y) * ss + x * 4 + c;
                // The expected value is worked out in float, as a double could land on the other
                // side of a whole number before int() cuts it.
                const int expect = c == 3 ? before[iv] : int(float(second[is]) * op + float(before[iv]) * (1.0f - op));
                ASSERT_EQ(view[iv], expect);
            }
}

// Saturation of each pixel as the 8-bit HLS conversion reports it, reading
// the first byte as red.
std::vector<int> saturations(const std::vector<uint8_t>& bgra, int w, int h) {
    // cv::Mat takes no const data, hence the cast; the pixels are only read, because both
    // conversions write to other matrices.
    cv::Mat four(h, w, CV_8UC4, const_cast<uint8_t*>(bgra.data())), three, hls;
    cv::cvtColor(four, three, cv::COLOR_RGBA2RGB);
    cv::cvtColor(three, hls, cv::COLOR_RGB2HLS_FULL);
    std::vector<int> s;
    // HLS pixels are stored as H, L, S, so index 2 is the saturation.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.push_back(hls.at<cv::Vec3b>(y, x)[2]);
    return s;
}

struct Colours {
    int w, h;
    std::vector<uint8_t> bgra, mask;
};

Colours saturatedColours(int w, int h, uint8_t maskValue) {
    Colours c{w, h, std::vector<uint8_t>(size_t(w) * h * 4), std::vector<uint8_t>(size_t(w) * h, maskValue)};
    std::mt19937 rng(3);
    // The three colour ranges do not overlap: 0..59, 80..179 and 200..255. The spread is therefore
    // at least 141, which leaves plenty of saturation to lose and keeps the order of the channels
    // fixed.
    for (size_t i = 0; i < c.bgra.size(); i += 4) {
        c.bgra[i + 0] = uint8_t(rng() % 60);
        c.bgra[i + 1] = uint8_t(80 + rng() % 100);
        c.bgra[i + 2] = uint8_t(200 + rng() % 56);
        c.bgra[i + 3] = uint8_t(rng());
    }
    return c;
}

TEST(Desaturation, StrengthZeroKeepsSaturationEverywhere) {
    Colours c = saturatedColours(40, 10, 0);
    // With 400 pixels the index wraps past 255, so each mask value occurs at least once.
    for (size_t i = 0; i < c.mask.size(); ++i) c.mask[i] = uint8_t(i);
    Colours marked = c;
    // A mask of 255 keeps the saturation even at strength 1, which gives a second way to reach the
    // plain round trip.
    for (auto& m : marked.mask) m = 255;
    EXPECT_EQ(kvDesaturation(c.bgra.data(), 160, 40, 10, c.mask.data(), 40, 0.0f), 1);
    kvDesaturation(marked.bgra.data(), 160, 40, 10, marked.mask.data(), 40, 1.0f);
    // With nothing desaturated both are the plain round trip.
    EXPECT_EQ(c.bgra, marked.bgra);
}

TEST(Desaturation, FullStrengthByMaskValue) {
    struct Case {
        uint8_t mask;
        double keptFraction;  // of the saturation
        double tolerance;
    } cases[] = {{0, 0.0, 0.0}, {254, 0.9844, 0.03}, {128, 0.0638, 0.03}, {255, 1.0, 0.02}, {1, 1.0, 0.02}};
    // At full strength the kept share is about (mask / 255) to the fourth power: 254 keeps 0.984
    // and 128 keeps about 0.064. Mask 1 is the exception: it keeps everything, like 255, although
    // the power would be nearly 0.
    for (const auto& k : cases) {
        SCOPED_TRACE(int(k.mask));
        Colours c = saturatedColours(16, 4, k.mask);
        const auto before = c.bgra;
        const auto sBefore = saturations(before, 16, 4);
        EXPECT_EQ(kvDesaturation(c.bgra.data(), 64, 16, 4, c.mask.data(), 16, 1.0f), 1);
        const auto sAfter = saturations(c.bgra, 16, 4);
        for (size_t i = 0; i < sAfter.size(); ++i) {
            // With no saturation left the three colour bytes must be equal.
            if (k.mask == 0) {
                EXPECT_EQ(c.bgra[i * 4], c.bgra[i * 4 + 1]);
                EXPECT_EQ(c.bgra[i * 4 + 1], c.bgra[i * 4 + 2]);
            }
            // The tolerance is a share of the full scale plus one level for rounding, so 0.03
            // allows 8.65 levels.
            EXPECT_NEAR(sAfter[i], sBefore[i] * k.keptFraction, 255 * k.tolerance + 1) << i;
            EXPECT_EQ(c.bgra[i * 4 + 3], before[i * 4 + 3]);
        }
    }
}

TEST(Desaturation, FactorFollowsTheFourthPowerOfAlpha) {
    EXPECT_FLOAT_EQ(kvtools::desaturationFactor(255, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(kvtools::desaturationFactor(0, 1.0f), 0.0f);
    // Strength scales the loss, not the result: 1 - 0.3 * (1 - 0) = 0.7.
    EXPECT_FLOAT_EQ(kvtools::desaturationFactor(0, 0.3f), 0.7f);
    EXPECT_NEAR(kvtools::desaturationFactor(254, 1.0f), 0.98438, 1e-4);
    EXPECT_FLOAT_EQ(kvtools::desaturationFactor(100, 0.0f), 1.0f);
}

TEST(Desaturation, RowsPastTheWidthAndBadArguments) {
    Colours c = saturatedColours(8, 3, 0);
    // Eight pixels take 32 of the 40 bytes in a row; the other 8 hold 0xEE and are checked after
    // the call.
    std::vector<uint8_t> wide(size_t(40) * 3, 0xEE);
    for (int y = 0; y < 3; ++y)
        for (int i = 0; i < 32; ++i) wide[size_t(y) * 40 + i] = c.bgra[size_t(y) * 32 + i];
    EXPECT_EQ(kvDesaturation(wide.data(), 40, 8, 3, c.mask.data(), 8, 0.5f), 1);
    for (int y = 0; y < 3; ++y)
        for (int i = 32; i < 40; ++i) EXPECT_EQ(wide[size_t(y) * 40 + i], 0xEE);
    EXPECT_EQ(kvDesaturation(nullptr, 32, 8, 3, c.mask.data(), 8, 0.5f), KV_ERR_FAILURE);
    EXPECT_EQ(kvDesaturation(wide.data(), 40, 8, 3, nullptr, 8, 0.5f), KV_ERR_FAILURE);
}

TEST(AlphaMerge, MultipliesColoursByTheMaskAndOpensIt) {
    std::vector<uint8_t> colour = {10, 20, 30, 40, 10, 20, 30, 40, 200, 100, 3, 7};
    std::vector<uint8_t> mask = {0, 1, 2};
    EXPECT_EQ(kvtools::kvAlphaMerge(colour.data(), 12, 3, 1, mask.data(), 3), 1);
    // Products keep only their low byte: 200 * 2 = 400 becomes 144, not 255. A mask of 0 blacks
    // the colours out and 1 leaves them as they are. The mask itself ends at 255 throughout.
    const std::vector<uint8_t> expect = {0, 0, 0, 40, 10, 20, 30, 40, 144, 200, 6, 7};
    EXPECT_EQ(colour, expect);
    for (uint8_t m : mask) EXPECT_EQ(m, 255);
}

}  // namespace
