/*
 * Checks conversions between interleaved pixels and planar images (channel copies, YUV, HLS, a
 * sign-bit flip) and the limit on OpenMP threads. The usual path is to fill a small buffer,
 * convert it, look at the plane values, then convert back and compare with the input. OwnedP3
 * supplies the zeroed planes that the converters reach through plain pointers.
 */
#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <memory>
#include <vector>

#include "legacy/colour/host_planes.h"
#include "legacy/colour/p3_image.h"
#include "legacy/colour/thread_limit.h"

using namespace kvlegacy;

namespace {

// Owns three heap planes and exposes them through p, which holds raw pointers only, so the object
// must outlive every use of p. The zero fill gives defined samples to tests that write only some
// pixels.
template <typename T>
struct OwnedP3 {
    std::unique_ptr<GIMG<T>> owned[3];
    P3Image<T> p;
    OwnedP3(int w, int h) {
        for (int i = 0; i < 3; ++i) {
            owned[i] = std::make_unique<GIMG<T>>(w, h);
            p.planes[i] = owned[i].get();
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) owned[i]->roiRow(y)[x] = T(0);
        }
    }
    T at(int i, int x, int y) const { return owned[i]->roiRow(y)[x]; }
};

// Repeats the bytes 0 to 255. At 16 x 16 that makes three cycles, and as 3 and 256 share no
// factor, stepping by 3 from any channel meets each byte value once in 256 samples.
std::vector<uint8_t> allBytes(int width, int height) {
    std::vector<uint8_t> v(size_t(width) * height * 3);
    for (size_t i = 0; i < v.size(); ++i) v[i] = uint8_t(i % 256);
    return v;
}

TEST(HostChannels, EightBitRoundTripsBothScales) {
    const int w = 16, h = 16;  // 768 samples: every byte value
    const auto original = allBytes(w, h);
    std::vector<uint8_t> data = original;
    GIMG<short> plane(w, h);
    for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(kvPSGet1Ch(0, data.data(), w * 3, w, h, &plane, c), 1);
        // Clearing data first means the compared bytes must come from the plane. It also wipes the
        // other channels, hence the reload from original after the comparison.
        std::fill(data.begin(), data.end(), 0);
        ASSERT_EQ(kvPSSet1Ch(0, data.data(), w * 3, w, h, &plane, c), 1);
        for (size_t i = size_t(c); i < data.size(); i += 3) ASSERT_EQ(data[i], original[i]);
        data = original;
    }
    kvPSGet1Ch(0, data.data(), w * 3, w, h, &plane, 0);
    OwnedP3<short> p3(w, h);
    ASSERT_EQ(kvRGBPSToP3(0, data.data(), w * 3, w, h, &p3.p), 1);
    std::fill(data.begin(), data.end(), 0);
    ASSERT_EQ(kvRGBP3ToPS(&p3.p, 0, data.data(), w * 3, w, h), 1);
    EXPECT_EQ(data, original);
}

// Byte samples are stored times 127, so 255 becomes 32385. An index past the last channel reads
// the last one, and a negative index reads the first.
TEST(HostChannels, ScalesClampsAndChannelIndex) {
    std::vector<uint8_t> px = {255, 10, 20};
    GIMG<short> plane(1, 1);
    kvPSGet1Ch(0, px.data(), 3, 1, 1, &plane, 0);
    EXPECT_EQ(plane.roiRow(0)[0], 32385);
    kvPSGet1Ch(0, px.data(), 3, 1, 1, &plane, 7);
    EXPECT_EQ(plane.roiRow(0)[0], 20 * 127);
    kvPSGet1Ch(0, px.data(), 3, 1, 1, &plane, -1);
    EXPECT_EQ(plane.roiRow(0)[0], 255 * 127);
    // 32767 / 127 is about 258, beyond a byte, so the write must stop at 255.
    plane.roiRow(0)[0] = 32767;
    kvPSSet1Ch(0, px.data(), 3, 1, 1, &plane, 1);
    EXPECT_EQ(px[1], 255);
    plane.roiRow(0)[0] = -5;
    kvPSSet1Ch(0, px.data(), 3, 1, 1, &plane, 1);
    EXPECT_EQ(px[1], 0);
    // Samples of 16 bits are not scaled: 32767 passes unchanged and 32768, which does not fit a
    // short, is held to 32767.
    std::vector<uint16_t> px16 = {32768, 32767, 0};
    kvPSGet1Ch(1, px16.data(), 6, 1, 1, &plane, 0);
    EXPECT_EQ(plane.roiRow(0)[0], 32767);
    OwnedP3<short> p3(1, 1);
    kvRGBPSToP3(1, px16.data(), 6, 1, 1, &p3.p);
    EXPECT_EQ(p3.at(0, 0, 0), 32767);
    EXPECT_EQ(p3.at(1, 0, 0), 32767);
}

