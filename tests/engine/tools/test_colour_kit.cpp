/*
 * Checks the 8-bit colour primitives: the rounded product, the conversion from RGB to HLS and
 * back, and the status codes for unusable arguments. A small table fixes the bytes expected for
 * known colours, then random pixels are held against a double-precision conversion written out
 * here. The last conversion test runs forward and back in one buffer and bounds the drift. The
 * random generators have fixed seeds, so a failing pixel comes back on the next run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "platform/primitives/composite_8u.h"
#include "platform/primitives/hls_8u.h"
#include "platform/primitives/rounding.h"

namespace {

TEST(ColourKit, ScaledProductRoundsHalvesToEvenForEveryByte) {
    // Half to even sends a tie to the even neighbour: with shift 1, 3*1 is 1.5 and gives 2, and
    // 5*1 is 2.5 and also gives 2.
    for (int shift : {1, 3, 5, 8})
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b)
                ASSERT_EQ(kvp::mulShiftHalfEven32(a, b, shift), kvp::scaleRoundHalfEven(int64_t(a) * b, shift))
                    << a << "*" << b << ">>" << shift;
}

TEST(ColourKit, HlsOfKnownColours) {
    struct Case {
        uint8_t first, second, third;  // read as R, G, B
        uint8_t h, l, s;
    } cases[] = {
        {255, 0, 0, 0, 128, 255},    // red
        {0, 255, 0, 85, 128, 255},   // green: 120 degrees
        {0, 0, 255, 170, 128, 255},  // blue: 240 degrees
        {128, 128, 128, 0, 128, 0},  // grey
        {255, 255, 255, 0, 255, 0}, {0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.first) << "," << int(c.second) << "," << int(c.third));
        // Source and destination start with different fourth bytes, 42 and 99, so a conversion
        // that copied the source's would be caught below.
        const uint8_t src[4] = {c.first, c.second, c.third, 42};
        uint8_t hls[4] = {0, 0, 0, 99};
        ASSERT_EQ(kvp::rgbToHls8uAC4(src, 4, hls, 4, {1, 1}), kvp::kOk);
        EXPECT_EQ(hls[0], c.h);
        // A pure primary has lightness 127.5, so a tolerance of one level is needed for the tie.
        EXPECT_NEAR(hls[1], c.l, 1);
        EXPECT_EQ(hls[2], c.s);
        EXPECT_EQ(hls[3], 99);
    }
}

// The conversion written out in double precision, H scaled 0..255 for 0..360.
void referenceHls(int r, int g, int b, double* h, double* l, double* s) {
    const double R = r / 255.0, G = g / 255.0, B = b / 255.0;
    const double mx = std::max({R, G, B}), mn = std::min({R, G, B});
    *l = (mx + mn) / 2 * 255;
    // Greys leave here because their hue would divide by zero, as would the saturation of black
    // and white.
    if (mx == mn) {
        *h = *s = 0;
        return;
    }
    const double L = (mx + mn) / 2;
    *s = (L <= 0.5 ? (mx - mn) / (mx + mn) : (mx - mn) / (2 - mx - mn)) * 255;
    // Hue counts sixths of the circle from the largest channel: red sits at 0, green at 2, blue at
    // 4. Pure blue gives 4 * 60 = 240 degrees, which scales to 170.
    double hue = R == mx ? (G - B) / (mx - mn) : G == mx ? 2 + (B - R) / (mx - mn) : 4 + (R - G) / (mx - mn);
    hue *= 60;
    // Only the red branch can go negative: (255, 0, 255) gives -1, so -60 degrees, which wraps to
    // 300.
    if (hue < 0) hue += 360;
    *h = hue * 255 / 360;
}

TEST(ColourKit, HlsAgreesWithItsDefinition) {
    const int w = 200, h = 100;
    std::vector<uint8_t> px(size_t(w) * h * 4), out(px.size());
    std::mt19937 rng(8);
    for (auto& v : px) v = uint8_t(rng());
    ASSERT_EQ(kvp::rgbToHls8uAC4(px.data(), w * 4, out.data(), w * 4, {w, h}), kvp::kOk);
    for (size_t i = 0; i < px.size(); i += 4) {
        double hue, l, s;
        referenceHls(px[i], px[i + 1], px[i + 2], &hue, &l, &s);
        // Ties may fall either way between single and double precision.
        ASSERT_LE(std::abs(out[i] - hue), 0.5001) << int(px[i]) << "," << int(px[i + 1]) << "," << int(px[i + 2]);
        ASSERT_LE(std::abs(out[i + 1] - l), 0.5001);
        ASSERT_LE(std::abs(out[i + 2] - s), 0.5001);
    }
}

TEST(ColourKit, HlsRoundTripStaysCloseInPlaceAndKeepsTheFourthByte) {
    // Twelve spare bytes per row make a write past the width visible.
    const int w = 53, h = 7, step = w * 4 + 12;
    std::vector<uint8_t> buf(size_t(step) * h);
    std::mt19937 rng(5);
    for (auto& v : buf) v = uint8_t(rng());
    const auto before = buf;
    ASSERT_EQ(kvp::rgbToHls8uAC4(buf.data(), step, buf.data(), step, {w, h}), kvp::kOk);
    ASSERT_EQ(kvp::hlsToRgb8uAC4(buf.data(), step, buf.data(), step, {w, h}), kvp::kOk);
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < step; ++i) {
            const size_t k = size_t(y) * step + i;
            // Row padding and fourth bytes must come back unchanged. Only the colour bytes may
            // drift, since HLS is rounded to bytes in between.
            if (i >= w * 4 || i % 4 == 3) {
                ASSERT_EQ(buf[k], before[k]);
            } else {
                worst = std::max(worst, std::abs(int(buf[k]) - int(before[k])));
            }
        }
    EXPECT_LE(worst, 4);
}

TEST(ColourKit, UnusableArgumentsAreReported) {
    uint8_t px[8] = {};
    EXPECT_EQ(kvp::rgbToHls8uAC4(nullptr, 4, px, 4, {1, 1}), kvp::kErrNullPtr);
    EXPECT_EQ(kvp::hlsToRgb8uAC4(px, 4, px, 4, {0, 1}), kvp::kErrSize);
    // Two pixels need 8 bytes, so a step of 4 is too short.
    EXPECT_EQ(kvp::hlsToRgb8uAC4(px, 4, px, 4, {2, 1}), kvp::kErrStep);
    const uint8_t bgr[3] = {1, 2, 3};
    EXPECT_EQ(kvp::compositeWithColour8uC4(px, 4, nullptr, 1, {1, 1}, bgr, kvp::WeightOn::Picture), kvp::kErrNullPtr);
}

}  // namespace
