#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

#include <opencv2/core.hpp>

#include "cfmatting/kcfmatt.h"
#include "core/bilateral_rgb.h"
#include "core/progress_stack.h"
#include "legacy/cfvariants/levels_stretch.h"
#include "legacy/maskalpha/mask_alpha.h"

namespace {

// A picture of three planes and a mask, each with a step wider than the
// picture: a dark left half, a bright right half, a soft band between,
// marked 0 and 255 outside the band and 128 inside it.
struct Picture {
    int w, h, step;
    std::array<std::vector<uchar>, 3> planes;
    std::array<uchar*, 3> pointers;
    std::vector<uchar> mask;
    KVPSStructMsk rec{};

    Picture(int width, int height, int band = 6) : w(width), h(height), step(width + 9) {
        for (auto& p : planes) p.assign(size_t(step) * h, 0);
        mask.assign(size_t(step) * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int edge = w / 2;
                const int v = x < edge - band ? 20 : x > edge + band ? 230 : 20 + (x - edge + band) * 210 / (2 * band);
                for (int k = 0; k < 3; ++k) planes[k][size_t(y) * step + x] = uchar(v + k);
                mask[size_t(y) * step + x] = x < edge - band ? 0 : x > edge + band ? 255 : 128;
            }
        for (int k = 0; k < 3; ++k) pointers[k] = planes[k].data();
        rec.planes = pointers.data();
        rec.planeStep = step;
        rec.mask = mask.data();
        rec.maskStep = step;
        rec.width = w;
        rec.height = h;
    }
    uchar maskAt(int x, int y) const { return mask[size_t(y) * step + x]; }
};

int g_budget = 0;
int fixedBudget() { return g_budget; }

struct LevelCall {
    int w, h;
};
std::vector<LevelCall> g_levelCalls;
int recordingLevel(IMG<uchar, 1>* const planes[3], IMG<uchar, 1>* mask, int, int, int, int, int) {
    g_levelCalls.push_back({planes[0]->roiWidth, planes[0]->roiHeight});
    // Leave a computed value everywhere so that the restoration shows.
    for (int y = 0; y < mask->roiHeight; ++y)
        for (int x = 0; x < mask->roiWidth; ++x) mask->roiRow(y)[x] = 100;
    return 1;
}
int failingLevel(IMG<uchar, 1>* const[3], IMG<uchar, 1>* mask, int, int, int, int, int) {
    mask->roiRow(1)[1] = 42;  // a partial write that must not survive
    throw int(102);
}
int textFailingLevel(IMG<uchar, 1>* const[3], IMG<uchar, 1>*, int, int, int, int, int) {
    throw std::runtime_error("any other failure");
}

TEST(MaskAlphaScale, PathTable) {
    struct Case {
        int budget;
        float load;
        int w, h;
        MaskAlphaPath path;
    } cases[] = {
        {3500000, 0.0f, 1000, 1000, MaskAlphaPath::Direct},
        {0, 0.0f, 1000, 1000, MaskAlphaPath::Direct},      // failed query: fixed denominator
        {3500000, 0.0f, 1500, 1000, MaskAlphaPath::Half},  // 1,500,000 pixels
        {3500000, 400000.0f, 100, 100, MaskAlphaPath::Half},
        {30, 0.0f, 100, 100, MaskAlphaPath::Half},  // W exactly 2
        {29, 0.0f, 100, 100, MaskAlphaPath::Scaled},
        {120, 0.0f, 100, 100, MaskAlphaPath::Direct},  // W exactly 1
        {119, 0.0f, 100, 100, MaskAlphaPath::Half},
    };
    for (const Case& c : cases) {
        const MaskAlphaScale s = maskAlphaScale(c.budget, c.load, c.w, c.h);
        EXPECT_EQ(int(s.path), int(c.path)) << c.budget << " " << c.load << " " << c.w << "x" << c.h;
    }
    EXPECT_DOUBLE_EQ(maskAlphaScale(30, 0.0f, 100, 100).factor, 2.0);
}

TEST(MaskAlpha, InjectedBudgetChoosesTheSolveSize) {
    struct Case {
        int budget;
        int w, h;
    } cases[] = {{3500000, 101, 61}, {30, 100, 100}, {10, 100, 100}};
    const LevelCall expected[] = {{101, 61}, {50, 50}, {int(100 / 3.4641016151377544), int(100 / 3.4641016151377544)}};
    for (int i = 0; i < 3; ++i) {
        Picture p(cases[i].w, cases[i].h);
        g_budget = cases[i].budget;
        g_levelCalls.clear();
        EXPECT_EQ(kvMaskAlpha(&p.rec, 0, 0.0f, 255, 0, 255, 0, 0, {&fixedBudget, &recordingLevel}), 1);
        ASSERT_EQ(g_levelCalls.size(), 1u);
        EXPECT_EQ(g_levelCalls[0].w, expected[i].w) << i;
        EXPECT_EQ(g_levelCalls[0].h, expected[i].h) << i;
    }
}

TEST(MaskAlpha, RestorationKeepsOnlyEntryExtremes) {
    struct Case {
        uchar entry, computed, result;
    } cases[] = {{0, 0, 0},       {128, 0, 1},   {255, 0, 1},   {255, 255, 255},
                 {128, 255, 254}, {0, 255, 254}, {7, 100, 100}, {0, 100, 100}};
    for (const Case& c : cases) EXPECT_EQ(restoreMaskMark(c.entry, c.computed), c.result);
}

TEST(MaskAlpha, StretchTable) {
    struct Case {
        int lo, hi;
        uchar in, out;
    } cases[] = {{0, 255, 77, 77}, {50, 50, 50, 0},    {50, 50, 49, 0},     {50, 50, 114, 255}, {50, 50, 51, 4},
                 {50, 40, 60, 40}, {50, 40, 114, 255}, {20, 220, 220, 253}, {100, 110, 110, 40}};
    for (const Case& c : cases) {
        uchar byte = c.in;
        GIMG<uchar> img(1, 1, &byte, 1);
        stretchLevels(img, c.lo, c.hi);
        EXPECT_EQ(byte, c.out) << c.lo << ".." << c.hi << " of " << int(c.in);
    }
}

TEST(MaskAlpha, FailureCodesLeaveTheMaskAsOnEntry) {
    struct Case {
        int (*level)(IMG<uchar, 1>* const[3], IMG<uchar, 1>*, int, int, int, int, int);
        int code;
    } cases[] = {{&failingLevel, -898}, {&textFailingLevel, -1000}};
    for (int budget : {3500000, 30, 10}) {
        for (const Case& c : cases) {
            Picture p(40, 30);
            const std::vector<uchar> entry = p.mask;
            g_budget = budget;
            EXPECT_EQ(kvMaskAlpha(&p.rec, 0, 0.0f, 255, 0, 255, 0, 0, {&fixedBudget, c.level}), c.code);
            EXPECT_EQ(p.mask, entry) << budget;
        }
    }
}

TEST(MaskAlpha, RefusesAnUnusableRecord) {
    Picture p(20, 20);
    EXPECT_EQ(kvMaskAlpha(nullptr, 0, 0.0f, 255, 0, 255, 0, 0), -1000);
    p.rec.width = 0;
    EXPECT_EQ(kvMaskAlpha(&p.rec, 0, 0.0f, 255, 0, 255, 0, 0), -1000);
}

TEST(MaskAlpha, ReportsToTheCallbackTheStackHolds) {
    static int calls = 0;
    calls = 0;
    auto installed = [](int, int, void*) -> int { return ++calls; };
    progressStackReset(installed, &calls);
    Picture p(40, 30);
    g_budget = 5;  // W about 1.7: the half-size path reports one step of its own
    EXPECT_EQ(kvMaskAlpha(&p.rec, 0, 0.0f, 255, 0, 255, 0, 0, {&fixedBudget, &recordingLevel}), 1);
    EXPECT_GE(calls, 1);
    progressStackReset(nullptr, nullptr);
}

// The up-sampling leaves a frame of the full mask unset, which the border
// replication fills: 1, 1, 3, 3 (left, top, right, bottom) on the half-size
// path, 2, 2, 9, 9 on the scaled one. A level solve that writes a ramp along
// one axis shows both where the frame is copied and where it stops.
int g_rampAxis = 0;  // 0: along x, 1: along y
int rampLevel(IMG<uchar, 1>* const[3], IMG<uchar, 1>* mask, int, int, int, int, int) {
    const int n = g_rampAxis == 0 ? mask->roiWidth : mask->roiHeight;
    for (int y = 0; y < mask->roiHeight; ++y)
        for (int x = 0; x < mask->roiWidth; ++x)
            mask->roiRow(y)[x] = uchar(20 + (g_rampAxis == 0 ? x : y) * (180 / (n - 1)));
    return 1;
}

TEST(MaskAlpha, ReducedPathsReplicateTheirFrames) {
    struct Case {
        const char* what;
        int budget;
        int left, top, right, bottom;
    } cases[] = {
        {"half size", 10, 1, 1, 3, 3},  // W = sqrt(12 * 64 * 48 / 10000), about 1.92
        {"scaled", 3, 2, 2, 9, 9},      // W about 3.5
    };
    for (const Case& c : cases)
        for (int axis : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.what << (axis == 0 ? ", ramp along x" : ", ramp along y"));
            Picture p(64, 48);
            std::fill(p.mask.begin(), p.mask.end(), uchar(128));
            for (auto& plane : p.planes) std::fill(plane.begin(), plane.end(), uchar(90));
            g_budget = c.budget;
            g_rampAxis = axis;
            ASSERT_EQ(kvMaskAlpha(&p.rec, 0, 0.0f, 255, 0, 255, 0, 0, {&fixedBudget, &rampLevel}), 1);
            // Along the ramp: a line of samples at position i (column or row).
            auto line = [&](int i) {
                std::vector<int> v;
                const int across = axis == 0 ? p.h : p.w;
                for (int j = 0; j < across; ++j) v.push_back(axis == 0 ? p.maskAt(i, j) : p.maskAt(j, i));
                return v;
            };
            const int n = axis == 0 ? p.w : p.h;
            const int before = axis == 0 ? c.left : c.top, after = axis == 0 ? c.right : c.bottom;
            for (int i = 0; i < before; ++i) EXPECT_EQ(line(i), line(before)) << "frame line " << i;
            for (int i = n - after; i < n; ++i) EXPECT_EQ(line(i), line(n - after - 1)) << "frame line " << i;
            EXPECT_NE(line(before), line(before + 1)) << "the first line inside the frame is the up-sampler's";
            EXPECT_NE(line(n - after - 1), line(n - after - 2)) << "the last line inside the frame is the up-sampler's";
        }
}