TEST(Yuv, WhiteAndRedAndTheRoundTrip) {
    OwnedP3<short> p3(1, 1);
    const uint8_t white[3] = {255, 255, 255}, red[3] = {255, 0, 0};
    kvRGBToYUV(white, 3, 1, 1, &p3.p);
    EXPECT_EQ(p3.at(0, 0, 0), 32640);
    EXPECT_EQ(p3.at(1, 0, 0), 0);
    EXPECT_EQ(p3.at(2, 0, 0), 0);
    kvRGBToYUV(red, 3, 1, 1, &p3.p);
    EXPECT_EQ(p3.at(0, 0, 0), 9759);
    EXPECT_EQ(p3.at(1, 0, 0), -4801);
    EXPECT_EQ(p3.at(2, 0, 0), 20066);
    for (int c = 0; c < 256; c += 15) {
        const uint8_t colour[3] = {uint8_t(c), uint8_t(255 - c), uint8_t((c * 7) % 256)};
        uint8_t back[3];
        kvRGBToYUV(colour, 3, 1, 1, &p3.p);
        kvYUVToRGB(&p3.p, back, 3, 1, 1);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], colour[i], 2) << c;
    }
}

TEST(Yuv, PictureIsCentredAndItsEdgesRepeatIntoTheMargins) {
    std::vector<uint8_t> pic(4 * 2 * 3);
    for (size_t i = 0; i < pic.size(); ++i) pic[i] = uint8_t(20 * (i / 3));  // grey pixels 0, 20, ..., 140
    OwnedP3<short> p3(8, 6);
    kvRGBToYUV(pic.data(), 12, 4, 2, &p3.p);
    auto grey = [&](int px, int py) { return short(128.0f * float(20 * (py * 4 + px))); };
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            // The 4 x 2 picture has a margin of 2 on every side. Plane position (7, 5) becomes (5,
            // 3), clamped to pixel (3, 1), whose grey 140 gives 128 * 140 = 17920.
            const int px = std::clamp(x - 2, 0, 3), py = std::clamp(y - 2, 0, 1);
            EXPECT_NEAR(p3.at(0, x, y), grey(px, py), 1) << x << "," << y;
        }
}

TEST(Yuv, SixteenBitAndInPlaceForms) {
    OwnedP3<short> p3(2, 1);
    const int16_t px[6] = {32767, 32767, 32767, 1000, 2000, 3000};
    kvRGBToYUV(px, 12, 2, 1, &p3.p);
    EXPECT_NEAR(p3.at(0, 0, 0), 32767, 1);
    EXPECT_EQ(p3.at(1, 0, 0), 0);
    uint16_t back[6];
    kvYUVToRGB(&p3.p, back, 12, 2, 1);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(back[i], px[i], 3) << i;
    // Both conversions work in the same planes, so the second reads what the first wrote. Pixel 0
    // keeps its zero fill and is not compared.
    OwnedP3<short> planes(2, 1);
    for (int i = 0; i < 3; ++i) planes.owned[i]->roiRow(0)[1] = short(px[3 + i]);
    kvP3RGB2YUV(&planes.p);
    kvP3YUV2RGB(&planes.p);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(planes.at(i, 1, 0), px[3 + i], 3);
}

TEST(Yuv, DeviationPropagation) {
    const float rgb[3] = {1, 0, 0};
    float yuv[3];
    rgbSigmaToYuv(rgb, yuv);
    EXPECT_FLOAT_EQ(yuv[0], 0.299f);
    EXPECT_FLOAT_EQ(yuv[1], 0.147f);
    EXPECT_FLOAT_EQ(yuv[2], 0.615f);
    const float negative[3] = {1, 0, 0};
    float out[3];
    yuvSigmaToRgb(negative, out);
    EXPECT_EQ(out[0], 0.0f);  // a negative sum is taken as 0
    EXPECT_NEAR(out[1], std::sqrt(3.5966f), 1e-6f);
}

