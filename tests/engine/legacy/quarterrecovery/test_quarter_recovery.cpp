#include <gtest/gtest.h>

#include <vector>

#include "core/img.h"

#include "legacy/progress/progress_kick.h"
#include "legacy/quarterrecovery/quarter_recovery.h"
#include "platform/sparse/direct_solve.h"
#include "platform/sparse/test_seams.h"
#include "support/mask_record.h"
#include "support/recording_progress.h"
#include "synth/synthetic_composite.h"

namespace {

constexpr int kFullBudget = 3500000;

TEST(QuarterTiling, EightyByEightyIsOneTileVisitedTwice) {
    for (int budget : {kFullBudget, 0}) {
        const QuarterTiling t = quarterTiling(20, 20, budget);
        EXPECT_EQ(t.tileW, 20);
        EXPECT_EQ(t.stepX, 20);
        const std::vector<TileStart> walk = quarterTileWalk(t);
        ASSERT_EQ(walk.size(), 2u) << budget;
        for (const TileStart& s : walk) {
            EXPECT_EQ(s.x, 0);
            EXPECT_EQ(s.y, 0);
        }
    }
    EXPECT_EQ(quarterTiling(20, 20, 0).window, 0);
    EXPECT_EQ(quarterTiling(20, 20, kFullBudget).window, 384);
}

TEST(QuarterTiling, ThousandByThousandWithAWindowOf100) {
    // 1000 x 1000 gives a 250 x 250 quarter image; a budget of 19,400 gives
    // the window sqrt(19,400,000 / 1940) = 100.
    const QuarterTiling t = quarterTiling(250, 250, 19400);
    EXPECT_EQ(t.window, 100);
    EXPECT_EQ(t.tileW, 93);  // int(1.5 * 250 / 4)
    EXPECT_EQ(t.stepX, 51);  // 250 / 4 - int(0.5 * 93 / 4)
    EXPECT_EQ(t.marginX, 10);
    EXPECT_EQ(t.lastX, 157);
    const std::vector<TileStart> walk = quarterTileWalk(t);
    const int starts[] = {0, 51, 102, 153, 157};
    ASSERT_EQ(walk.size(), 25u);
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 5; ++col) {
            EXPECT_EQ(walk[size_t(row * 5 + col)].x, starts[col]);
            EXPECT_EQ(walk[size_t(row * 5 + col)].y, starts[row]);
        }
    // At the full budget the window is 384 and one tile covers 250 x 250.
    EXPECT_EQ(quarterTileWalk(quarterTiling(250, 250, kFullBudget)).size(), 2u);
}

TEST(QuarterTiling, ATinyWindowStillAdvances) {
    const QuarterTiling t = quarterTiling(40, 40, 2);  // window 1
    EXPECT_GE(t.stepX, 1);
    EXPECT_LT(quarterTileWalk(t).size(), 10000u);
}

