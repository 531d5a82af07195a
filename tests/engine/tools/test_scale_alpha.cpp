/*
 * Checks the tool that adjusts a finished matte in place: levels between a low and a high value,
 * an edge shift that grows or shrinks it, and a feather that blurs it. Tests switch the steps on
 * one at a time, with 255/0, shift 0 and feather 0 as the settings that change nothing. Levels and
 * feather are compared with slow versions and with cv::boxFilter. The final argument turns on
 * protection of the user's marks, which are odd bytes, while computed pixels come out even.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "kv_tools.h"
#include "tools/scale_alpha.h"

namespace {

std::vector<uint8_t> randomPlane(int w, int h, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> p(size_t(w) * h);
    for (auto& v : p) v = uint8_t(rng());
    return p;
}

TEST(ScaleAlpha, LevelsMapLowToZeroAndHighJustBelowFull) {
    struct Case {
        // For 200/50 the gain is 8160 / 150 = 54 in units of 1/32. An input of 51 gives 54 / 32 =
        // 1.69 and so 2, and 200 gives 8100 / 32 = 253.1 and so 253, just short of full.
        uint8_t in, out;
    } cases[] = {{0, 0}, {49, 0}, {50, 0}, {51, 2}, {125, 127}, {200, 253}, {201, 255}, {255, 255}};
    std::vector<uint8_t> plane;
    for (const auto& c : cases) plane.push_back(c.in);
    EXPECT_EQ(kvScaleAlpha(plane.data(), int(plane.size()), int(plane.size()), 1, 200, 50, 0.0f, 0, 0), 1);
    for (size_t i = 0; i < plane.size(); ++i) EXPECT_EQ(plane[i], cases[i].out) << "input " << int(cases[i].in);
}

TEST(ScaleAlpha, LevelsAgreeWithTheirDefinitionOverManyPairs) {
    std::vector<uint8_t> all(256);
    for (int v = 0; v < 256; ++v) all[size_t(v)] = uint8_t(v);
    const int pairs[][2] = {{200, 50}, {255, 1}, {254, 0}, {128, 100}, {40, 30}, {31, 0}, {100, 99}, {255, 200}};
    for (const auto& pr : pairs) {
        SCOPED_TRACE(testing::Message() << pr[0] << "/" << pr[1]);
        std::vector<uint8_t> plane = all;
        kvScaleAlpha(plane.data(), 256, 256, 1, uint8_t(pr[0]), uint8_t(pr[1]), 0.0f, 0, 0);
        // 8160 is 255 * 32, so the gain is a whole number of 1/32 steps. It is capped at 255,
        // which the narrow pairs reach: 40/30 would ask for 816.
        const int gain = std::min(255, 8160 / (pr[0] - pr[1]));
        EXPECT_EQ(kvtools::levelsGain(uint8_t(pr[0]), uint8_t(pr[1])), gain);
        for (int v = 0; v < 256; ++v) {
            const int num = std::max(0, v - pr[1]) * gain;
            int q = num / 32;
            const int rem = num % 32;
            // Rounds to nearest with ties to even: 48 / 32 = 1.5 becomes 2, and 80 / 32 = 2.5
            // stays 2.
            if (rem > 16 || (rem == 16 && (q & 1))) ++q;
            ASSERT_EQ(plane[size_t(v)], std::min(255, q)) << "value " << v;
        }
    }
}

TEST(ScaleAlpha, HighNotAboveLowSkipsTheLevels) {
    // Covers low equal to high and low above it; both would leave the gain without a positive
    // divisor.
    for (int lo : {100, 101}) {
        SCOPED_TRACE(lo);
        std::vector<uint8_t> plane = randomPlane(40, 30, 3);
        const auto before = plane;
        EXPECT_EQ(kvScaleAlpha(plane.data(), 40, 40, 30, 100, uint8_t(lo), 0.0f, 0, 0), 1);
        EXPECT_EQ(plane, before);
        // The other steps still run.
        std::vector<uint8_t> shifted = before, reference = before;
        kvScaleAlpha(shifted.data(), 40, 40, 30, 100, uint8_t(lo), 0.0f, 3, 0);
        // 255/0 has gain 32, which maps each value to itself, so the reference shows the shift
        // alone.
        kvScaleAlpha(reference.data(), 40, 40, 30, 255, 0, 0.0f, 3, 0);
        EXPECT_EQ(shifted, reference);
    }
}

TEST(ScaleAlpha, IdentityLeavesEveryByteAlone) {
    std::vector<uint8_t> plane = randomPlane(33, 17, 4);  // odd and even bytes
    const auto before = plane;
    // Protection is on here, yet even and odd bytes alike must stay as they are when no step has
    // anything to do.
    EXPECT_EQ(kvScaleAlpha(plane.data(), 33, 33, 17, 255, 0, 0.0f, 0, 1), 1);
    EXPECT_EQ(plane, before);
    // A negative feather counts as none.
    EXPECT_EQ(kvScaleAlpha(plane.data(), 33, 33, 17, 255, 0, -2.0f, 0, 0), 1);
    EXPECT_EQ(plane, before);
}

TEST(ScaleAlpha, EdgeShiftGrowsOrShrinksTheMatte) {
    struct Case {
        // The shift acts as the size of a window, so the bar changes by one pixel less than the
        // shift: 3 gives 10 + 2 = 12 and -4 gives 10 - 3 = 7. A shift of 1 or -1 has no effect.
        int shift;
        int expectedWidth;  // width of the opaque bar, 10 wide at the start
    } cases[] = {{1, 10}, {-1, 10}, {3, 12}, {-3, 8}, {4, 13}, {-4, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shift);
        std::vector<uint8_t> plane(40 * 20, 0);
        for (int y = 0; y < 20; ++y)
            for (int x = 15; x < 25; ++x) plane[size_t(y) * 40 + x] = 254;
        kvScaleAlpha(plane.data(), 40, 40, 20, 255, 0, 0.0f, c.shift, 0);
        int width = 0;
        for (int x = 0; x < 40; ++x) width += plane[10 * 40 + x] == 254 ? 1 : 0;
        EXPECT_EQ(width, c.expectedWidth);
    }
}

TEST(ScaleAlpha, FeatherWindowFollowsTheCase) {
    using kvtools::featherRadius;
    // A feather of 0.25 on the same matte gives 10 when levels apply or marks are protected, but 5
    // in the preview case. Outside preview the radius stops at 200. In preview it is held to the
    // longer side instead: 50 asks for 1000, which a 2000 by 1500 matte allows and a 100 by 80
    // matte cuts to 100.
    struct Case {
        const char* name;
        uint8_t hi, lo;
        float feather;
        bool onlyComputed;
        int w, h, k;
    } cases[] = {
        {"levels applied", 200, 0, 0.25f, false, 1000, 800, 10},
        {"marks protected", 255, 0, 0.25f, true, 1000, 800, 10},
        {"preview", 255, 0, 0.25f, false, 1000, 800, 5},
        {"preview, no bound but the matte", 255, 0, 50.0f, false, 2000, 1500, 1000},
        {"preview, held to the matte's size", 255, 0, 50.0f, false, 100, 80, 100},
        {"huge feather, held to the matte's size", 255, 0, 3e38f, false, 30, 12, 30},
        {"small matte, infinite side factor", 200, 0, 1e30f, false, 12, 300, 1},
        {"preview, at least 1", 255, 0, 0.01f, false, 100, 100, 1},
        {"upper bound 200", 200, 0, 20.0f, false, 4000, 3000, 200},
        {"lower bound 1", 200, 0, 0.01f, false, 30, 30, 1},
        {"no feather", 200, 0, 0.0f, false, 1000, 800, 0},
        {"negative feather", 255, 0, -1.0f, false, 1000, 800, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kvtools::MatteAdjust a{c.hi, c.lo, c.feather, 0};
        EXPECT_EQ(featherRadius(a, c.w, c.h, c.onlyComputed), c.k);
    }
}

// Slow reference: normalised box mean with replicated borders, rounded.
std::vector<uint8_t> referenceBox(const std::vector<uint8_t>& p, int w, int h, int k) {
    std::vector<uint8_t> out(p.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            for (int dy = -k; dy <= k; ++dy)
                for (int dx = -k; dx <= k; ++dx) {
                    // Clamping repeats the border pixels, so with k = 1 the corner pixel is
                    // counted four times in its own window.
                    const int sx = std::clamp(x + dx, 0, w - 1), sy = std::clamp(y + dy, 0, h - 1);
                    sum += p[size_t(sy) * w + sx];
                }
            // Samples off the plane are replaced, not left out, so the divisor is the same at the
            // border as inside.
            const double n = (2 * k + 1) * (2 * k + 1);
            out[size_t(y) * w + x] = uint8_t(std::lround(sum / n));
        }
    return out;
}

TEST(ScaleAlpha, FeatherIsABoxMeanWithReplicatedBorders) {
    const int w = 23, h = 19;
    for (float feather : {0.05f, 0.1f, 0.2f}) {
        SCOPED_TRACE(feather);
        std::vector<uint8_t> plane = randomPlane(w, h, 9);
        // With 255/0 and no protection the preview rule applies, so the three feathers give
        // windows of radius 1, 2 and 4.
        const int k = std::max(1, int(20.0f * feather));
        const auto expected = referenceBox(plane, w, h, k);
        kvScaleAlpha(plane.data(), w, w, h, 255, 0, feather, 0, 0);
        // One level of difference is accepted here; the next test asks for equality with
        // cv::boxFilter.
        for (size_t i = 0; i < plane.size(); ++i) ASSERT_NEAR(plane[i], expected[i], 1) << i;
    }
}

TEST(ScaleAlpha, FeatherEqualsOneWholePlaneFilter) {
    const int sizes[][2] = {{64, 48}, {200, 7}, {5, 300}, {1, 1}};
    for (const auto& sz : sizes)
        for (float feather : {0.05f, 0.5f, 3.0f}) {
            SCOPED_TRACE(testing::Message() << sz[0] << "x" << sz[1] << " feather " << feather);
            // Five spare bytes per row hold random data and are compared with their old values at
            // the end.
            const int w = sz[0], h = sz[1], stride = w + 5;
            std::vector<uint8_t> plane = randomPlane(stride, h, 21);
            const auto before = plane;
            cv::Mat expected;
            // The radii are 1, 10 and 60. The last is larger than several of the plane sides, so
            // whole windows there hang over the border. On the 1x1 plane the radius makes no
            // difference, as each sample is the same pixel.
            const int k = int(20.0f * feather);
            cv::boxFilter(cv::Mat(h, w, CV_8UC1, const_cast<uint8_t*>(before.data()), stride), expected, -1,
                          cv::Size(2 * k + 1, 2 * k + 1), cv::Point(-1, -1), true, cv::BORDER_REPLICATE);
            EXPECT_EQ(kvScaleAlpha(plane.data(), stride, w, h, 255, 0, feather, 0, 0), 1);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) ASSERT_EQ(plane[size_t(y) * stride + x], expected.at<uint8_t>(y, x));
                for (int x = w; x < stride; ++x)
                    ASSERT_EQ(plane[size_t(y) * stride + x], before[size_t(y) * stride + x]);
            }
        }
}

TEST(ScaleAlpha, ProtectedMarksSurviveAndComputedPixelsStayEven) {
    const int w = 30, h = 20, stride = 32;
    std::vector<uint8_t> plane(size_t(stride) * h, 0);
    // The computed values 180 and 40 are even, so the odd bytes set below stand out as marks.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) plane[size_t(y) * stride + x] = (x >= 10 && x < 20) ? 180 : 40;
    plane[size_t(10) * stride + 14] = 255;  // KEEP inside the computed bar
    plane[size_t(3) * stride + 3] = 1;      // CUT
    plane[size_t(5) * stride + 25] = 77;    // another user mark
    plane[size_t(5) * stride + 30] = 99;    // beyond the width: never touched
    EXPECT_EQ(kvScaleAlpha(plane.data(), stride, w, h, 255, 0, 0.0f, -5, 1), 1);
    EXPECT_EQ(plane[size_t(10) * stride + 14], 255);
    EXPECT_EQ(plane[size_t(3) * stride + 3], 1);
    EXPECT_EQ(plane[size_t(5) * stride + 25], 77);
    EXPECT_EQ(plane[size_t(5) * stride + 30], 99);
    // Erosion with the KEEP pixel put back: the bar around it lost its edge.
    EXPECT_EQ(plane[size_t(10) * stride + 10], 40);
    // A shift of -5 takes two columns off each side of the bar 10..19 and leaves 12..17. Column 10
    // therefore falls to 40 and column 15 keeps 180.
    EXPECT_EQ(plane[size_t(10) * stride + 15], 180);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t v = plane[size_t(y) * stride + x];
            // The three marks are the only odd values allowed to remain.
            if (v != 255 && v != 1 && v != 77) {
                EXPECT_EQ(v & 1, 0) << x << "," << y;
            }
        }
}

TEST(ScaleAlpha, LevelsWithProtectedMarksClearBitZeroOfComputedPixels) {
    // 125 -> 127 under 200/50, then bit 0 cleared: 126.
    std::vector<uint8_t> plane = {124, 255, 1, 200};
    kvScaleAlpha(plane.data(), 4, 4, 1, 200, 50, 0.0f, 0, 1);
    EXPECT_EQ(plane[0], 124);  // 74 * 54 / 32 = 124.875 -> 125 -> 124
    EXPECT_EQ(plane[1], 255);
    // Levels alone would turn 1 into 0, as it lies below the low value of 50; the protection keeps
    // it.
    EXPECT_EQ(plane[2], 1);
    EXPECT_EQ(plane[3], 252);  // 253 with bit 0 cleared
}

TEST(ScaleAlpha, UnusableArgumentsAreRefused) {
    std::vector<uint8_t> plane(16, 9);
    EXPECT_EQ(kvScaleAlpha(nullptr, 4, 4, 4, 200, 50, 0.0f, 0, 0), KV_ERR_FAILURE);
    // A stride of 3 cannot hold a row of 4 and is refused, while the zero width that follows is
    // accepted and changes nothing.
    EXPECT_EQ(kvScaleAlpha(plane.data(), 3, 4, 4, 200, 50, 0.0f, 0, 0), KV_ERR_FAILURE);
    EXPECT_EQ(kvScaleAlpha(plane.data(), 4, 0, 4, 200, 50, 0.0f, 0, 0), 1);
    for (uint8_t v : plane) EXPECT_EQ(v, 9);
}

TEST(ScaleAlpha, HugeShiftActsLikeTheWholePlane) {
    std::vector<uint8_t> plane = randomPlane(12, 9, 5);
    // The maximum has to be taken before the call, which overwrites the plane.
    const uint8_t top = *std::max_element(plane.begin(), plane.end());
    // A window this large covers the 12 by 9 plane from each pixel, so all of them take the
    // maximum.
    EXPECT_EQ(kvScaleAlpha(plane.data(), 12, 12, 9, 255, 0, 0.0f, 1 << 30, 0), 1);
    for (uint8_t v : plane) EXPECT_EQ(v, top);
}

}  // namespace
