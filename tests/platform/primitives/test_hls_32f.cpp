// RGB to HLS and back on interleaved float pixels against the textbook
// definition in double precision, every channel on the 0..1 scale.
#include <algorithm>
#include <array>
#include <cmath>

#include "kit_planes.h"
#include "platform/primitives/hls_32f.h"

namespace {

using kittest::Plane;
using Triple = std::array<double, 3>;

// L = (max + min) / 2; S = (max - min) / (max + min) up to L = 1/2, else
// (max - min) / (2 - max - min); H in sixths of a turn from the largest
// channel, as a fraction of the turn in [0, 1); grey has H = S = 0.
Triple referenceHls(const Triple& rgb) {
    const double r = rgb[0], g = rgb[1], b = rgb[2];
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double l = (mx + mn) / 2.0, delta = mx - mn;
    if (delta == 0.0) return {0.0, l, 0.0};
    const double s = l <= 0.5 ? delta / (mx + mn) : delta / (2.0 - mx - mn);
    double h = r == mx ? (g - b) / delta : g == mx ? 2.0 + (b - r) / delta : 4.0 + (r - g) / delta;
    h /= 6.0;
    if (h < 0.0) h += 1.0;
    return {h, l, s};
}

Triple colourAt(int i, int y) {
    const uint32_t m = kittest::mix(i, y);
    // Quarter steps make greys, ties between channels and L exactly 1/2.
    return {double(m % 5) / 4.0, double((m >> 3) % 256) / 255.0, double((m >> 11) % 5) / 4.0};
}

TEST(Hls32f, ForwardMatchesTheDefinitionAndTheWayBackRestoresTheColour) {
    for (const auto& shape : kittest::shapes()) {
        SCOPED_TRACE(testing::Message() << shape);
        Plane<float> rgb(shape.width, shape.height, shape.pad, 3), hls(shape.width, shape.height, shape.pad + 1, 3),
            back(shape.width, shape.height, shape.pad + 2, 3);
        rgb.fill([](int i, int y) { return float(colourAt(i / 3, y)[size_t(i % 3)]); });
        ASSERT_EQ(kvp::rgbToHls32fC3(rgb.data(), rgb.step, hls.data(), hls.step, rgb.roi()), kvp::kOk);
        ASSERT_EQ(kvp::hlsToRgb32fC3(hls.data(), hls.step, back.data(), back.step, rgb.roi()), kvp::kOk);
        for (int y = 0; y < shape.height; ++y)
            for (int x = 0; x < shape.width; ++x) {
                const Triple in{rgb.get(3 * x, y), rgb.get(3 * x + 1, y), rgb.get(3 * x + 2, y)};
                const Triple expected = referenceHls(in);
                // Single precision: the hue divides by max - min and the
                // saturation by min(max + min, 2 - max - min), which scale
                // its rounding errors.
                const double mx = std::max({in[0], in[1], in[2]}), mn = std::min({in[0], in[1], in[2]});
                const double hueTolerance = mx > mn ? 1e-6 / (mx - mn) : 1e-6;
                const double satTolerance = mx > mn ? 1e-6 / std::min(mx + mn, 2.0 - mx - mn) : 1e-6;
                ASSERT_NEAR(hls.get(3 * x, y), expected[0], hueTolerance) << "hue";
                ASSERT_NEAR(hls.get(3 * x + 1, y), expected[1], 1e-6) << "lightness";
                ASSERT_NEAR(hls.get(3 * x + 2, y), expected[2], satTolerance) << "saturation";
                for (int c = 0; c < 3; ++c) ASSERT_NEAR(back.get(3 * x + c, y), in[size_t(c)], 4e-6) << "channel " << c;
            }
        EXPECT_TRUE(hls.paddingUntouched() && back.paddingUntouched());
    }
}

// Worked colours: red (0, 1/2, 1), a dark cyan (1/2, 1/4, 1), grey 0.3
// (0, 0.3, 0), a pale blue above L = 1/2.
TEST(Hls32f, WorkedColours) {
    const struct {
        Triple rgb, hls;
    } cases[] = {{{1, 0, 0}, {0, 0.5, 1}},
                 {{0, 0.5, 0.5}, {0.5, 0.25, 1}},
                 {{0.3, 0.3, 0.3}, {0, 0.3, 0}},
                 {{0.5, 0.5, 1.0}, {2.0 / 3.0, 0.75, 1}},
                 {{1, 0, 1}, {5.0 / 6.0, 0.5, 1}}};
    Plane<float> rgb(5, 1, 0, 3), hls(5, 1, 0, 3);
    rgb.fill([&](int i, int) { return float(cases[i / 3].rgb[size_t(i % 3)]); });
    ASSERT_EQ(kvp::rgbToHls32fC3(rgb.data(), rgb.step, hls.data(), hls.step, rgb.roi()), kvp::kOk);
    for (int k = 0; k < 5; ++k)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(hls.get(3 * k + c, 0), cases[k].hls[size_t(c)], 1e-6) << k << "/" << c;
}

TEST(Hls32f, RefusesAStepShorterThanThePixels) {
    Plane<float> a(4, 1, 0, 3), b(4, 1, 0, 3);
    EXPECT_EQ(kvp::rgbToHls32fC3(a.data(), 40, b.data(), b.step, a.roi()), kvp::kErrStep);
    EXPECT_EQ(kvp::hlsToRgb32fC3(nullptr, a.step, b.data(), b.step, a.roi()), kvp::kErrNullPtr);
}

}  // namespace
