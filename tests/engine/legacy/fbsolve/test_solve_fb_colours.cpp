#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <opencv2/core.hpp>

#include "cfmatting/kcfmatt.h"
#include "core/progress_stack.h"
#include "legacy/fbsolve/fb_colour_system.h"
#include "legacy/fbsolve/kv_result_code.h"
#include "legacy/fbsolve/test_seams.h"
#include "platform/sparse/direct_solve.h"
#include "platform/sparse/test_seams.h"
#include "support/recording_progress.h"
#include "synth/synthetic_composite.h"

namespace {

// Three planes and an alpha plane of one cell, steps wider than the cell.
struct Cell {
    int w, h, step;
    std::vector<uchar> planes[3], alpha;
    Cell(int width, int height, uchar a) : w(width), h(height), step(width + 5), alpha(size_t(step) * height, a) {
        for (int c = 0; c < 3; ++c) {
            planes[c].resize(size_t(step) * h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) planes[c][size_t(y) * step + x] = uchar((x * 13 + y * 7 + c * 50) % 256);
        }
    }
    int solve(bool background) {
        GIMG<uchar> p0(w, h, planes[0].data(), step), p1(w, h, planes[1].data(), step),
            p2(w, h, planes[2].data(), step), a(w, h, alpha.data(), step);
        GIMG<uchar>* p[3] = {&p0, &p1, &p2};
        KCFMatt m;
        return m.solveFBColours(p, background, &a);
    }
};

class SolveFBColours : public ::testing::Test {
protected:
    void SetUp() override { progressStackReset(&RecordingProgress::callback, &progress); }
    void TearDown() override {
        progressStackReset(nullptr, nullptr);
        injectFbProductFailureForTesting(0);
        kvsparse::injectDirectSolverFaultForTesting(0, 0);
    }
    RecordingProgress progress;
};

TEST(FbWeights, AlphaByteBoundaries) {
    auto a = [](int byte) { return float(byte) / 255.0f; };
    EXPECT_FALSE(fbsolve::isPartial(a(2)));
    EXPECT_TRUE(fbsolve::isPartial(a(3)));
    EXPECT_TRUE(fbsolve::isPartial(a(252)));
    EXPECT_FALSE(fbsolve::isPartial(a(253)));
    EXPECT_GE(fbsolve::foregroundWeight(a(253)), 100.0f);
    EXPECT_LT(fbsolve::foregroundWeight(a(252)), 100.0f);
    EXPECT_FLOAT_EQ(fbsolve::foregroundWeight(a(2)), 0.01f);
    EXPECT_FLOAT_EQ(fbsolve::foregroundWeight(a(178)), 0.0f);
    EXPECT_GT(fbsolve::foregroundWeight(a(179)), 0.0f);
    EXPECT_GT(fbsolve::backgroundWeight(a(76)), 0.0f);
    EXPECT_FLOAT_EQ(fbsolve::backgroundWeight(a(77)), 0.0f);
    // The F rows take the colour from A 26 on, the B rows up to A 229: a
    // weighted row whose alpha lies beyond its side's limit stays 0.
    const fbsolve::CellAlpha cell{3, 1, {a(2), a(200), a(253)}};
    const std::vector<float> b = fbsolve::rightHandSide(cell, {10.0f, 10.0f, 10.0f});
    EXPECT_EQ(b[0], 0.0f);  // A 2: weight 0.01, no colour
    EXPECT_FLOAT_EQ(b[1], fbsolve::foregroundWeight(a(200)) * 10.0f);
    EXPECT_EQ(b[3 + 2], 0.0f);  // A 253: weight 0.01, no colour
    EXPECT_FLOAT_EQ(b[3 + 0], fbsolve::backgroundWeight(a(2)) * 10.0f);
    EXPECT_EQ(b[6 + 1], 10.0f);  // blend rows hold the colour
}

TEST_F(SolveFBColours, OpaqueCellReproducesThePictureAndKeepsTheFrame) {
    Cell cell(12, 9, 255);
    const auto before = cell.planes[1];
    EXPECT_EQ(cell.solve(false), 0);
    for (int y = 0; y < cell.h; ++y)
        for (int x = 0; x < cell.w; ++x) {
            const int was = before[size_t(y) * cell.step + x], now = cell.planes[1][size_t(y) * cell.step + x];
            if (x == 0 || y == 0 || x == cell.w - 1 || y == cell.h - 1) EXPECT_EQ(now, was);
            else EXPECT_LE(std::abs(now - was), 1) << x << "," << y;
        }
    EXPECT_EQ(progress.calls.size(), 15u);
}

TEST_F(SolveFBColours, TransparentCellHasABlackForegroundAndKeepsItsBackground) {
    Cell fg(10, 10, 0), bg(10, 10, 0);
    const auto before = bg.planes[2];
    EXPECT_EQ(fg.solve(false), 0);
    EXPECT_EQ(bg.solve(true), 0);
    for (int y = 1; y < 9; ++y)
        for (int x = 1; x < 9; ++x) {
            EXPECT_EQ(fg.planes[0][size_t(y) * fg.step + x], 0);
            EXPECT_LE(std::abs(int(bg.planes[2][size_t(y) * bg.step + x]) - int(before[size_t(y) * bg.step + x])), 1);
        }
}

TEST_F(SolveFBColours, NarrowCellThrowsSixWithNothingWritten) {
    Cell cell(2, 8, 128);
    const auto before = cell.planes[0];
    try {
        cell.solve(false);
        FAIL() << "no throw";
    } catch (KvBase::KVRC code) {
        EXPECT_EQ(int(code), 6);
    }
    EXPECT_EQ(cell.planes[0], before);
    EXPECT_EQ(progress.calls.size(), 1u);
}

TEST_F(SolveFBColours, FailedProductGivesTenWithNothingWritten) {
    for (int product : {1, 2}) {
        Cell cell(8, 8, 128);
        const auto before = cell.planes[0];
        injectFbProductFailureForTesting(product);
        EXPECT_EQ(cell.solve(false), 10) << product;
        EXPECT_EQ(cell.planes[0], before);
    }
}

TEST_F(SolveFBColours, FailedDirectSolverThrowsItsPhaseCode) {
    kvsparse::injectDirectSolverFaultForTesting(22, kvsparse::kDirectZeroPivot);
    Cell cell(8, 8, 128);
    try {
        cell.solve(false);
        FAIL() << "no throw";
    } catch (int code) {
        EXPECT_EQ(code, 122);
    }
}

// A 3 x 3 cell whose one interior pixel (the centre, alpha byte 100) is
// partial: its four pairs are the only active ones. Right and down-right
// are opaque, down and up-right transparent, so each direction ties the
// centre to a neighbour of its own colour. The expected bytes come from the
// least-squares system written out row by row as the colour solve lays it
// down, solved densely in double.
struct ThreeByThree {
    static constexpr int w = 3, h = 3, n = 9;
    // Alpha bytes, row by row.
    const uchar alphaByte[n] = {255, 0, 0, 255, 100, 255, 0, 0, 255};
    uchar colour[3][n] = {
        {30, 200, 60, 90, 128, 20, 240, 170, 110},
        {15, 80, 25, 45, 200, 10, 130, 15, 30},
        {250, 10, 90, 180, 70, 40, 25, 140, 200},
    };
    float alpha(int p) const { return float(alphaByte[p]) / 255.0f; }

