// The original pyramid phase: its reduction factor, narrow regions, the
// border frame and its freeing along the picture's edge, and the centre blend
// of the smoothing with its clamp and its checked scratch.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "compute/compute_entry.h"
#include "compute/marks_restore.h"
#include "compute/phase_original_pyramid.h"
#include "phase_record.h"
#include "platform/primitives/scratch_alloc.h"
#include "platform/primitives/test_seams.h"

namespace {

using phasetest::RecordRun;

// A negative strength steps the factor with the area: 282x282 (79524 pixels) gives 1, 283x283
// (80089) gives 2, and 1500x1400 gives 8. From zero upwards small pictures give 2, 600x500 gives
// 4, and the largest rows keep the incoming factor, which is why 2000x1000 is 5 with 5 and 9 with
// 9.
TEST(OriginalPyramidFactor, FollowsTheRuleTheStrengthSelects) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        int w, h;
        float strength;
        int incoming, factor;
    } cases[] = {
        {250, 250, -1.0f, 9, 1},  {400, 400, -1.0f, 9, 4},  {1500, 1400, -1.0f, 9, 8}, {282, 282, -1.0f, 9, 1},
        {283, 283, -1.0f, 9, 2},  {10, 10, -1.0f, 9, 1},    {300, 300, 0.0f, 9, 2},    {900, 1000, 0.0f, 9, 9},
        {2000, 1000, 0.0f, 5, 5}, {2000, 1000, 0.5f, 9, 9}, {600, 500, 0.0f, 9, 4},    {300, 300, nan, 9, 2},
        {10, 10, 0.0f, 9, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(originalPyramidFactor(c.w, c.h, c.strength, c.incoming), c.factor)
            << c.w << "x" << c.h << " strength " << c.strength;
}

// The shorter side limits the factor whatever the direction: at strength 0 a region 5 wide or 4
// high is solved at full size, while one 8 wide still gets 2.
TEST(OriginalPyramidPhase, NarrowRegionsAreReducedLessOrNotAtAll) {
    const struct {
        int x, y, w, h;
        float strength;
        int factor;
    } cases[] = {{40, 20, 5, 40, 0.0f, 1},   {40, 20, 1, 40, 0.0f, 1}, {10, 30, 150, 4, 0.0f, 1},
                 {10, 30, 150, 1, -1.0f, 1}, {10, 10, 8, 60, 0.0f, 2}, {20, 12, 160, 50, 0.0f, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " strength " << c.strength);
        RecordRun run(phasetest::verticalRamp(200, 80, 60, 4, 6));
        run.setRegion(c.x, c.y, c.w, c.h, 4);
        const std::vector<uint8_t> before = run.trimap;
        // The factor is a global that the phase reads and overwrites. 9 is none of the expected
        // values, so the check after the call also proves that the phase stored its own factor.
        decimationFactor = 9;
        EXPECT_NO_THROW(computeAlphaOriginalPyramid(&run.rec, false, c.strength));
        EXPECT_EQ(decimationFactor, c.factor);
        // Marks are compared only after this call has put them back; the phase alone is not
        // required to leave them in the trimap.
        recoverBrushInfo(&run.rec);
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 200; ++x) {
                const size_t i = size_t(y) * 200 + size_t(x);
                const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
                // Odd bytes are marks and even bytes computed alpha. Outside the region even
                // unmarked pixels must keep their value; inside, an unmarked pixel may take any
                // even value.
                if (!inside || (before[i] & 1)) ASSERT_EQ(run.trimap[i], before[i]) << x << "," << y;
                else ASSERT_EQ(run.trimap[i] & 1, 0) << x << "," << y;
            }
    }
}