// The level solve: the levels solve at lo, hi and level 3, then the
// colour-guided bilateral filter with radius 1, range sigma 10, spatial
// sigma 0.825 and regulariser 0.000001, then the stretch.
TEST(MaskAlpha, LevelSolveSmoothsWithItsOwnBilateralSettings) {
    Picture p(40, 30);
    cv::RNG rng(7);
    for (auto& plane : p.planes)
        for (uchar& v : plane) v = uchar(v / 2 + rng.uniform(0, 24));
    const std::vector<uchar> entry = p.mask;
    GIMG<uchar> p0(p.w, p.h, p.pointers[0], p.step), p1(p.w, p.h, p.pointers[1], p.step),
        p2(p.w, p.h, p.pointers[2], p.step);
    IMG<uchar, 1>* planes[3] = {&p0, &p1, &p2};
    GIMG<uchar> mask(p.w, p.h, p.mask.data(), p.step);
    ASSERT_EQ(maskAlphaLevel(planes, &mask, 0, 250, 5, 255, 0), 1);

    std::vector<uchar> expected = entry;
    KCFMatt matt;
    matt.lo = 5;
    matt.hi = 250;
    matt.level = 3.0f;
    matt.solveLevels(p.pointers.data(), p.step, p.w, p.h, expected.data(), p.step);
    uchar* filtered[1] = {expected.data()};
    CBLFRGB(p.w, p.h, filtered, p.step, 1, p.pointers.data(), p.step, 3, 1, 10.0f, 0.825f, 0.000001f);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) ASSERT_EQ(p.maskAt(x, y), expected[size_t(y) * p.step + x]) << x << "," << y;
}

// The whole chain on a soft edge, at full and half size: the marks hold,
// the band is solved in order from dark to bright.
TEST(MaskAlpha, SolvesASoftEdge) {
    for (int budget : {3500000, 30}) {
        Picture p(60, 40);
        g_budget = budget;
        ASSERT_EQ(kvMaskAlpha(&p.rec, 0, 0.0f, 255, 0, 255, 0, 0, {&fixedBudget, &maskAlphaLevel}), 1);
        for (int y = 0; y < p.h; ++y) {
            EXPECT_EQ(p.maskAt(5, y), 0);
            EXPECT_EQ(p.maskAt(55, y), 255);
        }
        const int y = p.h / 2;
        EXPECT_LT(p.maskAt(26, y), p.maskAt(34, y)) << budget;
        for (int x = 25; x <= 35; ++x) {
            EXPECT_NE(p.maskAt(x, y), 0);
            EXPECT_NE(p.maskAt(x, y), 255);
        }
    }
}

}  // namespace
