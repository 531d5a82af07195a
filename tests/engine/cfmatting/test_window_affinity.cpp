// The one window-affinity kernel and its 3x3 inverse, against values derived
// by hand from the affinity's definition.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "cfmatting/window_affinity.h"

namespace {

using Window = double[3][kWindowPixels];
using Affinity = double[kWindowPixels][kWindowPixels];

constexpr double kEpsilon = 1e-7;

void fillWindow(Window v, const std::array<double, 3>& colourA, const std::array<double, 3>& colourB, int pixelsOfA) {
    for (int i = 0; i < kWindowPixels; ++i)
        for (int c = 0; c < 3; ++c) v[c][i] = i < pixelsOfA ? colourA[size_t(c)] : colourB[size_t(c)];
}

TEST(WindowAffinity, FlatWindowGivesANinthEverywhere) {
    Window v;
    fillWindow(v, {0.3, 0.5, 0.7}, {0.3, 0.5, 0.7}, 9);
    Affinity a;
    windowAffinity(v, kEpsilon, a);
    for (int i = 0; i < kWindowPixels; ++i)
        for (int j = 0; j < kWindowPixels; ++j) EXPECT_NEAR(a[i][j], 1.0 / 9.0, 1e-15) << i << "," << j;
}

// Three pixels of colour a, six of colour b, d = b - a. The centred colours
// are -2/3 d (a) and 1/3 d (b), the covariance is 2/9 d d' plus epsilon/9 on
// the diagonal, and by Sherman-Morrison x_i' C^-1 x_j = s_i s_j |d|^2 /
// (epsilon/9 + 2/9 |d|^2) with s = -2/3 or 1/3. As epsilon vanishes the
// affinities become 1/3 (a with a), 1/6 (b with b) and 0 (a with b),
// whatever the two colours.
TEST(WindowAffinity, TwoColourWindowMatchesTheClosedForm) {
    const std::array<double, 3> colourA{0.2, 0.4, 0.6}, colourB{0.6, 0.4, 0.1};
    const double d2 = 0.4 * 0.4 + 0.0 + 0.5 * 0.5;
    Window v;
    fillWindow(v, colourA, colourB, 3);
    // The engine's regulariser leaves the covariance nearly singular (its
    // inverse reaches 1e8), so the closed form holds there to about 1e-10;
    // a large one keeps every digit.
    const struct { double epsilon, tolerance; } cases[] = {{kEpsilon, 1e-9}, {1e-2, 1e-13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "epsilon " << c.epsilon);
        Affinity a;
        windowAffinity(v, c.epsilon, a);
        const double denominator = c.epsilon / 9.0 + 2.0 / 9.0 * d2;
        auto expected = [&](int i, int j) {
            const double si = i < 3 ? -2.0 / 3.0 : 1.0 / 3.0, sj = j < 3 ? -2.0 / 3.0 : 1.0 / 3.0;
            return (1.0 + si * sj * d2 / denominator) / 9.0;
        };
        for (int i = 0; i < kWindowPixels; ++i)
            for (int j = 0; j < kWindowPixels; ++j) EXPECT_NEAR(a[i][j], expected(i, j), c.tolerance) << i << "," << j;
    }
    Affinity a;
    windowAffinity(v, kEpsilon, a);
    EXPECT_NEAR(a[0][1], 1.0 / 3.0, 1e-6);
    EXPECT_NEAR(a[4][8], 1.0 / 6.0, 1e-6);
    EXPECT_NEAR(a[2][5], 0.0, 1e-6);
}

// Every row sums to 1 (the centred colours sum to zero) and the matrix is
// symmetric, for any window.
TEST(WindowAffinity, RowsSumToOneAndTheMatrixIsSymmetric) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int trial = 0; trial < 200; ++trial) {
        Window v;
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < kWindowPixels; ++i) v[c][i] = byte(rng) / 255.0;
        Affinity a;
        windowAffinity(v, kEpsilon, a);
        for (int i = 0; i < kWindowPixels; ++i) {
            double sum = 0.0;
            for (int j = 0; j < kWindowPixels; ++j) {
                sum += a[i][j];
                EXPECT_NEAR(a[i][j], a[j][i], 1e-9 * (1.0 + std::abs(a[i][j])));
            }
            EXPECT_NEAR(sum, 1.0, 1e-6) << "trial " << trial << " row " << i;
        }
    }
}