// Flipping 0x8000 turns -32768 into 0 and -1 into 32767; a second flip restores the value. The
// step of 4 is in bytes, two shorts per row.
TEST(SignFlip, FlipsTheTopBitBothWays) {
    std::vector<short> v = {-32768, 0, 32767, -1};
    const std::vector<short> original = v;
    const int size[2] = {2, 2};
    kvIppi16sTo16u(v.data(), 4, size);
    EXPECT_EQ(uint16_t(v[0]), 0);
    EXPECT_EQ(uint16_t(v[1]), 32768);
    EXPECT_EQ(uint16_t(v[2]), 65535);
    kvIppi16uTo16s(v.data(), 4, size);
    EXPECT_EQ(v, original);
}

TEST(FloatPlanes, LumaTwistsAndHlsRoundTrips) {
    OwnedP3<float> p3(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            p3.owned[0]->roiRow(y)[x] = float(x) / 15.0f;
            p3.owned[1]->roiRow(y)[x] = float(y) / 15.0f;
            p3.owned[2]->roiRow(y)[x] = float((x * y) % 16) / 15.0f;
        }
    OwnedP3<float> original(16, 16);
    for (int i = 0; i < 3; ++i)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) original.owned[i]->roiRow(y)[x] = p3.at(i, x, y);
    GIMG<float> y(16, 16);
    luma(p3.p, y);
    EXPECT_NEAR(y.roiRow(7)[3], 0.299f * p3.at(0, 3, 7) + 0.587f * p3.at(1, 3, 7) + 0.114f * p3.at(2, 3, 7), 1e-6f);
    auto expectBack = [&](float tol) {
        for (int i = 0; i < 3; ++i)
            for (int yy = 0; yy < 16; ++yy)
                for (int x = 0; x < 16; ++x)
                    ASSERT_NEAR(p3.at(i, x, yy), original.at(i, x, yy), tol) << i << " " << x << "," << yy;
    };
    // The planes are not reset between passes, so the tolerance has to cover the error of both
    // round trips.
    for (bool noOffset : {false, true}) {
        EXPECT_EQ(twistToYuv(p3.p, noOffset), 1);
        EXPECT_EQ(twistToRgb(p3.p, noOffset), 1);
        expectBack(2e-3f);
    }
    // Exact inputs are reloaded because the HLS check allows 1e-5, far less than the twists may
    // leave behind.
    for (int i = 0; i < 3; ++i)
        for (int yy = 0; yy < 16; ++yy)
            for (int x = 0; x < 16; ++x) p3.owned[i]->roiRow(yy)[x] = original.at(i, x, yy);
    EXPECT_EQ(p3RGBToHLS_32f(&p3.p), 1);
    for (int i = 0; i < 3; ++i)
        for (int yy = 0; yy < 16; ++yy)
            for (int x = 0; x < 16; ++x) {
                ASSERT_GE(p3.at(i, x, yy), 0.0f);
                ASSERT_LE(p3.at(i, x, yy), 1.0f + 1e-6f);
            }
    EXPECT_EQ(p3HLSToRGB_32f(&p3.p), 1);
    expectBack(1e-5f);
}

// The planes hold hue, lightness and saturation, with hue as a fraction of a full turn: green at
// 120 degrees gives 1/3. Grey has no defined hue, so only its other two values are checked.
TEST(FloatPlanes, HlsOfPrimaries) {
    OwnedP3<float> p3(3, 1);
    const float rgb[3][3] = {{1, 0, 0}, {0, 1, 0}, {0.5f, 0.5f, 0.5f}};
    for (int x = 0; x < 3; ++x)
        for (int i = 0; i < 3; ++i) p3.owned[i]->roiRow(0)[x] = rgb[x][i];
    p3RGBToHLS_32f(&p3.p);
    EXPECT_FLOAT_EQ(p3.at(0, 0, 0), 0.0f);
    EXPECT_FLOAT_EQ(p3.at(1, 0, 0), 0.5f);
    EXPECT_FLOAT_EQ(p3.at(2, 0, 0), 1.0f);
    EXPECT_NEAR(p3.at(0, 1, 0), 1.0f / 3.0f, 1e-6f);
    EXPECT_FLOAT_EQ(p3.at(2, 2, 0), 0.0f);
    EXPECT_FLOAT_EQ(p3.at(1, 2, 0), 0.5f);
}

TEST(ThreadLimit, LimitsAndRestores) {
    const int before = omp_get_max_threads();
    // Setting 6 first shows that the restore returns to the count in force before the limit. The
    // last call puts the process-wide setting back for later tests.
    omp_set_num_threads(6);
    limitThreads(2);
    EXPECT_EQ(omp_get_max_threads(), 2);
    restoreThreads();
    EXPECT_EQ(omp_get_max_threads(), 6);
    omp_set_num_threads(before);
}

}  // namespace
