// The small kit operations the colour model stands on: least squares by QR and
// the seeded Gaussian noise.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/primitives/noise_gauss.h"
#include "platform/primitives/qr_small.h"

namespace {

// Normal equations in double precision: the slow, obvious reference.
std::vector<double> leastSquaresReference(const std::vector<float>& a, int m, int n, const std::vector<float>& b) {
    // Forms A'A x = A'b from the m x n row-major matrix. The product squares the condition number
    // of A, so the sums are kept in double although the inputs are float.
    std::vector<double> ata(size_t(n * n), 0.0), atb(size_t(n), 0.0);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) {
            // Casting the first factor makes the whole product double; a float product would
            // already be rounded before it reached the sum.
            atb[j] += double(a[i * n + j]) * b[i];
            for (int k = 0; k < n; ++k) ata[j * n + k] += double(a[i * n + j]) * a[i * n + k];
        }
    // Gaussian elimination with partial pivoting.
    for (int c = 0; c < n; ++c) {
        // The row with the largest entry in column c becomes the pivot row, which keeps the
        // factors f at most 1 in size. When p stays c the swaps below change nothing.
        int p = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(ata[r * n + c]) > std::fabs(ata[p * n + c])) p = r;
        for (int k = 0; k < n; ++k) std::swap(ata[c * n + k], ata[p * n + k]);
        std::swap(atb[c], atb[p]);
        for (int r = c + 1; r < n; ++r) {
            // f is taken before the inner loop because that loop's first step, k = c, overwrites
            // the entry it is read from. The division needs a non-zero pivot, so the columns of A
            // must be independent.
            const double f = ata[r * n + c] / ata[c * n + c];
            for (int k = c; k < n; ++k) ata[r * n + k] -= f * ata[c * n + k];
            atb[r] -= f * atb[c];
        }
    }
    std::vector<double> x(static_cast<size_t>(n));
    // Runs from the last row up, since row r needs x[r + 1] to x[n - 1] already solved.
    for (int r = n - 1; r >= 0; --r) {
        double s = atb[r];
        for (int k = r + 1; k < n; ++k) s -= ata[r * n + k] * x[k];
        x[r] = s / ata[r * n + r];
    }
    return x;
}

TEST(SmallQr, MatchesNormalEquationsOverRandomWellPosedSystems) {
    struct Case {
        int m, n;
    };
    // Covers square systems, overdetermined ones and the single-column case, where the fit is one
    // ratio of sums.
    const Case cases[] = {{4, 4}, {13, 4}, {9, 3}, {20, 5}, {13, 1}};
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.f, 1.f);
    for (const Case& c : cases) {
        for (int trial = 0; trial < 20; ++trial) {
            std::vector<float> a(static_cast<size_t>(c.m * c.n)), b(size_t(c.m));
            for (float& v : a) v = u(rng);
            for (float& v : b) v = u(rng);
            // A well-conditioned matrix: strengthen the leading square block.
            for (int j = 0; j < c.n; ++j) a[j * c.n + j] += 3.f;
            // The reference has to come first: qrDecomp32f stores its factors in a, and the
            // original matrix is gone afterwards.
            const std::vector<double> ref = leastSquaresReference(a, c.m, c.n, b);
            std::vector<float> tau(static_cast<size_t>(c.n)), x(size_t(c.n));
            ASSERT_EQ(kvp::qrDecomp32f(a.data(), c.m, c.n, c.n, tau.data()), kvp::kOk);
            ASSERT_EQ(kvp::qrBackSubst32f(a.data(), c.m, c.n, c.n, tau.data(), b.data(), x.data()), kvp::kOk);
            for (int j = 0; j < c.n; ++j) EXPECT_NEAR(x[j], ref[j], 1e-4) << c.m << "x" << c.n;
        }
    }
}

TEST(SmallQr, ExactSystemIsReproducedAndZeroColumnGivesZeroAndAStatus) {
    // Rows (1, x) fitting y = 2x + 1 exactly.
    std::vector<float> a = {0, 1, 1, 1, 2, 1, 3, 1};
    // The columns are x, then the constant 1, so x[0] is the slope 2 and x[1] the intercept 1. For
    // example, the last row gives 3 * 2 + 1 = 7.
    std::vector<float> b = {1, 3, 5, 7};
    float tau[2], x[2];
    kvp::qrDecomp32f(a.data(), 4, 2, 2, tau);
    EXPECT_EQ(kvp::qrBackSubst32f(a.data(), 4, 2, 2, tau, b.data(), x), kvp::kOk);
    EXPECT_NEAR(x[0], 2.f, 1e-5);
    EXPECT_NEAR(x[1], 1.f, 1e-5);

    // The first column is all zero and the second all one, so the first unknown has no influence
    // on the fit.
    std::vector<float> z = {0, 1, 0, 1, 0, 1};
    std::vector<float> bz = {2, 2, 2};
    kvp::qrDecomp32f(z.data(), 3, 2, 2, tau);
    // The error status does not mean the output is untouched: x[0] held about 2 from the solve
    // above and must now be exactly 0.
    EXPECT_EQ(kvp::qrBackSubst32f(z.data(), 3, 2, 2, tau, bz.data(), x), kvp::kErrBadArg);
    EXPECT_EQ(x[0], 0.f);
    EXPECT_TRUE(std::isfinite(x[1]));
}

