// The quick compute: its reduction factor, the refusals that return 1 and
// change nothing, every mark of the picture kept whatever the region, and
// pictures too small or too elongated for the full reduction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compute/compute_entry.h"
#include "compute/phase_quick.h"
#include "phase_record.h"

namespace {

using phasetest::RecordRun;

// Quick mode on for the test's calls, as the library loads.
struct QuickModeOn : testing::Test {
    void SetUp() override { kvSetQuickMode(1); }
};

TEST(QuickFactor, FollowsTheLongerSide) {
    const struct {
        int w, h, factor;
    } cases[] = {{419, 100, 1},  {100, 419, 1},      {420, 10, 2},     {819, 819, 2}, {820, 5, 3},
                 {1219, 800, 3}, {1220, 800, 4},     {4000, 3000, 10}, {4020, 1, 11}, {4419, 30, 11},
                 {4420, 30, 12}, {20000, 20000, 12}, {1, 1, 1},        {0, 0, 1}};
    for (const auto& c : cases) EXPECT_EQ(quickDecimationFactor(c.w, c.h), c.factor) << c.w << "x" << c.h;
}

TEST(QuickFactor, NeverLeavesALowSideUnderThreePixels) {
    const struct {
        int factor, w, h, safe;
    } cases[] = {{10, 4000, 3000, 10}, {10, 4000, 20, 6}, {10, 4000, 30, 10}, {2, 800, 5, 1},
                 {2, 800, 6, 2},       {12, 2, 5000, 1},  {1, 2, 2, 1},       {3, 1000, 9, 3}};
    for (const auto& c : cases) {
        const int k = quickSafeFactor(c.factor, c.w, c.h);
        EXPECT_EQ(k, c.safe) << c.factor << " " << c.w << "x" << c.h;
        if (c.w >= 3 && c.h >= 3) {
            EXPECT_TRUE(c.w / k >= 3 && c.h / k >= 3);
        }
    }
}

// Two unmarked pixels, no CUT, or CUT-side marks that are not CUT: the quick
// compute gives up, the entry still returns 1 and the trimap is unchanged.
TEST_F(QuickModeOn, TooFewMarksReturnsOneAndChangesNothing) {
    enum class Make { TwoUnknown, NoKeep, OnlyOddCutSide };
    for (Make make : {Make::TwoUnknown, Make::NoKeep, Make::OnlyOddCutSide}) {
        SCOPED_TRACE(int(make));
        RecordRun run(phasetest::verticalRamp(60, 50, 30, 4, 3));
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 60; ++x) {
                const uint8_t v = run.at(x, y);
                if (make == Make::TwoUnknown && v == kvsynth::kCompute) run.setTrimap(x, y, x < 30 ? 255 : 1);
                if (make == Make::NoKeep && v == kvsynth::kKeep) run.setTrimap(x, y, kvsynth::kCut);
                if (make == Make::OnlyOddCutSide && v == kvsynth::kCut) run.setTrimap(x, y, 3);
            }
        if (make == Make::TwoUnknown) {
            run.setTrimap(5, 5, 80);
            run.setTrimap(50, 40, 126);
        }
        const std::vector<uint8_t> before = run.trimap;
        EXPECT_EQ(kvKeepCutToAlpha(&run.rec, 1), ENGINE_OK);
        EXPECT_EQ(run.trimap, before);
    }
}

TEST_F(QuickModeOn, MarksOutsideTheRegionStayAndEveryUnmarkedPixelIsRecomputed) {
    // The backup holds the marks only over the region, as the editor fills
    // it; the marks elsewhere must survive all the same. Band pixels start
    // from a wrong earlier alpha, which must not survive.
    const int W = 460, H = 300;
    for (bool throughEntry : {true, false}) {
        SCOPED_TRACE(throughEntry ? "entry" : "quick compute alone");
        RecordRun run(kvsynth::makeComposite(kvsynth::Scene::SoftEdge, W, H, 6, 11));
        for (size_t i = 0; i < run.trimap.size(); ++i) {
            if (run.trimap[i] == kvsynth::kCompute) run.trimap[i] = run.c.alpha[i] > 128 ? 2 : 252;
            if ((i % 97) == 0 && run.trimap[i] == kvsynth::kKeep) run.trimap[i] = run.c.trimap[i] = 3;
        }
        run.backup = run.trimap;
        run.setRegion(100, 80, 120, 90, 4);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (x < 100 || x >= 220 || y < 80 || y >= 170) run.backup[size_t(y) * W + size_t(x)] = 0;
        const std::vector<uint8_t> before = run.trimap;
        if (throughEntry) ASSERT_EQ(kvKeepCutToAlpha(&run.rec, 1), ENGINE_OK);
        else computeAlphaInDeci(&run.rec);
        for (size_t i = 0; i < before.size(); ++i) {
            if (before[i] & 1) ASSERT_EQ(run.trimap[i], before[i]) << i;
            else ASSERT_EQ(run.trimap[i] & 1, 0) << i;
        }
        const kvsynth::AlphaScore s = kvsynth::scoreAlpha(run.c, run.trimap.data(), W);
        EXPECT_GT(s.unknownCount, 0);
        EXPECT_LT(s.meanAbs, 6.0);  // the wrong start values were 126 levels off on average
        RecordProperty(throughEntry ? "entry" : "alone", std::to_string(s.meanAbs));
        EXPECT_EQ(decimationFactor, 2);
    }
}

TEST_F(QuickModeOn, SmallAndElongatedPicturesStayInsideThePlanes) {
    const struct {
        int w, h, factor;
    } cases[] = {{2000, 4, 1}, {4, 1300, 1}, {2, 60, 1}, {1200, 7, 2}, {1700, 40, 5}, {60, 60, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        RecordRun run(phasetest::verticalRamp(c.w, c.h, c.w / 2, 2, 1));
        if (c.w < 10)  // too narrow for the ramp's marks: KEEP above, CUT below
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x)
                    run.setTrimap(x, y,
                                  y < c.h / 3       ? kvsynth::kKeep
                                  : y > 2 * c.h / 3 ? kvsynth::kCut
                                                    : kvsynth::kCompute);
        EXPECT_EQ(kvKeepCutToAlpha(&run.rec, 1), ENGINE_OK);
        EXPECT_EQ(decimationFactor, c.factor);
        EXPECT_TRUE(kvsynth::marksKept(run.c, run.trimap.data(), c.w));
        EXPECT_EQ(kvsynth::oddComputedBytes(run.c, run.trimap.data(), c.w), 0);
    }
}

}  // namespace
