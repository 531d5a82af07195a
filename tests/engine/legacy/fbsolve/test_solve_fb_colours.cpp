#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "cfmatting/kcfmatt.h"
#include "core/progress_stack.h"
#include "legacy/fbsolve/fb_colour_system.h"
#include "platform/test_seams.h"
#include "legacy/fbsolve/kv_result_code.h"
#include "platform/sparse/direct_solve.h"
#include "support/recording_progress.h"
#include "synth/synthetic_composite.h"
#include "platform/test_seams.h"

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
    EXPECT_EQ(b[0], 0.0f);                                    // A 2: weight 0.01, no colour
    EXPECT_FLOAT_EQ(b[1], fbsolve::foregroundWeight(a(200)) * 10.0f);
    EXPECT_EQ(b[3 + 2], 0.0f);                                // A 253: weight 0.01, no colour
    EXPECT_FLOAT_EQ(b[3 + 0], fbsolve::backgroundWeight(a(2)) * 10.0f);
    EXPECT_EQ(b[6 + 1], 10.0f);                               // blend rows hold the colour
}

TEST_F(SolveFBColours, OpaqueCellReproducesThePictureAndKeepsTheFrame) {
    Cell cell(12, 9, 255);
    const auto before = cell.planes[1];
    EXPECT_EQ(cell.solve(false), 0);
    for (int y = 0; y < cell.h; ++y)
        for (int x = 0; x < cell.w; ++x) {
            const int was = before[size_t(y) * cell.step + x], now = cell.planes[1][size_t(y) * cell.step + x];
            if (x == 0 || y == 0 || x == cell.w - 1 || y == cell.h - 1)
                EXPECT_EQ(now, was);
            else
                EXPECT_LE(std::abs(now - was), 1) << x << "," << y;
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