TEST(SmallQr, RefusesBadShapes) {
    float a[8] = {}, tau[4] = {}, b[4] = {}, x[4] = {};
    // Two rows cannot determine four unknowns, so a system with fewer rows than columns is
    // refused.
    EXPECT_EQ(kvp::qrDecomp32f(a, 2, 4, 4, tau), kvp::kErrSize);
    EXPECT_EQ(kvp::qrDecomp32f(nullptr, 4, 2, 2, tau), kvp::kErrNullPtr);
    EXPECT_EQ(kvp::qrBackSubst32f(a, 4, 0, 2, tau, b, x), kvp::kErrSize);
}

TEST(GaussNoise, HasTheAskedMeanAndDeviationAndRepeatsForASeed) {
    const int w = 300, h = 200, ch = 4;
    std::vector<float> p(size_t(w * h * ch), 0.f), q(p.size(), 0.f);
    kvp::GaussNoiseState s1 = kvp::gaussNoiseStart(1), s2 = kvp::gaussNoiseStart(1);
    // The row step is in bytes, 300 * 4 channels * 4 bytes = 4800, while the size is in pixels.
    // The noise is added to the buffer, so starting from zeros leaves the noise alone to be
    // measured.
    ASSERT_EQ(kvp::addRandGauss32f(p.data(), w * ch * 4, {w, h}, ch, 0.5f, 0.02f, &s1), kvp::kOk);
    kvp::addRandGauss32f(q.data(), w * ch * 4, {w, h}, ch, 0.5f, 0.02f, &s2);
    EXPECT_EQ(p, q);
    // The state advances by one for each value, not each pixel: 300 * 200 * 4 = 240000.
    EXPECT_EQ(s1.next, uint64_t(w * h * ch));

    double sum = 0, sq = 0;
    for (float v : p) {
        sum += v;
        sq += double(v) * v;
    }
    const double mean = sum / double(p.size());
    const double sd = std::sqrt(sq / double(p.size()) - mean * mean);
    // With 240000 values the standard error of the mean is about 0.02 / 490 = 0.00004, so the
    // tolerance leaves more than ten times that.
    EXPECT_NEAR(mean, 0.5, 0.0005);
    EXPECT_NEAR(sd, 0.02, 0.0005);
}

TEST(GaussNoise, ConsecutiveCallsContinueOneSequenceAndSeedsDiffer) {
    // Two calls of 100 values equal one call of 200 on a fresh state.
    std::vector<float> whole(200, 0.f), parts(200, 0.f), other(200, 0.f);
    kvp::GaussNoiseState a = kvp::gaussNoiseStart(1), b = kvp::gaussNoiseStart(1), c = kvp::gaussNoiseStart(2);
    kvp::addRandGauss32f(whole.data(), 200 * 4, {200, 1}, 1, 0.f, 1.f, &a);
    // Both halves share state b, whose position after the first call makes the second continue at
    // value 100 instead of repeating the start.
    kvp::addRandGauss32f(parts.data(), 100 * 4, {100, 1}, 1, 0.f, 1.f, &b);
    kvp::addRandGauss32f(parts.data() + 100, 100 * 4, {100, 1}, 1, 0.f, 1.f, &b);
    kvp::addRandGauss32f(other.data(), 200 * 4, {200, 1}, 1, 0.f, 1.f, &c);
    EXPECT_EQ(whole, parts);
    EXPECT_NE(whole, other);
    // A padded row step leaves the padding alone.
    std::vector<float> padded(2 * 8, 9.f);
    // Each row spans 8 floats (32 bytes) but only 5 are noised, so floats 5 to 7 must keep their
    // 9.
    kvp::GaussNoiseState d = kvp::gaussNoiseStart(1);
    kvp::addRandGauss32f(padded.data(), 8 * 4, {5, 2}, 1, 0.f, 1.f, &d);
    for (int y = 0; y < 2; ++y)
        for (int x = 5; x < 8; ++x) EXPECT_EQ(padded[y * 8 + x], 9.f);
}

}  // namespace