TEST(QuarterRecoveryRules, BlendWeightsDetailAndPictureBoundaries) {
    EXPECT_FLOAT_EQ(borderBlendWeight(0, 200), 0.0f);
    EXPECT_FLOAT_EQ(borderBlendWeight(32, 200), 0.5f);
    EXPECT_FLOAT_EQ(borderBlendWeight(64, 200), 1.0f);
    EXPECT_FLOAT_EQ(borderBlendWeight(136, 200), 1.0f);
    EXPECT_FLOAT_EQ(borderBlendWeight(137, 200), 63.0f / 64.0f);
    EXPECT_FLOAT_EQ(borderBlendWeight(199, 200), 1.0f / 64.0f);
    struct Case {
        int t;
        bool detail, picture;
    } cases[] = {{0, false, true},   {4, false, true},    {5, false, false},  {10, false, false}, {11, true, false},
                 {249, true, false}, {250, false, false}, {251, false, true}, {255, false, true}, {126, true, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(takesGreenDetail(uchar(c.t)), c.detail) << c.t;
        EXPECT_EQ(takesPictureColour(uchar(c.t)), c.picture) << c.t;
    }
}

struct Scene {
    int side;
    kvsynth::Composite comp;
    std::vector<uchar> trimap, colour;
    KVPSStructMsk2 rec;
    explicit Scene(int s = 64)
        : side(s),
          comp(kvsynth::makeComposite(kvsynth::Scene::SoftEdge, s, s, 4, 5)),
          trimap(comp.trimap),
          colour(size_t(s) * s * 4, 9),
          rec(kvtest::packedRecord(s, s, comp.bgra.data(), trimap.data(), nullptr, colour.data())) {}
    uchar colourAt(int x, int y, int c) const { return colour[(size_t(y) * side + x) * 4 + c]; }
    uchar pictureAt(int x, int y, int c) const { return comp.bgra[(size_t(y) * side + x) * 4 + c]; }
};

TEST(QuarterRecovery, WritesTheInnerBlockWithMarkedPixelsFromThePicture) {
    Scene s;
    const std::vector<uchar> trimap = s.trimap, picture = s.comp.bgra;
    RecordingProgress kicks;
    progressKickSetup(&RecordingProgress::callback, &kicks, 10000, 10);
    ASSERT_EQ(kvRecoverForeground(&s.rec, false), 0);
    EXPECT_EQ(kicks.calls.size(), 2u);  // one tile, visited twice
    EXPECT_EQ(progressKickState().callback, nullptr);
    EXPECT_EQ(s.trimap, trimap);
    EXPECT_EQ(s.comp.bgra, picture);
    for (int y = 0; y < s.side; ++y)
        for (int x = 0; x < s.side; ++x) {
            const bool inner = x >= 3 && y >= 3 && x <= s.side - 4 && y <= s.side - 4;
            const uchar t = s.trimap[size_t(y) * s.side + x];
            for (int c = 0; c < 4; ++c) {
                if (!inner) {
                    ASSERT_EQ(s.colourAt(x, y, c), 9) << x << "," << y;
                } else if (t == kvsynth::kKeep || t == kvsynth::kCut) {
                    ASSERT_EQ(s.colourAt(x, y, c), s.pictureAt(x, y, c)) << x << "," << y;
                }
            }
        }
}

// The detail term int(v + 0.618 d) on pixels whose detail is known by hand.
// Blue and red are flat; green repeats 100, 160, 40, 100 along x. Each
// quarter sample sits symmetrically between the pairs (160, 40) and
// (100, 100) of a period, so the reduced green, and its enlargement, is a
// flat 100: d is 0, +60, -60, 0 along a period. The flat quarter picture
// under a flat trimap of 200 (whose data weight holds F to the colour)
// solves to its own colours, so v is the same on every inner pixel and is
// read where d is 0: d = +60 adds int(37.08) and d = -60 takes v - 37.08
// down to the next whole number, 38 lower.
TEST(QuarterRecovery, GreenDetailAddsItsGain) {
    const int side = 64;
    const uchar greenOfPeriod[4] = {100, 160, 40, 100};
    std::vector<uchar> picture(size_t(side) * side * 4), trimap(size_t(side) * side, 200),
        colour(size_t(side) * side * 4, 9);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            uchar* px = &picture[(size_t(y) * side + x) * 4];
            px[0] = 120;
            px[1] = greenOfPeriod[x % 4];
            px[2] = 150;
            px[3] = 255;
        }
    KVPSStructMsk2 rec = kvtest::packedRecord(side, side, picture.data(), trimap.data(), nullptr, colour.data());
    progressKickSetup(nullptr, nullptr, 10000, 10);
    ASSERT_EQ(kvRecoverForeground(&rec, false), 0);
    auto at = [&](int x, int y, int c) { return int(colour[(size_t(y) * side + x) * 4 + c]); };
    for (int y = 16; y < 48; y += 5)
        for (int x = 16; x < 48; x += 4) {
            for (int c : {0, 2}) {
                const int v = at(x, y, c);  // d = 0
                ASSERT_NEAR(v, c == 0 ? 120 : 150, 1) << "the flat channel solves to itself";
                EXPECT_EQ(at(x + 3, y, c), v) << x << "," << y;
                EXPECT_EQ(at(x + 1, y, c), v + 37) << x + 1 << "," << y;
                EXPECT_EQ(at(x + 2, y, c), v - 38) << x + 2 << "," << y;
            }
        }
}

TEST(QuarterRecovery, SmallRegionsLeaveTheBufferAlone) {
    for (int side : {3, 5, 6}) {
        Scene s(32);
        s.rec.roiX = s.rec.roiY = 10;
        s.rec.roiWidth = side;
        s.rec.roiHeight = 20;
        const std::vector<uchar> colour = s.colour;
        kvRecoverForeground(&s.rec, true);
        EXPECT_EQ(s.colour, colour) << side;
    }
}

TEST(QuarterRecovery, BlendFeathersIntoTheOldColours) {
    Scene plain, blended;
    ASSERT_EQ(kvRecoverForeground(&plain.rec, false), 0);
    ASSERT_EQ(kvRecoverForeground(&blended.rec, true), 0);
    // Near the border the old value 9 pulls the blended result down.
    EXPECT_LT(blended.colourAt(3, 30, 1), plain.colourAt(3, 30, 1));
    const int x = 3;
    const float w = borderBlendWeight(x, 64) * borderBlendWeight(30, 64);
    EXPECT_EQ(blended.colourAt(x, 30, 1), uchar(int(9.0f * (1.0f - w) + w * float(plain.colourAt(x, 30, 1)))));
}

TEST(QuarterRecovery, SolverFailureComesBackAsACode) {
    Scene s;
    const std::vector<uchar> colour = s.colour;
    kvsparse::injectDirectSolverFaultForTesting(33, kvsparse::kDirectZeroPivot);
    EXPECT_EQ(kvRecoverForeground(&s.rec, false), 123);
    kvsparse::injectDirectSolverFaultForTesting(0, 0);
    EXPECT_EQ(s.colour, colour);
}

TEST(QuarterRecovery, NarrowQuarterTilesFailWithTheBufferUnchanged) {
    Scene s(32);
    s.rec.roiWidth = 8;  // quarter width 2: the solve refuses the tile
    const std::vector<uchar> colour = s.colour;
    for (uchar& t : s.trimap) t = 126;
    EXPECT_EQ(kvRecoverForeground(&s.rec, false), -1);
    EXPECT_EQ(s.colour, colour);
}

}  // namespace
