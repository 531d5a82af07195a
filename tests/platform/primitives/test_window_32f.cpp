// The Blackman window and the constant subtraction on float vectors,
// against their definitions in double precision.
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "platform/primitives/window_32f.h"

namespace {

// t runs from 0 at the first sample to 1 at the last, so n must be at least 2. For any alpha the
// terms cancel to 0 at both ends and add up to 1 at t = 0.5, which only an odd n samples.
double blackman(int k, int n, double alpha) {
    const double t = double(k) / double(n - 1);
    return (alpha + 1.0) / 2.0 - std::cos(2.0 * std::numbers::pi * t) / 2.0 -
           alpha / 2.0 * std::cos(4.0 * std::numbers::pi * t);
}

TEST(Window32f, BlackmanWeightsTheVectorByTheDefinition) {
    for (int n : {3, 4, 5, 16, 17, 100, 1001})
        for (float alpha : {0.16f, -0.16f, 0.0f, 0.5f}) {
            SCOPED_TRACE(testing::Message() << "n " << n << " alpha " << alpha);
            // Two elements past n keep the value 7, so a write beyond the vector's length is seen
            // below.
            std::vector<float> p(size_t(n) + 2, 7.0f);
            for (int k = 0; k < n; ++k) p[size_t(k)] = 1.0f + 0.01f * float(k % 13);
            const std::vector<float> before = p;
            ASSERT_EQ(kvp::winBlackman32fInPlace(p.data(), n, alpha), kvp::kOk);
            for (int k = 0; k < n; ++k)
                ASSERT_NEAR(p[size_t(k)], before[size_t(k)] * blackman(k, n, alpha), 2e-6) << "k " << k;
            EXPECT_EQ(p[size_t(n)], 7.0f);
            EXPECT_EQ(p[size_t(n) + 1], 7.0f);
        }
}

// alpha -0.16 gives the classic window 0.42 - 0.5 cos + 0.08 cos: 0 at the
// ends, 1 in the middle, 0.42 - 0.08 = 0.34 at the quarters.
TEST(Window32f, WorkedBlackmanValues) {
    std::vector<float> p(5, 1.0f);
    ASSERT_EQ(kvp::winBlackman32fInPlace(p.data(), 5, -0.16f), kvp::kOk);
    EXPECT_NEAR(p[0], 0.0f, 1e-6);
    EXPECT_NEAR(p[4], 0.0f, 1e-6);
    EXPECT_NEAR(p[2], 1.0f, 1e-6);
    EXPECT_NEAR(p[1], 0.34f, 1e-6);
    EXPECT_NEAR(p[3], 0.34f, 1e-6);
}

TEST(Window32f, SubtractsAConstantExactly) {
    // At 3.0e7 neighbouring floats are 2 apart, so subtracting 0.1 leaves the value as it was;
    // 0.1f minus itself must be exactly 0. The sixth element lies past the length of 5 and must
    // stay.
    std::vector<float> p = {1.0f, -2.5f, 1e-8f, 3.0e7f, 0.1f, 5.0f};
    const std::vector<float> before = p;
    ASSERT_EQ(kvp::subC32fInPlace(0.1f, p.data(), 5), kvp::kOk);
    // The difference is formed in double and rounded to float once, which is what the exact
    // comparison asks of the result.
    for (int k = 0; k < 5; ++k) EXPECT_EQ(p[size_t(k)], float(double(before[size_t(k)]) - double(0.1f)));
    EXPECT_EQ(p[5], 5.0f);
}

TEST(Window32f, RefusesTooShortVectors) {
    float p[2] = {1.0f, 2.0f};
    // The window refuses 2 elements, while the subtraction refuses only an empty vector here. The
    // null pointer comes with a valid length, so its own error code must answer.
    EXPECT_EQ(kvp::winBlackman32fInPlace(p, 2, 0.16f), kvp::kErrSize);
    EXPECT_EQ(kvp::subC32fInPlace(1.0f, p, 0), kvp::kErrSize);
    EXPECT_EQ(kvp::winBlackman32fInPlace(nullptr, 5, 0.16f), kvp::kErrNullPtr);
    EXPECT_EQ(p[0], 1.0f);
}

}  // namespace
