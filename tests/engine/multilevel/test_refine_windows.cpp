/*
 * Checks how a level is cut into overlapping windows for a given budget, and how refineAlphaMW
 * solves unknown pixels window by window. The geometry tests examine the list that walk collects
 * from walkRefineWindows. The refineAlphaMW tests hold a ScopedBudget during the call, since the
 * budget sets the window size, and then compare alpha bytes in the PlaneSet. Progress goes through
 * a shared stack, so a recorder has to be installed before the call and removed afterwards.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "budget_fixture.h"
#include "compute/refine_windows.h"
#include "core/progress_stack.h"
#include "support/recording_progress.h"

namespace {

std::vector<RefineWindow> walk(int budget, int w, int h) {
    const RefineWindowGeometry g = refineWindowGeometry(budget, w, h);
    std::vector<RefineWindow> out;
    // Steps are at least 1 pixel, so a walk that ends has at most one window per pixel; the 4 on
    // top are slack.
    const size_t limit = size_t(w) * size_t(h) + 4;
    walkRefineWindows(g, w, h, [&](const RefineWindow& win) {
        out.push_back(win);
        // A walk that never ends would hang the test: stop it here.
        if (out.size() > limit) throw "walk does not end";
    });
    return out;
}

std::vector<int> originsAlongRow(const std::vector<RefineWindow>& windows) {
    std::vector<int> xs;
    for (const RefineWindow& w : windows)
        if (w.y == windows.front().y) xs.push_back(w.x);
    return xs;
}

struct GeometryCase {
    int budget, width;
    int windowSize, step;
    std::vector<int> origins;
};

TEST(RefineGeometry, WindowSizesStepsAndOrigins) {
    // The last origin is pulled back so that its window ends at the level's edge: for width 2000
    // the third origin would be 1284, but 1284 + 733 = 2017 overruns, so it becomes 2000 - 733 =
    // 1267. Width 769 is one past the 768 side yet stays a single window.
    const GeometryCase cases[] = {
        {3500000, 2000, 733, 642, {0, 642, 1267}},
        {3500000, 1000, 550, 473, {0, 450}},
        {3500000, 769, 769, 769, {0}},
        {500000, 1500, 412, 365, {0, 365, 730, 1088}},
        {3500000, 768, 768, 768, {0}},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "budget " << c.budget << " width " << c.width);
        const RefineWindowGeometry g = refineWindowGeometry(c.budget, c.width, 10);
        EXPECT_EQ(g.width, c.windowSize);
        EXPECT_EQ(g.stepX, c.step);
        EXPECT_EQ(g.height, 10);  // a level lower than the side is one row of windows
        EXPECT_EQ(originsAlongRow(walk(c.budget, c.width, 10)), c.origins);
    }
}

TEST(RefineGeometry, WindowSideFromBudget) {
    // The sides agree with the square root of budget / 1.944, rounded down and held to 768: 500000
    // gives 507.1, 3500000 would give about 1342, and 2 to 7 give 1.01 to 1.90.
    EXPECT_EQ(refineWindowSide(3500000), 768);
    EXPECT_EQ(refineWindowSide(500000), 507);
    EXPECT_EQ(refineWindowSide(0), 0);
    for (int b = 2; b <= 7; ++b) EXPECT_EQ(refineWindowSide(b), 1) << b;
}

TEST(RefineGeometry, BandsSitOnlyOnInnerEdges) {
    const std::vector<RefineWindow> windows = walk(500000, 1500, 1100);
    ASSERT_EQ(windows.size(), 4u * 3u);
    for (const RefineWindow& w : windows) {
        // A band of 4 pixels lies on a side that has a neighbouring window; the outer border of
        // the level has none.
        EXPECT_EQ(w.left, w.x > 0 ? 4 : 0);
        EXPECT_EQ(w.top, w.y > 0 ? 4 : 0);
        EXPECT_EQ(w.right, w.x == 1500 - 412 ? 0 : 4);
    }
    EXPECT_EQ(windows.back().bottom, 0);
    EXPECT_EQ(windows.front().bottom, 4);
    // Windows cover the level: the last of each row and column meets its edge.
    EXPECT_EQ(windows.back().x + 412, 1500);
}

TEST(RefineGeometry, FailedMemoryQueryGivesOneWholeWindow) {
    // Budget 0 yields side 0, which has to be read as one window over the whole level, not as an
    // empty window.
    const std::vector<RefineWindow> windows = walk(0, 300, 200);
    ASSERT_EQ(windows.size(), 1u);
    const RefineWindowGeometry g = refineWindowGeometry(0, 300, 200);
    EXPECT_EQ(g.width, 300);
    EXPECT_EQ(g.height, 200);
    const RefineWindow& w = windows[0];
    EXPECT_EQ(w.left + w.top + w.right + w.bottom, 0);
}

TEST(RefineGeometry, TinyBudgetsStillEndTheWalk) {
    for (int budget = 2; budget <= 7; ++budget) {
        SCOPED_TRACE(budget);
        const RefineWindowGeometry g = refineWindowGeometry(budget, 37, 23);
        EXPECT_GE(g.width, 1);
        // A step of 0 would repeat the same origin forever, and one-pixel windows are narrower
        // than the 4-pixel bands.
        EXPECT_GE(g.stepX, 1);
        EXPECT_GE(g.height, 1);
        EXPECT_GE(g.stepY, 1);
        std::vector<RefineWindow> windows;
        ASSERT_NO_THROW(windows = walk(budget, 37, 23));
        EXPECT_EQ(windows.back().x + g.width, 37);
        EXPECT_EQ(windows.back().y + g.height, 23);
    }
}

// A flat grey picture, fixed at alpha 255 except `unknowns` pixels set to
// 127: a solve brings them to (nearly) 255.
struct FlatKeep {
    PlaneSet set;
    explicit FlatKeep(int unknowns) : set(12, 10) {
        for (auto& c : set.colour) std::fill(c.begin(), c.end(), uint8_t(120));
        std::fill(set.alpha.begin(), set.alpha.end(), uint8_t(255));
        for (int i = 0; i < unknowns; ++i) {
            // Zigzags over rows 4 and 5 from column 3, so six unknowns end at column 8, inside the
            // 12 x 10 level.
            const size_t p = set.at(3 + i, 4 + (i % 2));
            set.trimap[p] = 0;
            set.alpha[p] = 127;
        }
    }
};

TEST(RefineAlpha, WindowWithFiveUnknownsIsSkippedAndSixSolved) {
    ScopedBudget budget(-1);  // one window over the whole level
    for (int unknowns : {5, 6}) {
        SCOPED_TRACE(unknowns);
        FlatKeep f(unknowns);
        WrappedPlanes img(f.set);
        RecordingProgress rec;
        progressStackReset(&RecordingProgress::callback, &rec);
        EXPECT_EQ(refineAlphaMW(img.planes, &img.trimap, &img.alpha, false), 0);
        int changed = 0;
        for (size_t p = 0; p < f.set.alpha.size(); ++p) {
            if (f.set.trimap[p]) {
                EXPECT_EQ(f.set.alpha[p], 255);
                continue;
            }
            if (unknowns == 6) {
                EXPECT_GE(f.set.alpha[p], 250);
            }
            changed += f.set.alpha[p] != 127;
        }
        if (unknowns == 5) {
            EXPECT_EQ(changed, 0);
            EXPECT_TRUE(rec.calls.empty());
        } else {
            EXPECT_EQ(changed, 6);
            EXPECT_FALSE(rec.calls.empty());
        }
    }
    // The stack still points at a recorder that went out of scope with the loop, so it is cleared
    // before other tests report.
    progressStackReset(nullptr, nullptr);
}

TEST(RefineAlpha, FixedPixelsKeepTheirBytesWithTheFilterOn) {
    // Windows of about 20 pixels over a 64 x 48 level: several windows, bands
    // and overlaps.
    ScopedBudget budget(800);
    std::mt19937 rng(11);
    PlaneSet s(64, 48);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const size_t p = s.at(x, y);
            const bool left = x < 30;
            for (int c = 0; c < 3; ++c) s.colour[c][p] = uint8_t((left ? 40 : 200) + byte(rng) % 20);
            // Random alpha disagrees with its neighbours, so a filter that wrote to fixed pixels
            // would show.
            s.alpha[p] = uint8_t(byte(rng));
            s.trimap[p] = (x > 20 && x < 40 && byte(rng) % 3) ? 0 : 255;
        }
    const std::vector<uint8_t> before = s.alpha;
    WrappedPlanes img(s);
    refineAlphaMW(img.planes, &img.trimap, &img.alpha, true);
    int changedUnknown = 0;
    for (size_t p = 0; p < s.alpha.size(); ++p) {
        if (s.trimap[p]) {
            // Smoothing in kvMapAlphaProc moves fixed pixels; through refineAlphaMW they must come
            // out byte for byte.
            ASSERT_EQ(s.alpha[p], before[p]) << "fixed pixel " << p % 64 << "," << p / 64;
        } else {
            changedUnknown += s.alpha[p] != before[p];
        }
    }
    EXPECT_GT(changedUnknown, 0);
}

TEST(RefineAlpha, TinyBudgetsEndAndChangeNothing) {
    PlaneSet s(16, 12);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            s.trimap[s.at(x, y)] = (x >= 5 && x < 11) ? 0 : 255;
            s.alpha[s.at(x, y)] = x < 8 ? 255 : 0;
            for (auto& c : s.colour) c[s.at(x, y)] = uint8_t(x * 15);
        }
    const std::vector<uint8_t> before = s.alpha;
    // The set is reused without a reset, which works because a pass that meets the expectation
    // leaves alpha as it was.
    for (int b = 2; b <= 7; ++b) {
        ScopedBudget budget(b);
        WrappedPlanes img(s);
        // One-pixel windows never hold more than 5 unknown pixels.
        EXPECT_EQ(refineAlphaMW(img.planes, &img.trimap, &img.alpha, true), 0);
        EXPECT_EQ(s.alpha, before) << "budget " << b;
    }
}

}  // namespace
