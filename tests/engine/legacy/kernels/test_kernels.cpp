/*
 * Checks the Gaussian tap builders, the in-place blur and the separable filter against
 * hand-computed numbers, constant pictures and a slow reference convolution. Later tests take
 * their expectations from gaussianKernel_32f and gaussianKernel_16s, so a change to the taps shows
 * up there as well. Pixels travel as raw pointers with steps in bytes, with cv::Mat as storage or
 * as a view over a GIMG. The allocation failure switch is the one state that outlives a test body,
 * so its test has to clear it.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <numeric>
#include <vector>

#include "core/img.h"
#include "legacy/kernels/gaussian_blur.h"
#include "legacy/kernels/gaussian_kernels.h"
#include "legacy/kernels/separable_filter.h"
#include "platform/primitives/scratch_alloc.h"
#include "platform/primitives/test_seams.h"

using namespace kvlegacy;

namespace {

TEST(GaussianKernels, FloatTapsAreNormalisedAndCentredAtHalfN) {
    float t5[5], t4[4];
    gaussianKernel_32f(t5, 5, 1.0f);
    EXPECT_NEAR(std::accumulate(t5, t5 + 5, 0.0f), 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(t5[0], t5[4]);
    EXPECT_FLOAT_EQ(t5[1], t5[3]);
    EXPECT_GT(t5[2], t5[1]);
    gaussianKernel_32f(t4, 4, 1.0f);
    EXPECT_FLOAT_EQ(t4[1], t4[3]);  // centre at index 2: one tap longer on the left
    EXPECT_GT(t4[2], t4[1]);
    // Index 0 lies two steps from the centre and index 1 one step, so the unpaired tap is the
    // smallest.
    EXPECT_LT(t4[0], t4[1]);
}

TEST(GaussianKernels, SixteenBitTapsAndTheirSum) {
    short taps[3];
    // The peak is scaled by exp(-d*d/2) and the fraction is dropped: 100 * 0.6065 = 60.65 gives
    // 60. The result is the sum of the stored integers, 60 + 100 + 60, which the 16-bit filter
    // takes as its divisor.
    EXPECT_EQ(gaussianKernel_16s(taps, 3, 1.0f, 100), 220);
    EXPECT_EQ(taps[0], 60);
    EXPECT_EQ(taps[1], 100);
    EXPECT_EQ(taps[2], 60);
    EXPECT_EQ(gaussianKernel_16s(taps, 0, 1.0f, 100), 0);
}

TEST(GaussianKernels, SquareMaskAndStructuringFunction) {
    uint8_t* mask = creatGaussianMask_8u(1.0f, 3);
    // Squared distance 1 gives 255 * 0.6065 = 154.67, stored as 154; the corners, at squared
    // distance 2, give 255 * 0.3679 = 93.8, stored as 93.
    const int expectedMask[9] = {93, 154, 93, 154, 255, 154, 93, 154, 93};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(mask[i], expectedMask[i]) << i;
    kvp::freeScratch8u(mask);
    int32_t* morph = creatGaussianMorph_32s(1.0f, 3, 100);
    // Here the peak is shifted down to 0: 100 * (0.6065 - 1) = -39.35 becomes -39, and the
    // corners' -63.2 becomes -63.
    const int expectedMorph[9] = {-63, -39, -63, -39, 0, -39, -63, -39, -63};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(morph[i], expectedMorph[i]) << i;
    // The 32-bit mask goes back through the same byte-typed release call, hence the cast.
    kvp::freeScratch8u(reinterpret_cast<uint8_t*>(morph));
}

TEST(GaussianKernels, FailedSquareAllocationThrows108) {
    kvp::setScratchAllocFailsForTesting(true);
    // The inner handler checks the code and rethrows, because EXPECT_THROW alone sees the type int
    // but not its value.
    EXPECT_THROW(
        try { creatGaussianMask_8u(1.0f, 5); } catch (int code) {
            EXPECT_EQ(code, 108);
            throw;
        },
        int);
    EXPECT_THROW(creatGaussianMorph_32s(1.0f, 5, 10), int);
    // Left on, the switch would make scratch allocations fail in tests that run later in this
    // process.
    kvp::setScratchAllocFailsForTesting(false);
}

cv::Mat randomPlane(int w, int h, int seed) {
    cv::Mat m(h, w, CV_32F);
    cv::RNG(seed).fill(m, cv::RNG::UNIFORM, 0.0, 1.0);
    return m;
}

TEST(GaussianBlur, SmallSigmasLeaveTheImage) {
    GIMG<float> img(20, 20);
    // A view over the image's own pixels, not a copy, so the in-place blur is visible through m.
    cv::Mat m(20, 20, CV_32F, img.roi, size_t(img.step));
    randomPlane(20, 20, 1).copyTo(m);
    const cv::Mat before = m.clone();
    EXPECT_EQ(gaussianBlur(img, 0.4f, 0.4f), 0);
    EXPECT_EQ(cv::norm(m, before, cv::NORM_INF), 0.0);
}

TEST(GaussianBlur, VerticalPassOnlyKeepsItsFrameRows) {
    GIMG<float> img(24, 30);
    cv::Mat m(30, 24, CV_32F, img.roi, size_t(img.step));
    randomPlane(24, 30, 2).copyTo(m);
    const cv::Mat before = m.clone();
    // The horizontal sigma of 0.3 is too small to cause a pass, and the result is the vertical
    // radius, 7 / 2 = 3. Rows 0 to 2 and 27 to 29 lack a full set of neighbours and keep their
    // input.
    EXPECT_EQ(gaussianBlur(img, 0.3f, 1.0f), 3);  // 7 vertical taps
    EXPECT_EQ(cv::norm(m.rowRange(0, 3), before.rowRange(0, 3), cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(m.rowRange(27, 30), before.rowRange(27, 30), cv::NORM_INF), 0.0);
    // An inner pixel is the 7-tap vertical Gaussian of its column.
    float taps[7];
    gaussianKernel_32f(taps, 7, 1.0f);
    float expected = 0.0f;
    // Reads rows 12 to 18 of the copy taken before the blur, since m has been overwritten by now.
    for (int k = 0; k < 7; ++k) expected += taps[k] * before.at<float>(15 - 3 + k, 10);
    EXPECT_NEAR(m.at<float>(15, 10), expected, 1e-5f);
    EXPECT_EQ(gaussianBlur(img, 1.0f, 0.3f), 2);  // 5 horizontal taps
    GIMG<float> constant(30, 30);
    cv::Mat c(30, 30, CV_32F, constant.roi, size_t(constant.step));
    c.setTo(0.7f);
    EXPECT_EQ(gaussianBlur(constant, 3.0f, 5.0f), 8);
    EXPECT_LT(cv::norm(c - 0.7f, cv::NORM_INF), 1e-6);
}

// Reference: a plain convolution over a border-extended copy.
float referenceSample(const cv::Mat& src, int x, int y, const std::vector<float>& col, const std::vector<float>& row,
                      int type, float value) {
    auto at = [&](int xx, int yy) -> float {
        auto fold = [&](int v, int n) {
            switch (type) {
            case 1: return std::clamp(v, 0, n - 1);
            // Mirrors with the edge sample repeated: -1 maps to 0 and n maps to n - 1. One
            // reflection is handled, so the taps must not reach further than the picture's own
            // size.
            case 2: return v < 0 ? -v - 1 : (v >= n ? 2 * n - v - 1 : v);
            // The second modulo is needed because % keeps the sign in C++: for n = 13, -1 % 13 is
            // -1, and adding 13 gives column 12.
            case 3: return ((v % n) + n) % n;
            default: return v;
            }
        };
        if (type == 0 && (xx < 0 || xx >= src.cols)) return value;
        return src.at<float>(fold(yy, src.rows), fold(xx, src.cols));
    };
    const int rn = int(row.size()), cn = int(col.size());
    // Both anchors come to (n - 1) / 2, so an even count reaches one sample further right or down:
    // 4 column taps cover rows y - 1 to y + 2.
    const int ra = (rn - 1) / 2, ca = cn / 2 - (cn % 2 == 0 ? 1 : 0);
    float sum = 0.0f;
    for (int k = 0; k < cn; ++k) {
        const int yy = y - ca + k;
        float rowSum = 0.0f;
        if (type == 0 && (yy < 0 || yy >= src.rows)) {
            // A row outside the picture counts as the border value itself, without the row taps.
            // The two readings differ once the row taps do not sum to 1.
            rowSum = value;
        } else {
            for (int j = 0; j < rn; ++j) rowSum += row[size_t(j)] * at(x - ra + j, yy);
        }
        sum += col[size_t(k)] * rowSum;
    }
    return sum;
}

TEST(SeparableFilter, EveryBorderRuleMatchesAPlainConvolution) {
    const cv::Mat src = randomPlane(13, 11, 3);
    // Neither set is symmetric, so flipped taps, a shifted anchor or swapped row and column
    // arguments would change the result.
    const std::vector<float> col = {0.1f, 0.2f, 0.4f, 0.3f}, row = {0.25f, 0.5f, 0.25f, 0.1f, -0.1f};
    for (int type = 0; type < 4; ++type) {
        SCOPED_TRACE(type);
        // No result can come near -5 with inputs between 0 and 1, so a sample left unwritten fails
        // the comparison.
        cv::Mat dst(11, 13, CV_32F, cv::Scalar(-5));
        ASSERT_EQ(filterSeparableBorder_32f(src.ptr<float>(), int(src.step), dst.ptr<float>(), int(dst.step), 13, 11,
                                            col.data(), 4, row.data(), 5, type, 0.5f),
                  0);
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 13; ++x)
                ASSERT_NEAR(dst.at<float>(y, x), referenceSample(src, x, y, col, row, type, 0.5f), 1e-5f)
                    << x << "," << y;
    }
}

TEST(SeparableFilter, ConstantPictureStaysConstantExceptUnderAZeroBorder) {
    float taps[5];
    gaussianKernel_32f(taps, 5, 1.0f);
    cv::Mat src(9, 10, CV_32F, cv::Scalar(0.6f));
    for (int type = 1; type < 4; ++type) {
        cv::Mat dst(9, 10, CV_32F);
        ASSERT_EQ(filterSeparableBorder_32f(src.ptr<float>(), int(src.step), dst.ptr<float>(), int(dst.step), 10, 9,
                                            taps, 5, taps, 5, type, 0.0f),
                  0);
        EXPECT_LT(cv::norm(dst - 0.6f, cv::NORM_INF), 1e-6) << type;
    }
    cv::Mat dst(9, 10, CV_32F);
    filterSeparableBorder_32f(src.ptr<float>(), int(src.step), dst.ptr<float>(), int(dst.step), 10, 9, taps, 5, taps, 5,
                              0, 0.0f);
    // Two of the five column taps fall on zero rows above the picture, which leaves about 0.70 of
    // the weight: 0.6 * 0.70 = 0.42.
    EXPECT_LT(dst.at<float>(0, 5), 0.59f);
    EXPECT_LT(dst.at<float>(4, 0), 0.59f);
    // Rows 2 to 6 and columns 3 to 7 all lie inside the 10 by 9 picture, so the border value has
    // no part here.
    EXPECT_NEAR(dst.at<float>(4, 5), 0.6f, 1e-6f);

    short taps16[3];
    const int sum = gaussianKernel_16s(taps16, 3, 1.0f, 100);
    cv::Mat s16(6, 7, CV_16S, cv::Scalar(1234)), d16(6, 7, CV_16S);
    for (int type = 1; type < 4; ++type) {
        // Each pass forms 1234 * 220 = 271480, beyond the 16-bit range, before the division by 220
        // brings back 1234.
        ASSERT_EQ(filterSeparableBorder_16s(s16.ptr<short>(), int(s16.step), d16.ptr<short>(), int(d16.step), 7, 6,
                                            taps16, 3, taps16, 3, type, 0, sum),
                  0);
        EXPECT_EQ(cv::countNonZero(d16 != 1234), 0) << type;
    }
}

TEST(SeparableFilter, SixteenBitDividesWithRounding) {
    const short one[1] = {2}, two[2] = {1, 1};
    cv::Mat src = (cv::Mat_<short>(1, 4) << 1, 2, 3, 4), dst(1, 4, CV_16S);
    // Each pass divides: row sums over 2 give 1.5 -> 2, 2.5 -> 2, 3.5 -> 4,
    // and the column pass (tap 2, divisor 2) keeps them.
    ASSERT_EQ(filterSeparableBorder_16s(src.ptr<short>(), int(src.step), dst.ptr<short>(), int(dst.step), 4, 1, one, 1,
                                        two, 2, 1, 0, 2),
              0);
    EXPECT_EQ(dst.at<short>(0, 0), 2);
    // Halves go to the even neighbour, so 2.5 gives 2 where rounding up would give 3.
    EXPECT_EQ(dst.at<short>(0, 1), 2);
    EXPECT_EQ(dst.at<short>(0, 2), 4);
}

TEST(SeparableFilter, UnknownBorderTypeIsRefusedWithTheDestinationUntouched) {
    float taps[3] = {0.25f, 0.5f, 0.25f};
    cv::Mat src(5, 5, CV_32F, cv::Scalar(1)), dst(5, 5, CV_32F, cv::Scalar(-3));
    EXPECT_EQ(filterSeparableBorder_32f(src.ptr<float>(), int(src.step), dst.ptr<float>(), int(dst.step), 5, 5, taps, 3,
                                        taps, 3, 4, 0.0f),
              -121);
    // The fill value must survive everywhere, which shows that the type is checked before the
    // first write.
    EXPECT_EQ(cv::countNonZero(dst != -3), 0);
    short t16[3] = {1, 2, 1};
    cv::Mat s16(5, 5, CV_16S, cv::Scalar(1)), d16(5, 5, CV_16S, cv::Scalar(-3));
    EXPECT_EQ(filterSeparableBorder_16s(s16.ptr<short>(), int(s16.step), d16.ptr<short>(), int(d16.step), 5, 5, t16, 3,
                                        t16, 3, 4, 0, 4),
              -121);
    EXPECT_EQ(cv::countNonZero(d16 != -3), 0);
}

}  // namespace