    // Row r of M with its right-hand side for channel c.
    struct Row {
        std::vector<std::pair<int, double>> entries;
        double rhs;
    };
    std::vector<Row> rows(int c) const {
        std::vector<Row> m;
        for (int p = 0; p < n; ++p) {  // F data rows
            const float a = alpha(p);
            const double wF = 100.0 * (a > 0.99f) + 0.03 * a * (a > 0.7f) + 0.01 * (a < 0.01f);
            m.push_back({{{p, wF}}, wF * colour[c][p] * (double(a) > 0.1)});
        }
        for (int p = 0; p < n; ++p) {  // B data rows
            const float a = alpha(p);
            const double wB = 100.0 * (a < 0.01f) + 0.03 * (1 - a) * (a < 0.3f) + 0.01 * (a > 0.99f);
            m.push_back({{{n + p, wB}}, wB * colour[c][p] * (double(a) < 0.9)});
        }
        for (int p = 0; p < n; ++p) m.push_back({{{p, alpha(p)}, {n + p, 1.0 - alpha(p)}}, double(colour[c][p])});
        // Directions right, down, down-right, up-right, from the centre only.
        const int centre = 4, q[4] = {centre + 1, centre + w, centre + w + 1, centre - w + 1};
        for (int side = 0; side < 2; ++side)
            for (int k = 0; k < 4; ++k) {
                const float a = alpha(centre);
                const double s = std::sqrt(std::abs(a - alpha(q[k]))) + 0.003 * (side == 0 ? 1 - a : a);
                m.push_back({{{side * n + centre, s}, {side * n + q[k], -s}}, 0.0});
            }
        return m;
    }
    double solvedCentre(int c) const {
        const std::vector<Row> r = rows(c);
        cv::Mat m(int(r.size()), 2 * n, CV_64F, cv::Scalar(0)), b(int(r.size()), 1, CV_64F), z;
        for (size_t i = 0; i < r.size(); ++i) {
            for (const auto& e : r[i].entries) m.at<double>(int(i), e.first) = e.second;
            b.at<double>(int(i)) = r[i].rhs;
        }
        cv::solve(m, b, z, cv::DECOMP_SVD);
        return z.at<double>(4);
    }
};

// The eight smoothness rows of the centre: +s at the centre and -s at its
// neighbour q_k (right, down, down-right, up-right) on the F columns, then on
// the B columns, s = sqrt|alpha(p) - alpha(q)| + 0.003 (1 - alpha(p)) for F
// and + 0.003 alpha(p) for B; every other smoothness row is one stored 0.
TEST(FbSystem, DirectionRowsOfAPartialPixel) {
    ThreeByThree cell;
    fbsolve::CellAlpha alpha{3, 3, {}};
    for (int p = 0; p < 9; ++p) alpha.a.push_back(cell.alpha(p));
    const fbsolve::SparseRows m = fbsolve::systemMatrix(alpha);
    const int n = 9, centre = 4, q[4] = {5, 7, 8, 2};
    ASSERT_EQ(m.rows(), 11 * n);
    ASSERT_EQ(m.cols(), 2 * n);
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < 4; ++k) {
            const float a = cell.alpha(centre);
            const float s = std::sqrt(std::fabs(a - cell.alpha(q[k]))) + 0.003f * (side == 0 ? 1.0f - a : a);
            const int row = 3 * n + side * 4 * n + k * n + centre;
            SCOPED_TRACE(testing::Message() << (side == 0 ? "F" : "B") << " direction " << k);
            EXPECT_EQ(m.row(row).nonZeros(), 2);
            EXPECT_FLOAT_EQ(m.coeff(row, side * n + centre), s);
            EXPECT_FLOAT_EQ(m.coeff(row, side * n + q[k]), -s);
        }
    for (int row = 3 * n; row < 11 * n; ++row) {
        if ((row - 3 * n) % n == centre) continue;
        float sum = 0;
        for (fbsolve::SparseRows::InnerIterator it(m, row); it; ++it) sum += std::fabs(it.value());
        EXPECT_EQ(sum, 0.0f) << "row " << row;
    }
}

