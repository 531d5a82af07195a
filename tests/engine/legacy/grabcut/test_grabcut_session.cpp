/*
 * Runs the two-label session on a small synthetic picture and checks the resulting plane, the
 * decision to learn and the size check. The picture holds the colours, the label plane and the
 * hard-mark plane together, and a run overwrites the label plane in place, so later runs start
 * from the earlier result.
 */
#include <gtest/gtest.h>

#include <vector>

#include "legacy/grabcut/grabcut_session.h"

namespace {

// A two-colour picture: a green square on red, with marks inside and outside.
struct TwoColour {
    int w = 60, h = 50;
    std::vector<uint8_t> rgb, plane, hard;
    TwoColour() : rgb(size_t(60) * 50 * 3), plane(size_t(60) * 50, 128), hard(size_t(60) * 50, 0) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool inside = x >= 20 && x < 40 && y >= 15 && y < 35;
                uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
                p[0] = inside ? 30 : 20;
                p[1] = inside ? 200 : 30;
                p[2] = inside ? 40 : 210;
            }
        for (int y = 24; y < 27; ++y)
            for (int x = 28; x < 32; ++x) mark(x, y, 255);
        for (int y = 2; y < 6; ++y)
            for (int x = 2; x < 58; ++x) mark(x, y, 0);
    }
    void mark(int x, int y, uint8_t v) {
        plane[size_t(y) * w + x] = v;
        hard[size_t(y) * w + x] = 1;
    }
    int run(GrabCutSession* s) { return grabCutSessionRun(rgb.data(), 0, w, h, plane.data(), w, hard.data(), w, s); }
};

TEST(GrabCutSession, SeparatesTwoColoursIntoZeroAnd255) {
    TwoColour t;
    GrabCutSession* s = grabCutSessionCreate(t.w, t.h);
    ASSERT_EQ(t.run(s), 0);
    for (uint8_t v : t.plane) ASSERT_TRUE(v == 0 || v == 255);
    EXPECT_EQ(t.plane[size_t(25) * t.w + 25], 255);
    EXPECT_EQ(t.plane[size_t(45) * t.w + 50], 0);
    EXPECT_EQ(t.plane[size_t(25) * t.w + 10], 0);
    grabCutSessionDelete(s);
}

// The call stores the sum it has just seen, so asking twice gives 1 and then 0. The fixture has 12
// inner and 224 outer marks, 236 in all. Moving one keeps 236, and adding one makes 237.
TEST(GrabCutSession, HardMarkSumDecidesWhetherToLearn) {
    TwoColour t;
    GrabCutSession s(t.w, t.h);
    EXPECT_EQ(s.hardMarksChanged(t.hard.data(), t.w), 1);
    EXPECT_EQ(s.hardMarksChanged(t.hard.data(), t.w), 0);
    // A mark moved keeps the sum: no new learning.
    t.hard[0] = 1;
    t.hard[size_t(2) * t.w + 2] = 0;
    EXPECT_EQ(s.hardMarksChanged(t.hard.data(), t.w), 0);
    t.hard[1] = 1;
    EXPECT_EQ(s.hardMarksChanged(t.hard.data(), t.w), 1);
}

TEST(GrabCutSession, ARepeatedRunReusesTheModels) {
    TwoColour t;
    GrabCutSession s(t.w, t.h);
    ASSERT_EQ(t.run(&s), 0);
    const std::vector<uint8_t> first = t.plane;
    // The input is now the first run's 0/255 output rather than the 128 filler, and it must come
    // back unchanged.
    ASSERT_EQ(t.run(&s), 0);  // same hard marks: evaluation only
    EXPECT_EQ(t.plane, first);
    EXPECT_GT(s.lastHardSum, 0.0);
}

TEST(GrabCutSession, RefusesARunOfAnotherSize) {
    TwoColour t;
    GrabCutSession s(t.w - 10, t.h);
    const std::vector<uint8_t> before = t.plane;
    // The session is 50 wide and the picture 60, so the refusal must come before the plane is
    // written.
    EXPECT_EQ(t.run(&s), kGrabCutWrongSize);
    EXPECT_EQ(t.plane, before);
    grabCutSessionDelete(nullptr);
}

}  // namespace