// A strip along one side of the region starts from a wrong earlier alpha.
// Framed, the side holds it; freed (the side within 9 pixels of the picture's
// edge), the strip is solved from the marks beside it.
TEST(OriginalPyramidPhase, SidesNearThePicturesEdgeAreFreedFromTheFrame) {
    // The region covers rows 20 to 83, so it lies 20 rows from the top edge and 16 from the
    // bottom. Both gaps exceed 9, which leaves only the left or right side to be freed. The strip
    // takes rows 36 to 67.
    constexpr int kW = 240, kH = 100, kTop = 20, kRows = 64, kStrip = 24, kInset = 16;
    const struct {
        bool leftSide;
        int gap;  // distance of that side from the picture's edge
        bool freed;
    } cases[] = {{true, 9, true}, {true, 10, false}, {false, 9, true}, {false, 10, false}};
    // The sign of the strength selects the rule for the factor, so each side is tried under both
    // rules.
    for (float strength : {-1.0f, 0.0f})
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << (c.leftSide ? "left" : "right") << " gap " << c.gap << " strength " << strength);
            // Left: the strip lies in the KEEP part, the truth is 255 and the
            // wrong start 0. Right: in the CUT part, truth 0, start 254.
            RecordRun run(phasetest::verticalRamp(kW, kH, c.leftSide ? 160 : 80, 6, 4));
            const int x0 = c.leftSide ? c.gap : 40;
            const int x1 = c.leftSide ? 200 : kW - c.gap;  // one past the region
            const int s0 = c.leftSide ? x0 : x1 - kStrip;
            // Both starts are even, so the strip counts as unmarked. 254 is the highest such
            // value, because 255 would be a KEEP mark.
            const uint8_t start = c.leftSide ? 0 : 254;
            // Rows clear of the frame along the top and bottom, which holds
            // the marks there.
            for (int y = kTop + kInset; y < kTop + kRows - kInset; ++y)
                for (int x = s0; x < s0 + kStrip; ++x) run.setTrimap(x, y, start);
            run.setRegion(x0, kTop, x1 - x0, kRows, 4);
            decimationFactor = 9;
            computeAlphaOriginalPyramid(&run.rec, false, strength);
            // The three outermost columns of the strip.
            double sum = 0;
            int n = 0;
            // Four more rows are left out at each end of the strip, where the marks above and
            // below pull on the solution. Rows 40 to 63 with three columns give 72 samples.
            for (int y = kTop + kInset + 4; y < kTop + kRows - kInset - 4; ++y)
                for (int k = 0; k < 3; ++k) {
                    const int x = c.leftSide ? x0 + k : x1 - 1 - k;
                    sum += run.at(x, y);
                    ++n;
                }
            const double mean = sum / n;
            const double truth = c.leftSide ? 255.0 : 0.0;
            // Start and truth lie at least 254 levels apart, so a mean within 40 of one cannot
            // pass for the other.
            if (c.freed) EXPECT_LT(std::abs(mean - truth), 40.0) << mean;
            else EXPECT_LT(std::abs(mean - start), 40.0) << mean;
        }
}

// The blend is t + m * (f - t), written back into t. Weights outside 0 to 1 overshoot and must be
// clamped, not wrapped: 250 towards 255 at 1.2 is 256 and gives 255. Fractions are cut off: 101
// towards 200 at 0.25 is 125.75 and gives 125.
TEST(OriginalPyramidBlend, KeepsEveryResultWithinByteRange) {
    const struct {
        uint8_t t, f;
        float m;
        uint8_t expected;
    } cases[] = {{250, 255, 1.2f, 255}, {10, 0, 1.2f, 0},       {0, 255, -0.1f, 0}, {255, 0, -0.1f, 255},
                 {100, 200, 0.5f, 150}, {101, 200, 0.25f, 125}, {37, 90, 0.0f, 37}, {37, 90, 1.0f, 90}};
    cv::Mat t(1, int(std::size(cases)), CV_8UC1), f(t.size(), CV_8UC1), m(t.size(), CV_32FC1);
    for (int i = 0; i < t.cols; ++i) {
        t.at<uint8_t>(0, i) = cases[i].t;
        f.at<uint8_t>(0, i) = cases[i].f;
        m.at<float>(0, i) = cases[i].m;
    }
    blendIntoCentre(t, f, m);
    for (int i = 0; i < t.cols; ++i) EXPECT_EQ(t.at<uint8_t>(0, i), cases[i].expected) << i;
}