TEST_F(SolveFBColours, FourDirectionsOfAPartialPixel) {
    ThreeByThree cell;
    std::vector<uchar> planes[3], alpha(cell.alphaByte, cell.alphaByte + 9);
    for (int c = 0; c < 3; ++c) planes[c].assign(cell.colour[c], cell.colour[c] + 9);
    GIMG<uchar> p0(3, 3, planes[0].data(), 3), p1(3, 3, planes[1].data(), 3), p2(3, 3, planes[2].data(), 3),
        a(3, 3, alpha.data(), 3);
    GIMG<uchar>* p[3] = {&p0, &p1, &p2};
    KCFMatt m;
    ASSERT_EQ(m.solveFBColours(p, false, &a), 0);
    for (int c = 0; c < 3; ++c) {
        const double expected = std::clamp(cell.solvedCentre(c), 0.0, 255.0);
        // Single precision against double: a value within 0.02 of a whole
        // number may truncate to either side of it.
        EXPECT_GE(planes[c][4], std::floor(expected - 0.02)) << "channel " << c << ", exact " << expected;
        EXPECT_LE(planes[c][4], std::floor(expected + 0.02)) << "channel " << c << ", exact " << expected;
        for (int i : {0, 1, 2, 3, 5, 6, 7, 8}) EXPECT_EQ(planes[c][size_t(i)], cell.colour[c][i]) << "frame " << i;
    }
}

TEST_F(SolveFBColours, SoftEdgeForegroundCloserToTheTruthThanThePicture) {
    const int side = 40;
    const auto comp = kvsynth::makeComposite(kvsynth::Scene::SoftEdge, side, side, 3, 9);
    std::vector<uchar> planes[3];
    for (int c = 0; c < 3; ++c) {
        planes[c].resize(size_t(side) * side);
        for (int i = 0; i < side * side; ++i) planes[c][size_t(i)] = comp.bgra[size_t(i) * 4 + c];
    }
    std::vector<uchar> alpha = comp.alpha;
    GIMG<uchar> p0(side, side, planes[0].data(), side), p1(side, side, planes[1].data(), side),
        p2(side, side, planes[2].data(), side), a(side, side, alpha.data(), side);
    GIMG<uchar>* p[3] = {&p0, &p1, &p2};
    KCFMatt m;
    ASSERT_EQ(m.solveFBColours(p, false, &a), 0);
    double solvedError = 0, pictureError = 0;
    int count = 0;
    for (int y = 1; y < side - 1; ++y)
        for (int x = 1; x < side - 1; ++x) {
            const size_t i = size_t(y) * side + x;
            if (comp.alpha[i] < 40 || comp.alpha[i] > 215) continue;
            for (int c = 0; c < 3; ++c) {
                solvedError += std::abs(int(planes[c][i]) - int(comp.fg[i * 3 + c]));
                pictureError += std::abs(int(comp.bgra[i * 4 + c]) - int(comp.fg[i * 3 + c]));
            }
            ++count;
        }
    ASSERT_GT(count, 0);
    EXPECT_LT(solvedError, 0.5 * pictureError);
}

}  // namespace
