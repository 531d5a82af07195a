// The half-resolution KD-tree phase on its own: alpha against the truth, the
// colour side effect at marks, the refusals with too few marks, the region
// frame and the pixels the guided up-sampling does not reach.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "compute/compute_entry.h"
#include "compute/phase_kdtree_pyramid.h"
#include "phase_record.h"

namespace {

using phasetest::RecordRun;

int maxBandError(const kvsynth::Composite& c, const std::vector<uint8_t>& mask) {
    int worst = 0;
    for (size_t i = 0; i < mask.size(); ++i)
        if (c.trimap[i] == kvsynth::kCompute) worst = std::max(worst, std::abs(int(mask[i]) - int(c.alpha[i])));
    return worst;
}

TEST(KDTreePyramidPhase, WholePictureAlphaIsCloseToTheTruth) {
    struct Case {
        kvsynth::Scene scene;
        int w, h, band;
        double maxMeanAbs;  // mean error over the band, levels of 255
    };
    const Case cases[] = {
        {kvsynth::Scene::SoftEdge, 200, 160, 5, 4.0},
        {kvsynth::Scene::Hair, 240, 200, 6, 9.0},
        {kvsynth::Scene::TwoColour, 200, 200, 5, 9.0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(kvsynth::sceneName(t.scene));
        RecordRun run(kvsynth::makeComposite(t.scene, t.w, t.h, t.band, 5));
        computeAlphaKDTreePyramid(&run.rec);
        const kvsynth::AlphaScore s = kvsynth::scoreAlpha(run.c, run.trimap.data(), t.w);
        EXPECT_GT(s.unknownCount, 0);
        EXPECT_LT(s.meanAbs, t.maxMeanAbs);
        RecordProperty(kvsynth::sceneName(t.scene), std::to_string(s.meanAbs));
        EXPECT_TRUE(kvsynth::marksKept(run.c, run.trimap.data(), t.w));
        EXPECT_EQ(kvsynth::oddComputedBytes(run.c, run.trimap.data(), t.w), 0);
    }
}

TEST(KDTreePyramidPhase, KeepAndCutMarksTakeThePicturesPixelInTheColourBuffer) {
    RecordRun run(kvsynth::makeComposite(kvsynth::Scene::SoftEdge, 120, 100, 4, 2));
    // An odd mark other than KEEP and CUT keeps its byte and its colour.
    int oddX = -1, oddY = -1;
    for (int y = 0; y < run.c.height && oddX < 0; ++y)
        for (int x = 0; x < run.c.width; ++x)
            if (run.at(x, y) == kvsynth::kKeep) {
                run.setTrimap(x, y, 3);
                oddX = x, oddY = y;
                break;
            }
    ASSERT_GE(oddX, 0);
    computeAlphaKDTreePyramid(&run.rec);
    for (int y = 0; y < run.c.height; ++y)
        for (int x = 0; x < run.c.width; ++x) {
            const size_t i = size_t(y) * size_t(run.c.width) + size_t(x);
            const uint8_t mark = run.c.trimap[i];
            const bool copied = mark == kvsynth::kKeep || mark == kvsynth::kCut;
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(run.colour[i * 4 + k], copied ? run.c.bgra[i * 4 + k] : 7) << x << "," << y;
        }
    EXPECT_EQ(run.at(oddX, oddY), 3);
}

// A whole-picture compute refuses with -5 and leaves every byte as it was.
void expectRefusedUnchanged(RecordRun& run) {
    const std::vector<uint8_t> before = run.trimap;
    const std::vector<uint8_t> colourBefore = run.colour;
    try {
        computeAlphaKDTreePyramid(&run.rec);
        ADD_FAILURE() << "no refusal";
    } catch (int code) {
        EXPECT_EQ(code, ENGINE_ERR_FEW_MARKS);
    }
    EXPECT_EQ(run.trimap, before);
    EXPECT_EQ(run.colour, colourBefore);
}

TEST(KDTreePyramidPhase, CutMarksThatLevelOneSkipsCountAsNone) {
    // KEEP everywhere, COMPUTE in a block, CUT only on row 1, which the
    // halving never samples. Earlier alpha values must come back too.
    RecordRun run(phasetest::verticalRamp(64, 40, 32, 4, 3));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x) run.setTrimap(x, y, kvsynth::kKeep);
    for (int y = 10; y < 30; ++y)
        for (int x = 20; x < 40; ++x) run.setTrimap(x, y, uint8_t(80 + 2 * (x % 5)));
    for (int x = 0; x < 64; ++x) run.setTrimap(x, 1, kvsynth::kCut);
    expectRefusedUnchanged(run);
}

TEST(KDTreePyramidPhase, FewerThanThreeUnknownPixelsAtLevelOneIsRefused) {
    RecordRun run(phasetest::verticalRamp(64, 40, 32, 4, 3));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x) run.setTrimap(x, y, x < 32 ? kvsynth::kKeep : kvsynth::kCut);
    run.setTrimap(10, 10, kvsynth::kCompute);  // sampled at level 1
    run.setTrimap(12, 10, kvsynth::kCompute);  // sampled
    run.setTrimap(13, 10, kvsynth::kCompute);  // odd column: not sampled
    expectRefusedUnchanged(run);
}

