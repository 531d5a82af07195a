/*
 * Checks the conversion of 8-bit and 16-bit host pictures, interleaved, planar or grey, into
 * 4-byte B, G, R, A display rows. A test fills a padded host picture, calls an exported conversion
 * with a scale factor, and reads the result out of a buffer prefilled with a sentinel, so both
 * written values and skipped bytes can be checked. The cases cover the direct copy, refused type
 * codes, the band of factors around 1 that still converts directly, and bilinear scaling compared
 * with OpenCV.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "core/display_convert.h"
#include "kv_convert.h"

namespace {

// Neither 0 nor 255, so a black pixel or an opaque alpha byte written by a conversion can't be
// mistaken for an untouched one.
constexpr uint8_t kSentinel = 0xA5;

// A display image filled with a sentinel so that untouched pixels show.
struct Display {
    // The order of the members matters: step is initialised before bytes, whose size depends on
    // it. Each row carries 12 bytes past its pixels, so a 2-pixel row has a step of 20 with
    // padding in bytes 8 to 19.
    int width, height, step;
    std::vector<uint8_t> bytes;
    Display(int w, int h) : width(w), height(h), step(4 * w + 12), bytes(size_t(step) * h, kSentinel) {}
    uint8_t* data() { return bytes.data(); }
    const uint8_t* px(int x, int y) const { return bytes.data() + size_t(y) * step + size_t(4 * x); }
    // All four bytes must still hold the sentinel. A written pixel has alpha 255, so it fails this
    // test even if its colour bytes happen to equal 0xA5.
    bool untouched(int x, int y) const {
        const uint8_t* p = px(x, y);
        return p[0] == kSentinel && p[1] == kSentinel && p[2] == kSentinel && p[3] == kSentinel;
    }
};

// An interleaved host picture built sample by sample.
template <typename S>
struct HostPicture {
    // The record points into samples of the same object, so a copied HostPicture would still refer
    // to the memory of the one it was copied from.
    PSImage rec{};
    std::vector<S> samples;
    int samplesPerPixel;
    // S and spp must fit the type code, as nothing here checks them against each other. Two spare
    // samples end each row by default: 4 RGB pixels of 16 bits take 14 samples, or 28 bytes, so
    // code that ignores rowBytes drifts from the second row on.
    HostPicture(PSImageType type, int w, int h, int spp, int padSamples = 2) : samplesPerPixel(spp) {
        const int rowSamples = w * spp + padSamples;
        samples.assign(size_t(rowSamples) * h, S(0));
        rec.type = type;
        rec.data = samples.data();
        rec.rowBytes = rowSamples * int(sizeof(S));
        rec.width = w;
        rec.height = h;
    }
    S* pixel(int x, int y) {
        return samples.data() + size_t(y) * (rec.rowBytes / sizeof(S)) + size_t(x) * samplesPerPixel;
    }
};

// A display pixel's four bytes, B, G, R, A, for comparing as a whole.
std::vector<int> bgra(const uint8_t* p) { return {p[0], p[1], p[2], p[3]}; }

// Expected display byte of a 16-bit sample: 32639 >> 7 is 254 and 32640 >> 7 is 255, while 32768
// gives 256 and needs the clamp.
uint8_t displayOf16(uint16_t v) { return uint8_t(std::min(v >> 7, 255)); }

TEST(DisplayDirect, EightBitPixelBecomesBgrWithOpaqueAlpha) {
    HostPicture<uint8_t> pic(1, 1, 1, 3);
    uint8_t* p = pic.pixel(0, 0);
    p[0] = 10, p[1] = 20, p[2] = 30;
    Display d(1, 1);
    ASSERT_EQ(PSImage2QImage(&pic.rec, d.data(), d.step, 1, 1, 1.0f), KV_OK);
    EXPECT_THAT(bgra(d.px(0, 0)), testing::ElementsAre(30, 20, 10, 255));
}

TEST(DisplayDirect, SixteenBitSamplesShowTheirUpperBitsWithoutRounding) {
    // Pairs on either side of a step show truncation: 127 stays 0 where rounding would give 1, and
    // 32639 stays 254. Values from 32640 upwards end at 255.
    const uint16_t values[] = {0, 127, 128, 32639, 32640, 32768, 40000, 65535};
    const uint8_t expected[] = {0, 0, 1, 254, 255, 255, 255, 255};
    const int n = 8;
    HostPicture<uint16_t> pic(3, n, 1, 3);
    for (int i = 0; i < n; ++i) {
        uint16_t* p = pic.pixel(i, 0);
        p[0] = values[i];  // R
        p[1] = 0;
        // Blue runs through the table backwards, so a swap of red and blue shows up: pixel 0 has
        // red 0 and blue 65535.
        p[2] = values[n - 1 - i];  // B
    }
    Display d(n, 1);
    ASSERT_EQ(PSImage2QImage(&pic.rec, d.data(), d.step, n, 1, 1.0f), KV_OK);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(d.px(i, 0)[2], expected[i]) << values[i];
        EXPECT_EQ(d.px(i, 0)[0], expected[n - 1 - i]);
        EXPECT_EQ(d.px(i, 0)[3], 255);
    }
}

// The leading sample, 200 or 60000, must not reach the display. The 16-bit samples are the 8-bit
// ones shifted left by 7, which the conversion undoes, so both pictures share one set of expected
// bytes.
TEST(DisplayDirect, FourSampleCodesReadRgbAfterTheLeadingSample) {
    const int w = 3, h = 2;
    HostPicture<uint8_t> pic8(5, w, h, 4);
    HostPicture<uint16_t> pic16(6, w, h, 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int k = y * w + x;
            uint8_t* p = pic8.pixel(x, y);
            p[0] = 200, p[1] = uint8_t(10 + k), p[2] = uint8_t(50 + k), p[3] = uint8_t(90 + k);
            uint16_t* q = pic16.pixel(x, y);
            q[0] = 60000, q[1] = uint16_t((10 + k) << 7), q[2] = uint16_t((50 + k) << 7),
            q[3] = uint16_t((90 + k) << 7);
        }
    for (PSImage* rec : {&pic8.rec, &pic16.rec}) {
        SCOPED_TRACE(rec->type);
        Display d(w, h);
        ASSERT_EQ(PSImage2QImage(rec, d.data(), d.step, w, h, 1.0f), KV_OK);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int k = y * w + x;
                EXPECT_EQ(d.px(x, y)[2], 10 + k);
                EXPECT_EQ(d.px(x, y)[1], 50 + k);
                EXPECT_EQ(d.px(x, y)[0], 90 + k);
            }
    }
}

// Without scaling, the picture lands in the top-left corner and the overlap of both sizes is
// converted. Red numbers the pixels 1 to 6, so the 2 x 1 display must show 1 and 2.
TEST(DisplayDirect, LargerDisplayIsPaddedUntouchedAndSmallerOneCrops) {
    HostPicture<uint8_t> pic(17, 3, 2, 3);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) pic.pixel(x, y)[0] = uint8_t(1 + x + 3 * y);
    Display big(5, 4);
    ASSERT_EQ(PSImage2QImage(&pic.rec, big.data(), big.step, 5, 4, 1.0f), KV_OK);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            if (x < 3 && y < 2) {
                EXPECT_EQ(big.px(x, y)[2], 1 + x + 3 * y);
                EXPECT_EQ(big.px(x, y)[3], 255);
            } else {
                EXPECT_TRUE(big.untouched(x, y)) << x << "," << y;
            }
        }
    Display small(2, 1);
    ASSERT_EQ(PSImage2QImage(&pic.rec, small.data(), small.step, 2, 1, 1.0f), KV_OK);
    EXPECT_EQ(small.px(0, 0)[2], 1);
    EXPECT_EQ(small.px(1, 0)[2], 2);
    EXPECT_EQ(small.bytes[size_t(8)], kSentinel);  // the row's padding
}

TEST(DisplayDirect, PlanarAndGreyPicturesConvertLikeInterleavedOnes) {
    // Planar rows have 14 bytes, 7 samples for 4 pixels, while the interleaved rows have 28, so
    // each path has to follow its own stride.
    const int w = 4, h = 3, rowBytes = 2 * w + 6;
    std::vector<uint16_t> planes[3];
    void* ptrs[3];
    HostPicture<uint16_t> inter(33, w, h, 3);
    for (int c = 0; c < 3; ++c) {
        planes[c].assign(size_t(rowBytes / 2) * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint16_t v = uint16_t(1000 * (c + 1) + 700 * x + 3100 * y);
                planes[c][size_t(y) * (rowBytes / 2) + size_t(x)] = v;
                inter.pixel(x, y)[c] = v;
            }
        ptrs[c] = planes[c].data();
    }
    PlanarPSImage planar{3, ptrs, rowBytes, w, h};
    Display a(w, h), b(w, h);
    ASSERT_EQ(PlanarPSImage2QImage(&planar, a.data(), a.step, w, h, 1.0f), KV_OK);
    ASSERT_EQ(PSImage2QImage(&inter.rec, b.data(), b.step, w, h, 1.0f), KV_OK);
    // Comparing whole buffers covers the row padding too, since both displays start from the same
    // sentinel.
    EXPECT_EQ(a.bytes, b.bytes);
    // Pins the plane order, which equality alone would not: blue comes from the third plane, here
    // 3000 + 700 + 6200 = 9900, shown as 77.
    EXPECT_EQ(a.px(1, 2)[0], displayOf16(planes[2][size_t(2) * (rowBytes / 2) + 1]));

    HostPicture<uint16_t> grey(8, 1, 1, 1);
    grey.pixel(0, 0)[0] = 256;
    Display g(1, 1);
    ASSERT_EQ(GrayPSImage2QImage(&grey.rec, g.data(), g.step, 1, 1, 1.0f), KV_OK);
    EXPECT_THAT(bgra(g.px(0, 0)), testing::ElementsAre(2, 2, 2, 255));
}

TEST(DisplayRefusals, WrongChannelCodesGiveBadInputAndLeaveTheDisplayAlone) {
    std::vector<uint8_t> samples(64, 9);
    void* planes[3] = {samples.data(), samples.data(), samples.data()};
    // The planar call uses factor 2, so the refusal is checked on the scaled path as well as on
    // the direct one.
    for (PSImageType code : {7, 8, 16, 32, 2, 4, 0, 99}) {
        SCOPED_TRACE(code);
        PSImage rec{code, samples.data(), 12, 2, 2};
        PlanarPSImage planar{code, planes, 12, 2, 2};
        Display d(2, 2);
        EXPECT_EQ(PSImage2QImage(&rec, d.data(), d.step, 2, 2, 1.0f), ENGINE_ERR_BAD_INPUT);
        EXPECT_EQ(PlanarPSImage2QImage(&planar, d.data(), d.step, 2, 2, 2.0f), ENGINE_ERR_BAD_INPUT);
        for (uint8_t b : d.bytes) ASSERT_EQ(b, kSentinel);
    }
    // The grey export refuses colour codes such as 1, 3, 5, 6, 17 and 33, which the colour export
    // converts in the tests above.
    for (PSImageType code : {1, 3, 5, 6, 17, 18, 33, 34, 2, 64}) {
        SCOPED_TRACE(code);
        PSImage rec{code, samples.data(), 12, 2, 2};
        Display d(2, 2);
        EXPECT_EQ(GrayPSImage2QImage(&rec, d.data(), d.step, 2, 2, 1.0f), ENGINE_ERR_BAD_INPUT);
        for (uint8_t b : d.bytes) ASSERT_EQ(b, kSentinel);
    }
    Display d(2, 2);
    EXPECT_EQ(PSImage2QImage(nullptr, d.data(), d.step, 2, 2, 1.0f), ENGINE_ERR_BAD_INPUT);
    PlanarPSImage noPlanes{1, nullptr, 12, 2, 2};
    EXPECT_EQ(PlanarPSImage2QImage(&noPlanes, d.data(), d.step, 2, 2, 1.0f), ENGINE_ERR_BAD_INPUT);
}

// Direct conversion leaves a larger display's padding alone; the scaled one
// makes every pixel of the display opaque.
TEST(DisplayScaleBand, FactorsInsideTheBandConvertDirectlyAndOutsideScale) {
    // Both ends of the band belong to the direct path; the next float beyond either end scales.
    // NaN converts directly, whereas zero and negative factors count as scaled.
    const struct {
        float scale;
        bool scaled;
    } cases[] = {{1.0f, false},
                 {1.01f, false},
                 {0.99f, false},
                 {std::nextafter(1.01f, 2.0f), true},
                 {std::nextafter(0.99f, 0.0f), true},
                 {NAN, false},
                 {2.0f, true},
                 {0.5f, true},
                 {0.0f, true},
                 {-1.0f, true}};
    HostPicture<uint8_t> pic(1, 4, 4, 3);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) pic.pixel(x, y)[1] = uint8_t(40 * x + 10 * y);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        // Pixel (5, 5) lies outside the 4 x 4 picture, so it tells the paths apart: the direct one
        // leaves the sentinel there, the scaled one writes alpha 255.
        Display d(6, 6);
        ASSERT_EQ(PSImage2QImage(&pic.rec, d.data(), d.step, 6, 6, c.scale), KV_OK);
        EXPECT_EQ(d.untouched(5, 5), !c.scaled);
        if (c.scaled) {
            EXPECT_EQ(d.px(5, 5)[3], 255);
        }
    }
}

// A uniform picture keeps its colour under interpolation, so exact values can be expected inside
// the covered area. Factor 0.5 covers 2 x 2 pixels, as 3 * 0.5 = 1.5 rounds to 2; zero and
// negative factors cover nothing and leave the display black.
TEST(DisplayScaled, UnreachedPixelsAreBlackAndOpaqueNeverStale) {
    HostPicture<uint8_t> pic(1, 4, 3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = pic.pixel(x, y);
            p[0] = 200, p[1] = 150, p[2] = 100;
        }
    for (float scale : {0.5f, 2.0f, 0.0f, -3.0f}) {
        SCOPED_TRACE(scale);
        Display d(12, 10);
        ASSERT_EQ(PSImage2QImage(&pic.rec, d.data(), d.step, 12, 10, scale), KV_OK);
        const int coverW = scale > 0 ? int(std::nearbyint(4 * scale)) : 0;
        const int coverH = scale > 0 ? int(std::nearbyint(3 * scale)) : 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x) {
                const uint8_t* p = d.px(x, y);
                const bool inside = x < coverW && y < coverH;
                ASSERT_EQ(p[0], inside ? 100 : 0) << x << "," << y;
                ASSERT_EQ(p[1], inside ? 150 : 0);
                ASSERT_EQ(p[2], inside ? 200 : 0);
                ASSERT_EQ(p[3], 255);
            }
    }
}

// OpenCV's bilinear resize maps pixel centres the same way; its fixed-point
// weights may differ by one step.
TEST(DisplayScaled, MatchesABilinearReferenceOverSizesAndFactors) {
    // The displays are exact, larger or cropping: 7 x 11 by 3 gives 21 x 33, cut to 10 x 30. For
    // 15 x 9 by 1.5, the halves round to even, 22.5 to 22 and 13.5 to 14.
    const struct {
        int w, h;
        float scale;
        int outW, outH;
    } cases[] = {{16, 12, 2.0f, 32, 24}, {16, 12, 0.5f, 8, 6},  {15, 9, 1.5f, 40, 40},
                 {20, 20, 0.25f, 5, 5},  {7, 11, 3.0f, 10, 30}, {50, 9, 1.02f, 60, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " by " << c.scale);
        HostPicture<uint16_t> pic(3, c.w, c.h, 3);
        cv::Mat planes[3];
        for (int ch = 0; ch < 3; ++ch) planes[ch].create(c.h, c.w, CV_8U);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                for (int ch = 0; ch < 3; ++ch) {
                    // The modulus keeps samples in 0 to 32768, so the top value, which needs the
                    // clamp, is allowed too.
                    const uint16_t v = uint16_t(((x * 37 + y * 91 + ch * 53) * 131) % 32769);
                    pic.pixel(x, y)[ch] = v;
                    planes[ch].at<uint8_t>(y, x) = displayOf16(v);
                }
        Display d(c.outW, c.outH);
        ASSERT_EQ(PSImage2QImage(&pic.rec, d.data(), d.step, c.outW, c.outH, c.scale), KV_OK);
        const int fullW = int(std::nearbyint(c.w * double(c.scale)));
        const int fullH = int(std::nearbyint(c.h * double(c.scale)));
        for (int ch = 0; ch < 3; ++ch) {
            cv::Mat ref;
            // With an empty size, OpenCV derives the dimensions from the factors; the two checks
            // below make sure that it rounds them as computed here before pixels are compared.
            cv::resize(planes[ch], ref, cv::Size(), c.scale, c.scale, cv::INTER_LINEAR);
            ASSERT_EQ(ref.cols, fullW);
            ASSERT_EQ(ref.rows, fullH);
            for (int y = 0; y < std::min(fullH, c.outH); ++y)
                for (int x = 0; x < std::min(fullW, c.outW); ++x)
                    ASSERT_NEAR(d.px(x, y)[2 - ch], ref.at<uint8_t>(y, x), 1) << ch << " at " << x << "," << y;
        }
    }
}

TEST(DisplayScaled, GreyPictureFillsAllThreeColourBytes) {
    HostPicture<uint8_t> grey(7, 2, 2, 1);
    for (int i = 0; i < 4; ++i) grey.pixel(i % 2, i / 2)[0] = 120;
    Display d(4, 4);
    ASSERT_EQ(GrayPSImage2QImage(&grey.rec, d.data(), d.step, 4, 4, 2.0f), KV_OK);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int b = 0; b < 3; ++b) ASSERT_EQ(d.px(x, y)[b], 120);
}

// Empty input succeeds without a write. A picture of width 0 differs from a factor of 0: it leaves
// the display as it was instead of blackening it, on the scaled and the direct path alike.
TEST(DisplayScaled, EmptyPictureOrDisplayWritesNothing) {
    HostPicture<uint8_t> pic(1, 2, 2, 3);
    Display d(2, 2);
    EXPECT_EQ(PSImage2QImage(&pic.rec, d.data(), d.step, 0, 2, 2.0f), KV_OK);
    pic.rec.width = 0;
    EXPECT_EQ(PSImage2QImage(&pic.rec, d.data(), d.step, 2, 2, 2.0f), KV_OK);
    EXPECT_EQ(PSImage2QImage(&pic.rec, d.data(), d.step, 2, 2, 1.0f), KV_OK);
    for (uint8_t b : d.bytes) ASSERT_EQ(b, kSentinel);
}

}  // namespace