TEST(OriginalPyramidBlend, WeightsRiseFromTheBorderToOneAtTheCentre) {
    // The arguments are width, then height, whereas at() takes the row first, so (45, 65) is the
    // centre.
    const cv::Mat w = cubicCentreWeights(130, 91);
    ASSERT_EQ(w.cols, 130);
    ASSERT_EQ(w.rows, 91);
    EXPECT_NEAR(w.at<float>(45, 65), 1.0f, 0.03f);
    for (int x = 0; x < 130; ++x) {
        EXPECT_NEAR(w.at<float>(0, x), 0.0f, 0.02f) << x;
        EXPECT_NEAR(w.at<float>(90, x), 0.0f, 0.02f) << x;
    }
    for (int y = 0; y < 91; ++y) EXPECT_NEAR(w.at<float>(y, 0), 0.0f, 0.02f) << y;
}

// Holds the failure switch on for one scope. The destructor resets it even when the scope is left
// by an exception, so that later tests can allocate again.
struct ScratchFails {
    ScratchFails() { kvp::setScratchAllocFailsForTesting(true); }
    ~ScratchFails() { kvp::setScratchAllocFailsForTesting(false); }
};

TEST(OriginalPyramidBlend, AFailedScratchIsReportedAndTheRegionLeftAsItWas) {
    cv::Mat plane(60, 80, CV_8UC1);
    cv::RNG rng(3);
    // Noise gives the smoothing something to change everywhere; a flat plane would look the same
    // before and after.
    rng.fill(plane, cv::RNG::UNIFORM, 0, 256);
    const cv::Mat original = plane.clone();
    {
        const ScratchFails failing;
        // Short scratch is memory exhaustion, as for every other kit buffer.
        EXPECT_THROW(smoothIntoCentre(plane, 0.5f), std::bad_alloc);
    }
    EXPECT_EQ(cv::norm(plane, original, cv::NORM_INF), 0.0);
    // False means nothing was done, and the plane must still be untouched. The last call shows
    // that smoothing works again once the switch is off, so the earlier failure left nothing
    // behind.
    EXPECT_FALSE(smoothIntoCentre(plane, 0.0f));
    EXPECT_EQ(cv::norm(plane, original, cv::NORM_INF), 0.0);
    EXPECT_TRUE(smoothIntoCentre(plane, 0.5f));
    EXPECT_GT(cv::norm(plane, original, cv::NORM_INF), 0.0);
}

TEST(OriginalPyramidPhase, SmoothingKeepsTheBandErrorAndDoesNothingAtStrengthZero) {
    const int W = 260, H = 220;
    struct Out {
        std::vector<uint8_t> trimap;
        double meanAbs;
    };
    // Each run builds the same scene and sets the global factor back to 9, because the previous
    // run has overwritten it. The results then differ only through the two arguments.
    auto run = [&](bool smooth, float strength) {
        RecordRun r(kvsynth::makeComposite(kvsynth::Scene::SoftEdge, W, H, 5, 8));
        r.setRegion(0, 0, W, H, 4);
        decimationFactor = 9;
        computeAlphaOriginalPyramid(&r.rec, smooth, strength);
        recoverBrushInfo(&r.rec);
        EXPECT_TRUE(kvsynth::marksKept(r.c, r.trimap.data(), W));
        EXPECT_EQ(kvsynth::oddComputedBytes(r.c, r.trimap.data(), W), 0);
        return Out{r.trimap, kvsynth::scoreAlpha(r.c, r.trimap.data(), W).meanAbs};
    };
    const Out plain = run(false, 0.0f), zero = run(true, 0.0f), smoothed = run(true, 0.2f);
    // Strength zero must match the unsmoothed run byte for byte, even with smoothing asked for. At
    // 0.2 the bytes must change, and the mean error may be at most slightly higher, under 6 levels
    // instead of 5.
    EXPECT_EQ(plain.trimap, zero.trimap);
    EXPECT_LT(plain.meanAbs, 5.0);
    EXPECT_LT(smoothed.meanAbs, 6.0);
    EXPECT_NE(plain.trimap, smoothed.trimap);
    RecordProperty("plain", std::to_string(plain.meanAbs));
    RecordProperty("smoothed", std::to_string(smoothed.meanAbs));
}

}  // namespace