TEST(KDTreePyramidPhase, RegionComputeNeverRefusesForMissingMarks) {
    // No CUT mark at all: the frame supplies the border values.
    RecordRun run(kvsynth::makeComposite(kvsynth::Scene::SoftEdge, 120, 100, 4, 3));
    for (size_t i = 0; i < run.trimap.size(); ++i)
        if (run.trimap[i] == kvsynth::kCut) run.trimap[i] = run.backup[i] = run.c.trimap[i] = 0;
    run.setRegion(10, 10, 90, 70, 4);
    const std::vector<uint8_t> before = run.trimap;
    EXPECT_NO_THROW(computeAlphaKDTreePyramid(&run.rec));
    EXPECT_EQ(kvsynth::oddComputedBytes(run.c, run.trimap.data(), run.c.width), 0);
    for (int y = 0; y < run.c.height; ++y)
        for (int x = 0; x < run.c.width; ++x) {
            const bool inside = x >= 10 && x < 100 && y >= 10 && y < 80;
            const size_t i = size_t(y) * size_t(run.c.width) + size_t(x);
            if (!inside || (before[i] & 1)) {
                ASSERT_EQ(run.trimap[i], before[i]) << x << "," << y;
            }
        }
}

TEST(KDTreePyramidPhase, FrameThicknessFollowsTheRegionMode) {
    const struct {
        int mode, thickness;
    } cases[] = {{4, 9}, {1, 3}, {2, 5}, {-1, 1}, {-7, 1}, {INT_MAX, 32767}, {20000, 32767}};
    for (const auto& c : cases) EXPECT_EQ(kdTreePyramidFrameThickness(c.mode), c.thickness) << c.mode;
}

TEST(KDTreePyramidPhase, PixelsTheUpSamplingDoesNotReachAreSolvedToo) {
    // The band runs over the first and last rows; odd and even sizes put the
    // last column inside or outside the up-sampling's reach.
    const struct { int w, h; } sizes[] = {{100, 56}, {101, 57}, {99, 40}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
        // In the upper half the band reaches the last column as well.
        RecordRun run(phasetest::verticalRamp(s.w, s.h, s.w - 14, 6, 4));
        for (int y = 0; y < s.h / 2; ++y)
            for (int x = s.w - 8; x < s.w; ++x) run.setTrimap(x, y, kvsynth::kCompute);
        computeAlphaKDTreePyramid(&run.rec);
        EXPECT_LE(maxBandError(run.c, run.trimap), 60);
        for (int x = 0; x < s.w; ++x) {
            const size_t top = size_t(x), bottom = size_t(s.h - 1) * size_t(s.w) + size_t(x);
            if (run.c.trimap[top] == kvsynth::kCompute) {
                EXPECT_LE(std::abs(int(run.trimap[top]) - int(run.c.alpha[top])), 60) << "top " << x;
            }
            if (run.c.trimap[bottom] == kvsynth::kCompute) {
                EXPECT_LE(std::abs(int(run.trimap[bottom]) - int(run.c.alpha[bottom])), 60) << "bottom " << x;
            }
        }
    }
}

TEST(KDTreePyramidPhase, NarrowPicturesStayInsideThePlanes) {
    const struct { int w, h; } sizes[] = {{1, 40}, {40, 1}, {2, 30}, {30, 3}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
        RecordRun run(phasetest::verticalRamp(s.w, s.h, s.w / 2, 2, 1));
        run.setRegion(0, 0, s.w, s.h, 4);
        EXPECT_NO_THROW(computeAlphaKDTreePyramid(&run.rec));
        EXPECT_TRUE(kvsynth::marksKept(run.c, run.trimap.data(), s.w));
        EXPECT_EQ(kvsynth::oddComputedBytes(run.c, run.trimap.data(), s.w), 0);
    }
}

}  // namespace
