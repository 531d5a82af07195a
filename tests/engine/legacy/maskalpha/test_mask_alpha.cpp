#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <vector>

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
    } cases[] = {{0, 0, 0}, {128, 0, 1}, {255, 0, 1}, {255, 255, 255}, {128, 255, 254},
                 {0, 255, 254}, {7, 100, 100}, {0, 100, 100}};
    for (const Case& c : cases) EXPECT_EQ(restoreMaskMark(c.entry, c.computed), c.result);
}

TEST(MaskAlpha, StretchTable) {
    struct Case {
        int lo, hi;
        uchar in, out;
    } cases[] = {{0, 255, 77, 77}, {50, 50, 50, 0}, {50, 50, 49, 0}, {50, 50, 114, 255}, {50, 50, 51, 4},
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

TEST(MaskAlpha, ClearsAStaleProgressCallback) {
    static int calls = 0;
    auto stale = [](int, int, void*) -> int { return ++calls; };
    progressStackReset(stale, &calls);
    Picture p(40, 30);
    g_budget = 3500000;
    kvMaskAlpha(&p.rec, 0, 0.0f, 255, 0, 255, 0, 0, {&fixedBudget, &recordingLevel});
    EXPECT_EQ(calls, 0);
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
