/*
 * Checks 2:1 downsampling, which keeps the pixels at even coordinates, either raw or after a 3x3
 * Gaussian, and then checks the Gaussian by itself. The output covers min(source / 2, destination)
 * in each direction, and destination pixels beyond that block must keep their old values. The
 * expected pixels come from a slow reference filter that leaves the one-pixel frame raw. Both
 * images are addressed through their current region, so a shifted origin changes what is read and
 * where it lands.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/downsample.h"
#include "platform/primitives/gauss3x3_8u.h"
#include "resampling_test_planes.h"

using namespace resampling_test;

namespace {

// The filtered plane the long way: the 3x3 Gaussian inside, raw pixels on the
// one-pixel frame, a plain copy when the source has no interior.
std::vector<int> referenceFiltered(const IMG<uchar, 1>& src) {
    const int w = src.roiWidth, h = src.roiHeight;
    std::vector<int> t(size_t(w) * h);
    // The weights add up to 16, which is why the sum is divided by 16 and a flat area keeps its
    // value.
    const int k[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The kernel would reach outside the image here, so frame pixels are taken over
            // unfiltered.
            const bool frame = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            if (frame || w < 3 || h < 3) {
                t[size_t(y) * w + x] = at(src, x, y);
                continue;
            }
            int s = 0;
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i) s += k[j + 1][i + 1] * at(src, x + i, y + j);
            t[size_t(y) * w + x] = divide16HalfEven(s);
        }
    return t;
}

struct DownCase {
    int srcW, srcH, dstW, dstH;
    bool filtered;
};

std::string name(const DownCase& c) {
    return std::to_string(c.srcW) + "x" + std::to_string(c.srcH) + " into " + std::to_string(c.dstW) + "x" +
           std::to_string(c.dstH) + (c.filtered ? " filtered" : " plain");
}

TEST(DownsampleTest, MatchesReferenceAndKeepsUnwrittenPixels) {
    std::vector<DownCase> cases;
    const int sizes[][2] = {{1, 1}, {2, 2}, {2, 7}, {7, 2},   {3, 3},   {4, 3},    {3, 4},
                            {5, 5}, {6, 7}, {9, 8}, {17, 13}, {64, 33}, {521, 300}};
    for (auto& s : sizes)
        for (bool filtered : {false, true}) {
            // Three destination sizes per source: the exact half, one larger than the rounded-up
            // half, and a third. For 5x5 these are 2x2, 4x4 and 1x1, so the output block is
            // matched, left partly unfilled, and cut short.
            cases.push_back({s[0], s[1], std::max(1, s[0] / 2), std::max(1, s[1] / 2), filtered});
            cases.push_back({s[0], s[1], (s[0] + 1) / 2 + 1, (s[1] + 1) / 2 + 1, filtered});
            cases.push_back({s[0], s[1], std::max(1, s[0] / 3), std::max(1, s[1] / 3), filtered});
        }
    uint32_t seed = 1;
    for (const DownCase& c : cases) {
        SCOPED_TRACE(name(c));
        GIMG<uchar> src(c.srcW, c.srcH);
        fillRandom(src, seed++);
        GIMG<uchar> dst(c.dstW, c.dstH);
        // Marks the destination so that pixels outside the output block can be checked as
        // untouched.
        fillConstant(dst, 77);
        std::vector<int> t;
        if (c.filtered) t = referenceFiltered(src);

        EXPECT_EQ(CDnsampleKV2X(src, dst, c.filtered), 1);

        // Halving rounds down: a source 5 wide gives 2 columns, taken from x = 0 and 2, and column
        // 4 is dropped. A 1x1 source gives no output at all.
        const int cols = std::min(c.srcW / 2, c.dstW), rows = std::min(c.srcH / 2, c.dstH);
        for (int y = 0; y < c.dstH; ++y)
            for (int x = 0; x < c.dstW; ++x) {
                int want = 77;
                if (x < cols && y < rows) want = c.filtered ? t[size_t(2 * y) * c.srcW + 2 * x] : at(src, 2 * x, 2 * y);
                ASSERT_EQ(at(dst, x, y), want) << "at " << x << "," << y;
            }
        // The source region must be the same after the call as before it, also when the filter
        // ran.
        EXPECT_EQ(src.roi, src.data);
        EXPECT_EQ(src.roiWidth, c.srcW);
        EXPECT_EQ(src.roiHeight, c.srcH);
    }
}

TEST(DownsampleTest, FilteredLoneValuesRoundHalfToEven) {
    struct Lone {
        int x, y;
        uchar value;
        int outX, outY;
        uchar expected;
    };
    // A lone pixel at the kernel centre has weight 4, so value v comes out as 4 * v / 16. Source
    // position 2,2 is read for output 1,1, since output coordinates are half the source ones.
    const Lone cases[] = {
        {2, 2, 255, 1, 1, 64},   // 1020 / 16 = 63.75
        {2, 2, 2, 1, 1, 0},      // 8 / 16 = 0.5, half to even
        {2, 2, 6, 1, 1, 2},      // 24 / 16 = 1.5, half to even
        {2, 0, 255, 1, 0, 255},  // row 0 stays raw
        {0, 4, 255, 0, 2, 255},  // column 0 stays raw
    };
    for (const Lone& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
        GIMG<uchar> src(8, 8), dst(4, 4);
        fillConstant(src, 0);
        put(src, c.x, c.y, c.value);
        CDnsampleKV2X(src, dst, true);
        EXPECT_EQ(at(dst, c.outX, c.outY), c.expected);
    }
}

TEST(DownsampleTest, FilteredConstantStaysConstant) {
    GIMG<uchar> src(23, 17), dst(11, 8);
    fillConstant(src, 201);
    CDnsampleKV2X(src, dst, true);
    // Interior pixels give 201 * 16 / 16 and frame pixels are copied raw, so both paths must yield
    // 201.
    for (uchar v : pixels(dst)) ASSERT_EQ(v, 201);
}

TEST(DownsampleTest, PlainFiveByFiveWritesOnlyTopLeftBlock) {
    GIMG<uchar> src(5, 5), dst(3, 3);
    fillRandom(src, 11);
    fillConstant(dst, 9);
    CDnsampleKV2X(src, dst, false);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(at(dst, x, y), (x < 2 && y < 2) ? at(src, 2 * x, 2 * y) : 9) << x << "," << y;
}

TEST(DownsampleTest, PlainWorksInsideBothRegions) {
    GIMG<uchar> src(12, 10), dst(8, 8);
    fillRandom(src, 5);
    fillConstant(dst, 3);
    src.shiftOrigin(1, 2);  // 11 x 8 region
    dst.shiftOrigin(2, 1);  // 6 x 7 region
    CDnsampleKV2X(src, dst, false);
    // The region is reset so that the loop below sees the whole buffer, including the pixels
    // outside the region that must still be 3.
    dst.resetROI();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // The 11 x 8 source region halves to 5 x 4, which fits the 6 x 7 destination region.
            // The block therefore starts at 2,1 and spans 5 columns and 4 rows.
            const bool written = x >= 2 && x < 2 + 5 && y >= 1 && y < 1 + 4;
            const int want = written ? src.row(2 + 2 * (y - 1))[1 + 2 * (x - 2)] : 3;
            ASSERT_EQ(at(dst, x, y), want) << x << "," << y;
        }
}

// Every weighted sum 0 .. 4080 rounds to nearest with halves to even.
TEST(Gauss3x3Test, EveryWeightedSumRoundsHalfToEven) {
    const int weight[9] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
    // Taking the larger weights first lets each remainder from 0 to 15 be used up exactly. For a
    // remainder of 9 the steps are 4, 2, 2 and 1, leaving 0.
    const int order[9] = {4, 1, 3, 5, 7, 0, 2, 6, 8};  // largest weights first
    for (int sum = 0; sum <= 16 * 255; ++sum) {
        uint8_t patch[3 * 3];
        int rest = sum % 16;
        // Every cell gets the quotient, which adds 16 times that value to the sum. At the top sum
        // of 4080 the cells are 255 with remainder 0, so the increment below cannot wrap a byte.
        for (int i = 0; i < 9; ++i) patch[i] = uint8_t(sum / 16);
        for (int i : order)
            if (weight[i] <= rest) {
                ++patch[i];
                rest -= weight[i];
            }
        ASSERT_EQ(rest, 0);
        ASSERT_EQ(kvp::gauss3x3At(patch + 3 + 1, 3), divide16HalfEven(sum)) << "sum " << sum;
    }
}

TEST(Gauss3x3Test, PlaneFilterMatchesPointwiseDefinition) {
    for (auto size : {std::pair{5, 4}, std::pair{300, 200}}) {  // the larger runs in parallel
        GIMG<uchar> src(size.first, size.second), dst(size.first, size.second);
        fillRandom(src, 21);
        fillConstant(dst, 0);
        const std::vector<int> want = referenceFiltered(src);
        // The filter reads one pixel beyond the size it is given on every side. Starting at 1,1
        // with both dimensions reduced by two keeps those reads inside the image.
        src.shiftOrigin(1, 1);
        dst.shiftOrigin(1, 1);
        EXPECT_EQ(kvp::filterGauss3x3_8u(src.roi, src.step, dst.roi, dst.step, {size.first - 2, size.second - 2}),
                  kvp::kOk);
        src.resetROI();
        dst.resetROI();
        for (int y = 1; y < size.second - 1; ++y)
            for (int x = 1; x < size.first - 1; ++x) ASSERT_EQ(at(dst, x, y), want[size_t(y) * size.first + x]);
        EXPECT_EQ(kvp::filterGauss3x3_8u(src.roi, src.step, dst.roi, dst.step, {0, 3}), kvp::kErrSize);
    }
}

}  // namespace
