/*
 * Checks how a solve level is picked from the amount of work and a memory budget, and what
 * kvMapAlphaProc then does to the alpha plane. A test fills a PlaneSet, wraps it in WrappedPlanes
 * and reads the solved bytes back from the same PlaneSet, so the set has to outlive the wrapper.
 * ScopedBudget sets the budget for its scope and has to be in place before chooseSolveLevel or
 * kvMapAlphaProc runs. A zero trimap byte means unknown, a nonzero one fixed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "budget_fixture.h"
#include "compute/multilevel_solve.h"

namespace {

// A 40 x 25 level (area 1000) with `unknowns` pixels to solve.
PlaneSet levelWithUnknowns(int unknowns) {
    PlaneSet s(40, 25);
    // Fills in row order, so 1000 unknowns cover the whole level; with fewer, the remaining pixels
    // count on PlaneSet starting with a nonzero trimap.
    for (int i = 0; i < unknowns; ++i) s.trimap[size_t(i)] = 0;
    return s;
}

struct LevelCase {
    int unknowns, budget, level;
};

TEST(SolveLevel, BoundariesOfTheWorkEstimateUnderAnInjectedBudget) {
    // Image term: 1000 * 1200 / (budget * 1000) = 1200 / budget.
    // Unknown term with 1000 unknowns: 1944 / budget.
    const LevelCase cases[] = {
        {10, 1200, 0}, {10, 1199, 1},   {10, 300, 1},    {10, 299, 2},   {10, 150, 2},   {10, 149, 3},   {10, 0, 3},
        {10, -1, 3},   {1000, 1944, 0}, {1000, 1943, 1}, {1000, 486, 1}, {1000, 485, 2}, {1000, 243, 2}, {1000, 242, 3},
    };
    // The expected levels fit the larger of the two terms, not their sum: 1000 unknowns at budget
    // 1944 give exactly 1.0 and level 0, while adding the image term would exceed 1.
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.unknowns << " unknowns, budget " << c.budget);
        PlaneSet s = levelWithUnknowns(c.unknowns);
        WrappedPlanes img(s);
        ScopedBudget budget(c.budget);
        EXPECT_EQ(chooseSolveLevel(img.c0, img.trimap), c.level);
    }
}

TEST(SolveLevel, EstimateEdges) {
    EXPECT_EQ(solveWorkEstimate(10, 1000, 1200), 1.0);
    EXPECT_EQ(solveLevelForEstimate(1.0), 0);
    EXPECT_EQ(solveLevelForEstimate(4.0), 1);
    EXPECT_EQ(solveLevelForEstimate(8.0), 2);
    // A limit belongs to the finer level: 8.0 still gives 2, and the next double above it gives 3.
    EXPECT_EQ(solveLevelForEstimate(std::nextafter(8.0, 9.0)), 3);
    // A failed memory query: infinite, or undefined for an empty level.
    EXPECT_EQ(solveLevelForEstimate(solveWorkEstimate(5, 100, 0)), 3);
    // 0 / 0 is NaN, which fails any ordered comparison, so the choice has to end at level 3 by
    // default and not through a test for large values.
    EXPECT_EQ(solveLevelForEstimate(solveWorkEstimate(0, 0, 0)), 3);
}

// A 40 x 40 picture, dark on the left half and bright on the right.
PlaneSet twoHalves() {
    PlaneSet s(40, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const size_t p = s.at(x, y);
            for (int c = 0; c < 3; ++c) s.colour[c][p] = x < 20 ? uint8_t(30 + 10 * c) : uint8_t(220 - 10 * c);
            s.trimap[p] = 0;
            s.alpha[p] = 77;
        }
    return s;
}

TEST(MultiLevelSolve, NoFixedPixelReturnsFewMarksAndLeavesAlpha) {
    PlaneSet s = twoHalves();
    const std::vector<uint8_t> before = s.alpha;
    WrappedPlanes img(s);
    ScopedBudget budget(3500000);
    EXPECT_EQ(kvMapAlphaProc(img.colour, &img.trimap, &img.alpha, 1, true), -5);
    EXPECT_EQ(s.alpha, before);
}

TEST(MultiLevelSolve, FixedPixelsLostByDecimationAreSolvedAtAFinerLevel) {
    // Fixed pixels only at odd columns and rows vanish from level 1.
    PlaneSet s = twoHalves();
    // Leaves 40 fixed pixels and 1560 unknown ones, so the unknown term is 1560 * 1.944 / 1000 =
    // 3.03, above the image term of 1.92 and below the limit of 4 for level 1.
    for (int y = 1; y < 40; y += 2) {
        s.trimap[s.at(1, y)] = 255;
        s.alpha[s.at(1, y)] = 255;
        s.trimap[s.at(39, y)] = 255;
        s.alpha[s.at(39, y)] = 0;
    }
    WrappedPlanes img(s);
    ScopedBudget budget(1000);  // estimate about 3: level 1
    ASSERT_EQ(chooseSolveLevel(img.c0, img.trimap), 1);
    EXPECT_EQ(kvMapAlphaProc(img.colour, &img.trimap, &img.alpha, 1, false), 1);
    // Columns 8 and 32 lie well away from the fixed columns 1 and 39, so passing means that the
    // fixed values spread through each flat half and stop at the colour step.
    for (int y = 2; y < 38; ++y) {
        EXPECT_GE(s.alpha[s.at(8, y)], 230) << y;
        EXPECT_LE(s.alpha[s.at(32, y)], 25) << y;
    }
}

TEST(MultiLevelSolve, UnknownPixelsLostByDecimationAreStillSolved) {
    // Two unknown pixels at odd positions: none is left at level 1.
    PlaneSet s(40, 40);
    for (auto& c : s.colour) std::fill(c.begin(), c.end(), uint8_t(90));
    std::fill(s.alpha.begin(), s.alpha.end(), uint8_t(255));
    for (int x : {11, 25}) {
        s.trimap[s.at(x, 13)] = 0;
        s.alpha[s.at(x, 13)] = 127;
    }
    WrappedPlanes img(s);
    ScopedBudget budget(1000);  // estimate 1.92: level 1
    ASSERT_EQ(chooseSolveLevel(img.c0, img.trimap), 1);
    EXPECT_EQ(kvMapAlphaProc(img.colour, &img.trimap, &img.alpha, 1, false), 1);
    EXPECT_GE(s.alpha[s.at(11, 13)], 250);
    EXPECT_GE(s.alpha[s.at(25, 13)], 250);
}

// A soft vertical edge with a 12-pixel unknown band between KEEP and CUT.
PlaneSet softEdge() {
    PlaneSet s(48, 36);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const size_t p = s.at(x, y);
            // Integer ramp: column 18 gives 255, column 24 gives 127 and column 30 gives 0; the
            // clamp flattens both sides.
            const int a = std::clamp((30 - x) * 255 / 12, 0, 255);
            for (int c = 0; c < 3; ++c)
                s.colour[c][p] = uint8_t((a * (200 - 40 * c) + (255 - a) * (20 + 30 * c)) / 255);
            s.trimap[p] = (x >= 18 && x < 30) ? 0 : 255;
            s.alpha[p] = x < 18 ? 255 : (x >= 30 ? 0 : 128);
        }
    return s;
}

TEST(MultiLevelSolve, FullResolutionSolveIgnoresTheRefineFlag) {
    ScopedBudget budget(3500000);
    PlaneSet a = softEdge(), b = softEdge();
    WrappedPlanes wa(a), wb(b);
    // The refine flag is the fourth argument. The level is asserted before the two runs, which
    // differ in nothing but that flag.
    ASSERT_EQ(chooseSolveLevel(wa.c0, wa.trimap), 0);
    EXPECT_EQ(kvMapAlphaProc(wa.colour, &wa.trimap, &wa.alpha, 1, true), 1);
    EXPECT_EQ(kvMapAlphaProc(wb.colour, &wb.trimap, &wb.alpha, 0, true), 1);
    EXPECT_EQ(a.alpha, b.alpha);
}

TEST(MultiLevelSolve, SmoothingAloneRewritesFixedPixels) {
    ScopedBudget budget(3500000);
    for (bool smooth : {false, true}) {
        SCOPED_TRACE(smooth);
        PlaneSet s = softEdge();
        // A fixed pixel whose given alpha disagrees with its like-coloured
        // neighbours: only the filter can move it.
        s.alpha[s.at(6, 10)] = 0;
        const std::vector<uint8_t> before = s.alpha;
        WrappedPlanes img(s);
        EXPECT_EQ(kvMapAlphaProc(img.colour, &img.trimap, &img.alpha, 1, smooth), 1);
        int fixedChanged = 0;
        double error = 0;
        int unknown = 0;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                const size_t p = s.at(x, y);
                if (s.trimap[p]) {
                    fixedChanged += s.alpha[p] != before[p];
                } else {
                    // Same ramp formula as in softEdge, so the two must change together.
                    error += std::abs(int(s.alpha[p]) - std::clamp((30 - x) * 255 / 12, 0, 255));
                    ++unknown;
                }
            }
        // The filter leaves fixed pixels to the drivers to restore.
        if (smooth) {
            EXPECT_GT(fixedChanged, 0);
        } else {
            EXPECT_EQ(fixedChanged, 0);
        }
        EXPECT_LT(error / unknown, 10.0);
    }
}

TEST(MultiLevelSolve, NothingToSolveLeavesAlpha) {
    PlaneSet s(30, 20);
    std::fill(s.alpha.begin(), s.alpha.end(), uint8_t(200));
    const std::vector<uint8_t> before = s.alpha;
    WrappedPlanes img(s);
    ScopedBudget budget(3500000);
    // Without an unknown pixel the call reports success, unlike the case without a fixed pixel,
    // which gives -5.
    EXPECT_EQ(kvMapAlphaProc(img.colour, &img.trimap, &img.alpha, 1, true), 1);
    EXPECT_EQ(s.alpha, before);
}

}  // namespace