// Without a regulariser a two-colour window's covariance is singular: the
// window then counts as flat.
TEST(WindowAffinity, SingularCovarianceCountsAsFlat) {
    Window v;
    fillWindow(v, {0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, 3);
    Affinity a;
    windowAffinity(v, 0.0, a);
    for (int i = 0; i < kWindowPixels; ++i)
        for (int j = 0; j < kWindowPixels; ++j) EXPECT_EQ(a[i][j], 1.0 / 9.0);
}

// Only the middle channel varies: (9, 6, 6, 0, 6, 6, 9, 6, 6) / 16, that is
// u / 16 about its mean 6/16 with u = (3, 0, 0, -6, 0, 0, 3, 0, 0); the other
// two are flat, and epsilon is 9/128, so epsilon/9 = 1/128. The covariance is
// diagonal: 1/128 for the flat channels and 378/(9 * 256) - 36/256 + 1/128 =
// 1/32 for the middle one, with inverse 128, 32 and 128. Hence
// g(i, j) = (u_i / 16) * 32 * (u_j / 16) = u_i u_j / 8, every step exact in
// double, and the flat channels add exact zeros, so summing 1 first or last
// gives the same 1 + g: 17/8, -5/4, 1 or, for pixel 3 with itself, 11/2.
// 11/2 divided by 9 is one step above 11/2 times the double nearest to 1/9.
TEST(WindowAffinity, FinalScalingDividesByNineOrMultipliesByTheNearestNinth) {
    const double u[kWindowPixels] = {3, 0, 0, -6, 0, 0, 3, 0, 0};
    Window v;
    for (int i = 0; i < kWindowPixels; ++i) {
        v[0][i] = 0.5;
        v[1][i] = (6.0 + u[i]) / 16.0;
        v[2][i] = 0.25;
    }
    constexpr double kNearestNinth = 1.0 / 9.0;
    ASSERT_NE(5.5 / 9.0, 5.5 * kNearestNinth);
    const struct {
        NinthScaling scaling;
        bool divides;
    } cases[] = {{NinthScaling::Divide, true}, {NinthScaling::TimesNearestNinth, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.divides ? "divide by 9" : "times the nearest 1/9");
        Affinity a;
        windowAffinity(v, 9.0 / 128.0, a, c.scaling);
        for (int i = 0; i < kWindowPixels; ++i)
            for (int j = 0; j < kWindowPixels; ++j) {
                const double onePlusG = 1.0 + u[i] * u[j] / 8.0;
                EXPECT_EQ(a[i][j], c.divides ? onePlusG / 9.0 : onePlusG * kNearestNinth) << i << "," << j;
            }
        EXPECT_EQ(a[3][3], c.divides ? 5.5 / 9.0 : 5.5 * kNearestNinth);
    }
}

TEST(Invert3x3, ProductWithTheMatrixIsTheIdentity) {
    const double m[3][3] = {{4.0, 1.0, -2.0}, {1.0, 3.0, 0.5}, {-2.0, 0.5, 5.0}};
    double inv[3][3];
    invert3x3(m, inv);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double p = 0.0;
            for (int k = 0; k < 3; ++k) p += m[i][k] * inv[k][j];
            EXPECT_NEAR(p, i == j ? 1.0 : 0.0, 1e-14) << i << "," << j;
        }
    // A non-symmetric matrix too: the cofactors go to the transposed places.
    const double n[3][3] = {{2.0, 0.0, 1.0}, {1.0, 1.0, 0.0}, {0.0, 3.0, 1.0}};
    // det = 2 * 1 - 0 + 1 * 3 = 5; inverse = adjugate / 5.
    const double expected[3][3] = {{0.2, 0.6, -0.2}, {-0.2, 0.4, 0.2}, {0.6, -1.2, 0.4}};
    invert3x3(n, inv);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(inv[i][j], expected[i][j], 1e-14) << i << "," << j;
}

TEST(Invert3x3, SingularMatrixGivesZero) {
    const double m[3][3] = {{1.0, 2.0, 3.0}, {2.0, 4.0, 6.0}, {0.0, 1.0, 1.0}};
    double inv[3][3];
    invert3x3(m, inv);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(inv[i][j], 0.0);
}

}  // namespace
