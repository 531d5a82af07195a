#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "legacy/resample/upsample_float.h"

namespace {

constexpr float kUnset = -7.0f;

struct FPlane {
    int w, h, step;
    std::vector<float> v;
    FPlane(int width, int height, float fill) : w(width), h(height), step((width + 3) * 4) {
        v.assign(size_t(width + 3) * height, fill);
    }
    float& at(int x, int y) { return v[size_t(y) * (w + 3) + x]; }
    GIMG<float> img() { return GIMG<float>(w, h, v.data(), step); }
};

TEST(FloatUpsampleTable, WeightAtTheFirstLevelsAndBetween) {
    const float sigma = 10.0f;
    const FloatUpsampleTable t = floatUpsampleTable(sigma);
    const float first = 2.0f * sigma * 0.20118935f;
    EXPECT_FLOAT_EQ(floatUpsampleWeight(t, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(floatUpsampleWeight(t, first), 0.81775755f);
    EXPECT_NEAR(floatUpsampleWeight(t, first / 2), (1.0f + 0.81775755f) / 2, 1e-6);
    EXPECT_FLOAT_EQ(floatUpsampleWeight(t, 131072.0f), 1.7371918e-12f);
    EXPECT_FLOAT_EQ(floatUpsampleWeight(t, 1e9f), 1.7371918e-12f);
}

TEST(FloatUpsample, ConstantGuidesGivePlainMeansAndLeaveTheUnreachedPixels) {
    FPlane coarse(4, 3, 0), fine(8, 6, kUnset), guide(8, 6, 0.5f);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) coarse.at(x, y) = float(x * 10 + y * 100);
    GIMG<float> c = coarse.img(), f = fine.img(), g = guide.img();
    IMG<float, 1>* cp[1] = {&c};
    IMG<float, 1>* fp[1] = {&f};
    IMG<float, 1>* gp[1] = {&g};
    ASSERT_EQ(CUpSampleKV2X(cp, fp, 1, gp, 1, 9.0f), 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(fine.at(2 * x, 2 * y), coarse.at(x, y));
    // Centres: mean of four corners.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_FLOAT_EQ(
                fine.at(2 * x + 1, 2 * y + 1),
                (coarse.at(x, y) + coarse.at(x, y + 1) + coarse.at(x + 1, y) + coarse.at(x + 1, y + 1)) / 4);
    // An edge pixel: its two coarse neighbours and two centres.
    const float e = (coarse.at(0, 1) + coarse.at(1, 1) + fine.at(1, 1) + fine.at(1, 3)) / 4;
    EXPECT_FLOAT_EQ(fine.at(1, 2), e);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(fine.at(x, 5), kUnset) << x;
    for (int y = 0; y < 6; ++y) EXPECT_EQ(fine.at(7, y), kUnset) << y;
    for (int x = 1; x < 8; x += 2) EXPECT_EQ(fine.at(x, 0), kUnset) << x;
    for (int y = 1; y < 6; y += 2) EXPECT_EQ(fine.at(0, y), kUnset) << y;
}

TEST(FloatUpsample, GuideDifferencesWeighTheNeighbours) {
    FPlane coarse(2, 2, 0), fine(4, 4, kUnset), guide(4, 4, 0);
    coarse.at(1, 1) = 100.0f;
    guide.at(2, 2) = 2.0f * 5.0f * 0.20118935f;  // the corner that holds 100
    GIMG<float> c = coarse.img(), f = fine.img(), g = guide.img();
    IMG<float, 1>* cp[1] = {&c};
    IMG<float, 1>* fp[1] = {&f};
    IMG<float, 1>* gp[1] = {&g};
    ASSERT_EQ(CUpSampleKV2X(cp, fp, 1, gp, 1, 5.0f), 1);
    const float w = 0.81775755f;
    EXPECT_NEAR(fine.at(1, 1), 100.0f * w / (3.0f + w), 1e-4);
}

// Phase 3 (odd rows, even columns) under a guide that weighs its
// neighbours differently. Coarse 3 x 3 with value 30 y + 10 x, fine 6 x 6,
// one guide, 0 everywhere except L = 2 sigma 0.20118935 (weight w =
// 0.81775755) at fine (2, 2), which is coarse (1, 1), and at fine (1, 2),
// the target of phase 3 for y = 0, x = 0, and L / 2 (weight m = (1 + w) / 2,
// half-way between the first two levels) at the centre fine (1, 3).
// Centres: E(0, 0) = (c00 + c10 + c01 + w c11) / (3 + w); E(0, 1) sees all
// four corners at L / 2, so it is their plain mean.
// Fine (1, 2) from coarse (0, 1) [distance L], coarse (1, 1) [0], E(0, 0)
// [L], E(0, 1) [L / 2]: (w c01 + c11 + w E(0, 0) + m E(0, 1)) / (1 + 2 w + m).
TEST(FloatUpsample, OddRowEvenColumnFromItsFourNeighbours) {
    const float sigma = 5.0f, L = 2.0f * sigma * 0.20118935f;
    const double w = 0.81775755, m = (1 + w) / 2;
    FPlane coarse(3, 3, 0), fine(6, 6, kUnset), guide(6, 6, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) coarse.at(x, y) = float(30 * y + 10 * x);
    guide.at(2, 2) = L;
    guide.at(2, 1) = L;
    guide.at(3, 1) = L / 2;
    GIMG<float> c = coarse.img(), f = fine.img(), g = guide.img();
    IMG<float, 1>* cp[1] = {&c};
    IMG<float, 1>* fp[1] = {&f};
    IMG<float, 1>* gp[1] = {&g};
    ASSERT_EQ(CUpSampleKV2X(cp, fp, 1, gp, 1, sigma), 1);
    const double c00 = 0, c10 = 30, c01 = 10, c11 = 40, c02 = 20, c12 = 50;
    const double e00 = (c00 + c10 + c01 + w * c11) / (3 + w), e01 = (c01 + c11 + c02 + c12) / 4;
    EXPECT_NEAR(fine.at(1, 1), e00, 1e-4);
    EXPECT_NEAR(fine.at(3, 1), e01, 1e-4);
    EXPECT_NEAR(fine.at(2, 1), (w * c01 + c11 + w * e00 + m * e01) / (1 + 2 * w + m), 1e-4);
}

TEST(FloatUpsample, OutOfRangeCountsWriteNothing) {
    FPlane coarse(4, 4, 1), fine(8, 8, kUnset), guide(8, 8, 0);
    GIMG<float> c = coarse.img(), f = fine.img(), g = guide.img();
    IMG<float, 1>* cp[5] = {&c, &c, &c, &c, &c};
    IMG<float, 1>* fp[5] = {&f, &f, &f, &f, &f};
    IMG<float, 1>* gp[5] = {&g, &g, &g, &g, &g};
    EXPECT_EQ(CUpSampleKV2X(cp, fp, 1, gp, 5, 5.0f), 0);
    EXPECT_EQ(CUpSampleKV2X(cp, fp, 1, gp, 0, 5.0f), 0);
    EXPECT_EQ(CUpSampleKV2X(cp, fp, 5, gp, 1, 5.0f), 0);
    EXPECT_EQ(fine.at(0, 0), kUnset);
}

TEST(FloatUpsample, SmallFineOrGuideLimitsTheWork) {
    // The guide covers only 6 x 4: work is 3 x 2, so fine row 4 and up and
    // column 6 and up stay untouched and nothing beyond the guide is read.
    FPlane coarse(5, 5, 3), fine(10, 10, kUnset), guide(6, 4, 0);
    GIMG<float> c = coarse.img(), f = fine.img(), g = guide.img();
    IMG<float, 1>* cp[1] = {&c};
    IMG<float, 1>* fp[1] = {&f};
    IMG<float, 1>* gp[1] = {&g};
    ASSERT_EQ(CUpSampleKV2X(cp, fp, 1, gp, 1, 5.0f), 1);
    EXPECT_EQ(fine.at(4, 2), 3.0f);
    EXPECT_EQ(fine.at(6, 0), kUnset);
    EXPECT_EQ(fine.at(0, 4), kUnset);
}

}  // namespace
