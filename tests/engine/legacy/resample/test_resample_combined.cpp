/*
 * Compares the combined down- and up-samplers with the plain routines they build on. When the
 * sizes differ by exactly two, the combined call must equal the plain one; for other sizes a cubic
 * resize joins in. Plane owns the bytes, and img() and mat() are views of them, so one buffer can
 * pass through the sampler and OpenCV without copies.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "core/downsample.h"
#include "core/upsample.h"
#include "legacy/resample/resample_combined.h"

namespace {

// A plane with a step wider than its width, filled by a formula.
struct Plane {
    int w, h, step;
    std::vector<uint8_t> bytes;
    // The seven spare bytes per row make any routine that ignores the step read or write the wrong
    // pixels.
    Plane(int width, int height, uint8_t fill = 0) : w(width), h(height), step(width + 7) {
        bytes.assign(size_t(step) * h, fill);
    }
    template <typename F>
    void fill(F f) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) at(x, y) = uint8_t(f(x, y));
    }
    uint8_t& at(int x, int y) { return bytes[size_t(y) * step + x]; }
    // The view points into bytes, so the Plane must outlive it and must not reallocate meanwhile.
    GIMG<uchar> img() { return GIMG<uchar>(w, h, bytes.data(), step); }
    cv::Mat mat() { return cv::Mat(h, w, CV_8UC1, bytes.data(), size_t(step)); }
};

// The product term keeps rows from being shifted copies of one another, so a wrong source position
// is likely to show.
uint8_t texture(int x, int y) { return uint8_t((x * 37 + y * 11 + (x * y) % 23) & 0xFF); }

TEST(DownsampleCombined, ExactHalfIsPlainDecimation) {
    // Half of an odd size rounds down: 101 gives 50, which still counts as the exact half.
    Plane src(101, 101), dst(50, 50);
    src.fill(texture);
    GIMG<uchar> s = src.img(), d = dst.img();
    EXPECT_EQ(CDnsampleKV2XCombined(&s, &d, false), 1);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x) ASSERT_EQ(dst.at(x, y), src.at(2 * x, 2 * y)) << x << "," << y;
}

TEST(DownsampleCombined, OtherSizesDecimateThenResizeCubic) {
    Plane src(101, 101), dst(51, 51), half(50, 50);
    src.fill(texture);
    GIMG<uchar> s = src.img(), d = dst.img(), h = half.img();
    EXPECT_EQ(CDnsampleKV2XCombined(&s, &d, true), 1);
    // The expected result repeats the two steps by hand: smoothed halving to 50 x 50, then a cubic
    // resize to 51 x 51.
    CDnsampleKV2X(s, h, true);
    cv::Mat expected;
    cv::resize(half.mat(), expected, cv::Size(51, 51), 0, 0, cv::INTER_CUBIC);
    EXPECT_EQ(cv::norm(expected, dst.mat(), cv::NORM_INF), 0.0);
}

TEST(DownsampleCombined, SmoothedFrameComesFromTheRawSource) {
    Plane src(64, 48), dst(32, 24);
    src.fill(texture);
    GIMG<uchar> s = src.img(), d = dst.img();
    CDnsampleKV2XCombined(&s, &d, true);
    // Even with smoothing on, the first row and column hold unsmoothed source bytes.
    for (int y = 0; y < 24; ++y) EXPECT_EQ(dst.at(0, y), src.at(0, 2 * y));
    for (int x = 0; x < 32; ++x) EXPECT_EQ(dst.at(x, 0), src.at(2 * x, 0));
}

TEST(DownsampleCombined, TrimapKeepsOnlyEvenPositionBytes) {
    Plane src(40, 30), dst(20, 15);
    // The value 1 sits in odd columns, which decimation skips, so the result holds 255 and 126 but
    // no mixture of labels.
    src.fill([](int x, int y) { return ((x + y) % 3 == 0) ? 255 : (x % 2 ? 1 : 126); });
    GIMG<uchar> s = src.img(), d = dst.img();
    CDnsampleKV2XCombined(&s, &d, false);
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 20; ++x) EXPECT_EQ(dst.at(x, y), src.at(2 * x, 2 * y));
}

TEST(DownsampleCombined, SourcesUnderTwoPixelsAreRefused) {
    for (auto [w, h] : {std::pair{1, 10}, std::pair{10, 1}}) {
        // The fill of 77 reveals any write to the output of a refused call.
        Plane src(w, h, 9), dst(3, 3, 77);
        GIMG<uchar> s = src.img(), d = dst.img();
        EXPECT_EQ(CDnsampleKV2XCombined(&s, &d, true), 0);
        EXPECT_EQ(dst.at(1, 1), 77);
    }
}

// Both fine planes start at 5, so pixels that the up-sampler leaves unwritten agree when the two
// results are compared byte by byte.
struct UpsampleScene {
    Plane coarse, fineA, fineB, g0, g1, g2;
    UpsampleScene(int cw, int ch, int fw, int fh)
        : coarse(cw, ch), fineA(fw, fh, 5), fineB(fw, fh, 5), g0(fw, fh), g1(fw, fh), g2(fw, fh) {
        coarse.fill([](int x, int y) { return (x * 9 + y * 5) % 256; });
        g0.fill(texture);
        g1.fill([](int x, int y) { return (x * 3) % 256; });
        g2.fill([](int x, int y) { return (y * 7) % 256; });
    }
};

TEST(UpsampleCombined, ExactHalfEqualsTheGuidedUpsampler) {
    UpsampleScene s(30, 20, 60, 40);
    GIMG<uchar> c = s.coarse.img(), fa = s.fineA.img(), fb = s.fineB.img();
    GIMG<uchar> g0 = s.g0.img(), g1 = s.g1.img(), g2 = s.g2.img();
    IMG<uchar, 1>* guide[3] = {&g0, &g1, &g2};
    IMG<uchar, 1>* coarse[1] = {&c};
    IMG<uchar, 1>* fineA[1] = {&fa};
    IMG<uchar, 1>* fineB[1] = {&fb};
    EXPECT_EQ(CUpSampleKV2XCombined(coarse, fineA, 1, guide, 3, 10.0f), 1);
    EXPECT_EQ(CUpSampleKV2X(coarse, fineB, 1, guide, 3, 10.0f), 1);
    EXPECT_EQ(s.fineA.bytes, s.fineB.bytes);
}

TEST(UpsampleCombined, EachCoarsePlaneIsResizedFromItsOwnSize) {
    // Half of 60 x 40 is 30 x 20, so neither 22 x 14 nor 11 x 7 fits and both planes need the
    // resize.
    UpsampleScene s(22, 14, 60, 40);
    Plane small(11, 7);
    // Values run from 40 to 40 + 10 + 6 = 56. The first coarse plane reaches far beyond that, so
    // mixing up the planes would break the limits below.
    small.fill([](int x, int y) { return 40 + x + y; });
    GIMG<uchar> c0 = s.coarse.img(), c1 = small.img(), f0 = s.fineA.img(), f1 = s.fineB.img();
    GIMG<uchar> g0 = s.g0.img(), g1 = s.g1.img(), g2 = s.g2.img();
    IMG<uchar, 1>* guide[3] = {&g0, &g1, &g2};
    IMG<uchar, 1>* coarse[2] = {&c0, &c1};
    IMG<uchar, 1>* fine[2] = {&f0, &f1};
    EXPECT_EQ(CUpSampleKV2XCombined(coarse, fine, 2, guide, 3, 10.0f), 1);
    // The small plane spans 40..56: its enlargement stays within that range
    // (row 0 and column 0 hold pixels the up-sampler never writes).
    for (int y = 1; y < 38; ++y)
        for (int x = 1; x < 58; ++x) {
            // Two grey levels of slack on either side leave room for cubic overshoot and rounding.
            ASSERT_GE(s.fineB.at(x, y), 38) << x << "," << y;
            ASSERT_LE(s.fineB.at(x, y), 58) << x << "," << y;
        }
}

TEST(UpsampleCombined, FiveGuidesReturnZero) {
    UpsampleScene s(20, 10, 60, 40);
    GIMG<uchar> c = s.coarse.img(), f = s.fineA.img(), g0 = s.g0.img();
    // The count is what matters here, so one plane can fill all five places; the tests above pass
    // three guides and get 1.
    IMG<uchar, 1>* guide[5] = {&g0, &g0, &g0, &g0, &g0};
    IMG<uchar, 1>* coarse[1] = {&c};
    IMG<uchar, 1>* fine[1] = {&f};
    EXPECT_EQ(CUpSampleKV2XCombined(coarse, fine, 1, guide, 5, 10.0f), 0);
}

}  // namespace
