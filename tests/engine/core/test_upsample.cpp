/*
 * Tests CUpSampleKV2X, which doubles coarse planes into existing fine planes, steered by guide
 * planes. Coarse pixels go to even fine positions, the diagonal pixels between four of them
 * follow, and the remaining targets are averaged from two coarse pixels and two diagonal results,
 * which fixes the order of the passes. A neighbour's weight falls as its guide difference from the
 * target grows. referenceUpsample repeats this in plain loops and supplies the expected result for
 * random planes, while the small cases use values that can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/upsample.h"
#include "resampling_test_planes.h"

using namespace resampling_test;

namespace {

using Plane = IMG<uchar, 1>;
using Grid = std::vector<std::vector<int>>;  // [y][x]

Grid toGrid(const Plane& p) {
    Grid g(p.roiHeight, std::vector<int>(p.roiWidth));
    for (int y = 0; y < p.roiHeight; ++y)
        for (int x = 0; x < p.roiWidth; ++x) g[y][x] = at(p, x, y);
    return g;
}

// The up-sampling written out in fine coordinates, one target at a time. The
// diagonal results past the last work row and column are taken from the
// nearest computed one, the guide still read at the missing pixel's place.
std::vector<Grid> referenceUpsample(const std::vector<Grid>& coarse, std::vector<Grid> fine,
                                    const std::vector<Grid>& guide, double sigma) {
    int table[256];
    // With sigma 9, d = 18 gives 255 / e = 93.8, stored as 93. No entry falls below 1, so four
    // weights add up to at least 4 and the reciprocal in mean is defined.
    for (int d = 0; d < 256; ++d) {
        const double v = 255.0 * std::exp(-(d / sigma) * 0.5);
        table[d] = v < 1.4 ? 1 : int(v);
    }
    const int fw = int(fine[0][0].size()), fh = int(fine[0].size());
    // The work size is the smaller of half the fine size, rounded down, and the coarse size: 17
    // fine columns over 9 coarse ones give 8. Twice the work size does not exceed the fine size,
    // which keeps the guide reads below in range.
    const int W = std::min(fw / 2, int(coarse[0][0].size()));
    const int H = std::min(fh / 2, int(coarse[0].size()));
    auto weight = [&](int tx, int ty, int nx, int ny) {
        // Differences add up over all guides before the lookup and are capped at the last table
        // entry. Without guides d stays 0 and every weight is 255, which makes a plain mean.
        int d = 0;
        for (const Grid& g : guide) d += std::abs(g[ty][tx] - g[ny][nx]);
        return table[std::min(d, 255)];
    };
    auto mean = [](const int w[4], const int v[4]) {
        // Keep the single precision and the multiplication by the reciprocal: the result is
        // compared for equality, and another way of forming the mean could round a near tie
        // differently.
        float acc = 0.0f, sum = 0.0f;
        for (int j = 0; j < 4; ++j) {
            acc += float(w[j]) * float(v[j]);
            sum += float(w[j]);
        }
        return int(std::nearbyint(acc * (1.0f / sum)));
    };
    // Starts from the old fine pixels, so targets that no pass writes keep them.
    std::vector<Grid> out = fine;
    for (size_t i = 0; i < coarse.size(); ++i) {
        // The copy is limited by the sizes of this plane pair, not by the common work size, which
        // comes from the first pair.
        const int ffw = int(fine[i][0].size()), ffh = int(fine[i].size());
        for (int y = 0; y < std::min(ffh / 2, int(coarse[i].size())); ++y)
            for (int x = 0; x < std::min(ffw / 2, int(coarse[i][0].size())); ++x)
                out[i][2 * y][2 * x] = coarse[i][y][x];
    }
    // A diagonal target needs two coarse pixels in each direction; with fewer, the copy above is
    // the whole result.
    if (W < 2 || H < 2) return out;
    for (size_t i = 0; i < coarse.size(); ++i) {
        const Grid& c = coarse[i];
        const int ffw = int(fine[i][0].size()), ffh = int(fine[i].size());
        const int outCols = std::min(ffw / 2, W - 1), outRows = std::min(ffh / 2, H - 1);
        // All diagonals are computed before the other two passes, because those also read the
        // diagonal one row down or one column to the right. The grid keeps them even where this
        // fine plane is too small to store them.
        Grid diag(H - 1, std::vector<int>(W - 1));
        for (int y = 0; y < H - 1; ++y)
            for (int x = 0; x < W - 1; ++x) {
                const int tx = 2 * x + 1, ty = 2 * y + 1;
                const int w[4] = {weight(tx, ty, 2 * x, 2 * y), weight(tx, ty, 2 * x, 2 * y + 2),
                                  weight(tx, ty, 2 * x + 2, 2 * y), weight(tx, ty, 2 * x + 2, 2 * y + 2)};
                const int v[4] = {c[y][x], c[y + 1][x], c[y][x + 1], c[y + 1][x + 1]};
                diag[y][x] = mean(w, v);
                if (x < outCols && y < outRows) out[i][ty][tx] = diag[y][x];
            }
        for (int y = 0; y < H - 1; ++y)
            for (int x = 0; x < W - 1; ++x) {
                // Clamped to the last computed diagonal: with H = 3 the diagonal rows are 0 and 1,
                // so y = 1 uses row 1 again instead of row 2.
                const int below = std::min(y + 1, H - 2), right = std::min(x + 1, W - 2);
                {
                    // Odd column, even row: the coarse pixels lie left and right, the diagonals
                    // above and below.
                    const int tx = 2 * x + 1, ty = 2 * y + 2;
                    const int w[4] = {weight(tx, ty, 2 * x, 2 * y + 2), weight(tx, ty, 2 * x + 2, 2 * y + 2),
                                      weight(tx, ty, 2 * x + 1, 2 * y + 1), weight(tx, ty, 2 * x + 1, 2 * y + 3)};
                    const int v[4] = {c[y + 1][x], c[y + 1][x + 1], diag[y][x], diag[below][x]};
                    if (x < outCols && y < outRows && ty < ffh) out[i][ty][tx] = mean(w, v);
                }
                {
                    // Even column, odd row: the coarse pixels lie above and below, the diagonals
                    // left and right.
                    const int tx = 2 * x + 2, ty = 2 * y + 1;
                    const int w[4] = {weight(tx, ty, 2 * x + 2, 2 * y), weight(tx, ty, 2 * x + 2, 2 * y + 2),
                                      weight(tx, ty, 2 * x + 1, 2 * y + 1), weight(tx, ty, 2 * x + 3, 2 * y + 1)};
                    const int v[4] = {c[y][x + 1], c[y + 1][x + 1], diag[y][x], diag[y][right]};
                    if (x < outCols && y < outRows && tx < ffw) out[i][ty][tx] = mean(w, v);
                }
            }
    }
    return out;
}

// Owns the planes through pointers, so the addresses returned by add stay valid while the vector
// grows.
struct Planes {
    std::vector<std::unique_ptr<GIMG<uchar>>> own;
    Plane* add(int w, int h) {
        own.push_back(std::make_unique<GIMG<uchar>>(w, h));
        return own.back().get();
    }
};

struct UpCase {
    int fineW, fineH, coarseW, coarseH, count, guideCount, guideRange;
};

TEST(UpsampleTest, WeightTableForSigmaNine) {
    uint8_t table[256];
    upsampleWeightTable(9.0f, table);
    // These are 255 * exp(-d / 18) cut to an integer: d = 1 gives 241.2, stored as 241.
    const int start[] = {255, 241, 228, 215, 204, 193, 182, 172, 163, 154};
    for (int d = 0; d < 10; ++d) EXPECT_EQ(table[d], start[d]) << d;
    EXPECT_EQ(table[18], 93);
    EXPECT_EQ(table[50], 15);
    EXPECT_EQ(table[80], 2);
    // The tail ends between these two: d = 87 gives 2.03, stored as 2, and d = 88 gives 1.92, cut
    // to 1.
    EXPECT_GT(table[87], 1);
    for (int d = 88; d < 256; ++d) EXPECT_EQ(table[d], 1) << d;
    for (int d = 1; d < 256; ++d) EXPECT_LE(table[d], table[d - 1]);
}

TEST(UpsampleTest, MatchesReferenceOverSizesPlanesAndGuides) {
    std::vector<UpCase> cases;
    const int sides[][2] = {{2, 2},  {3, 5},   {4, 4},   {5, 3},    {8, 9},
                            {16, 7}, {17, 17}, {31, 12}, {263, 260}};  // the last runs in parallel
    // Each size runs eight cases. The coarse plane is half the fine one rounded up, then larger
    // than the work size, then about a third of the fine size, where for larger planes the coarse
    // side sets the work size.
    for (auto& s : sides) {
        for (int guides = 0; guides <= 4; ++guides)
            cases.push_back({s[0], s[1], (s[0] + 1) / 2, (s[1] + 1) / 2, 1, guides, guides == 1 ? 255 : 40});
        cases.push_back({s[0], s[1], (s[0] + 1) / 2, (s[1] + 1) / 2, 4, 3, 60});
        cases.push_back({s[0], s[1], s[0] / 2 + 3, s[1] / 2 + 2, 2, 2, 255});  // coarse larger than the work size
        cases.push_back({s[0], s[1], std::max(1, s[0] / 3), std::max(1, s[1] / 3), 3, 1, 30});
    }
    // Each plane takes the next seed, so a failing case can be reproduced and no two planes share
    // a seed.
    uint32_t seed = 100;
    for (const UpCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.fineW) + "x" + std::to_string(c.fineH) + " from " + std::to_string(c.coarseW) +
                     "x" + std::to_string(c.coarseH) + ", " + std::to_string(c.count) + " planes, " +
                     std::to_string(c.guideCount) + " guides");
        Planes store;
        std::vector<const Plane*> coarse, guide;
        std::vector<Plane*> fine;
        std::vector<Grid> coarseG, fineG, guideG;
        for (int i = 0; i < c.count; ++i) {
            Plane* cp = store.add(c.coarseW, c.coarseH);
            Plane* fp = store.add(c.fineW, c.fineH);
            fillRandom(*cp, seed++);
            fillRandom(*fp, seed++);
            coarse.push_back(cp);
            fine.push_back(fp);
            // The grids are taken before the call, since the fine planes are changed in place and
            // the reference needs their old pixels.
            coarseG.push_back(toGrid(*cp));
            fineG.push_back(toGrid(*fp));
        }
        for (int k = 0; k < c.guideCount; ++k) {
            Plane* gp = store.add(c.fineW, c.fineH);
            fillRandom(*gp, seed++, 100, 100 + c.guideRange);
            guide.push_back(gp);
            guideG.push_back(toGrid(*gp));
        }
        ASSERT_EQ(CUpSampleKV2X(coarse.data(), fine.data(), c.count, guide.data(), c.guideCount, 9.0f), 1);
        const std::vector<Grid> want = referenceUpsample(coarseG, fineG, guideG, 9.0);
        for (int i = 0; i < c.count; ++i) ASSERT_EQ(toGrid(*fine[i]), want[i]) << "plane " << i;
    }
}

// One 4 x 4 fine plane over a 2 x 2 coarse one: the single diagonal target.
TEST(UpsampleTest, FlatOrMissingGuidesGivePlainRoundedMean) {
    // Missing guides and flat guides both give difference 0, and so four equal weights.
    for (int guides : {0, 3}) {
        SCOPED_TRACE(guides);
        GIMG<uchar> coarse(2, 2), fine(4, 4), g0(4, 4), g1(4, 4), g2(4, 4);
        put(coarse, 0, 0, 10);
        put(coarse, 0, 1, 11);
        put(coarse, 1, 0, 12);
        put(coarse, 1, 1, 14);
        fillConstant(fine, 0);
        for (Plane* g : {static_cast<Plane*>(&g0), static_cast<Plane*>(&g1), static_cast<Plane*>(&g2)})
            fillConstant(*g, 90);
        const Plane* c[] = {&coarse};
        Plane* f[] = {&fine};
        const Plane* g[] = {&g0, &g1, &g2};
        EXPECT_EQ(CUpSampleKV2X(c, f, 1, g, guides, 9.0f), 1);
        EXPECT_EQ(at(fine, 1, 1), 12);  // 11.75
        EXPECT_EQ(at(fine, 0, 0), 10);
        EXPECT_EQ(at(fine, 2, 0), 12);
        EXPECT_EQ(at(fine, 0, 2), 11);
        EXPECT_EQ(at(fine, 2, 2), 14);
    }
}

TEST(UpsampleTest, StrongGuideEdgeHardlyCounts) {
    GIMG<uchar> coarse(2, 2), fine(4, 4), g0(4, 4), g1(4, 4), g2(4, 4);
    put(coarse, 0, 0, 200);  // N1 at (0, 0)
    put(coarse, 0, 1, 200);  // N2 at (0, 2)
    put(coarse, 1, 0, 0);    // N3 at (2, 0)
    put(coarse, 1, 1, 0);    // N4 at (2, 2)
    fillConstant(fine, 0);
    // From the target (1, 1) to N3 and N4 the three guides differ by 3 * 200 = 600, capped to 255,
    // which has weight 1; to N1 and N2 they differ by 0, weight 255.
    for (GIMG<uchar>* g : {&g0, &g1, &g2}) {
        fillConstant(*g, 0);
        put(*g, 2, 0, 200);
        put(*g, 2, 2, 200);
    }
    const Plane* c[] = {&coarse};
    Plane* f[] = {&fine};
    const Plane* g[] = {&g0, &g1, &g2};
    ASSERT_EQ(CUpSampleKV2X(c, f, 1, g, 3, 9.0f), 1);
    EXPECT_EQ(at(fine, 1, 1), 199);  // (255 * 200 * 2) / 512 = 199.2
}

TEST(UpsampleTest, ConstantPlaneStaysConstantAndBordersAreKept) {
    const int w = 21, h = 14;
    GIMG<uchar> coarse((w + 1) / 2, h / 2), fine(w, h), guide(w, h);
    fillConstant(coarse, 140);
    fillConstant(fine, 7);
    fillRandom(guide, 3);
    const Plane* c[] = {&coarse};
    Plane* f[] = {&fine};
    const Plane* g[] = {&guide};
    ASSERT_EQ(CUpSampleKV2X(c, f, 1, g, 1, 9.0f), 1);
    const int W = w / 2, H = h / 2;  // 10 x 7
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // No pass reaches the odd pixels of row 0 and column 0, nor anything past the last
            // copied pixel at column 2W - 2 = 18 or row 2H - 2 = 12.
            const bool kept = (y == 0 && x % 2 == 1) || (x == 0 && y % 2 == 1) || x >= 2 * W - 1 || y >= 2 * H - 1;
            ASSERT_EQ(at(fine, x, y), kept ? 7 : 140) << x << "," << y;
        }
}

TEST(UpsampleTest, RefusedCallsTouchNothing) {
    GIMG<uchar> coarse(4, 4), fine(8, 8), smallGuide(5, 8);
    fillRandom(coarse, 1);
    fillConstant(fine, 33);
    const Plane* c[] = {&coarse, &coarse, &coarse, &coarse, &coarse};
    Plane* f[] = {&fine, &fine, &fine, &fine, &fine};
    const Plane* g[] = {&fine, &fine, &fine, &fine, &fine};
    // Five guides or five planes are one too many, since four of each are accepted above. Zero
    // planes, a negative guide count and a sigma of 0 or less are refused too, as is a guide 5
    // pixels wide for a fine plane of 8.
    EXPECT_EQ(CUpSampleKV2X(c, f, 1, g, 5, 9.0f), 0);
    EXPECT_EQ(CUpSampleKV2X(c, f, 1, g, -1, 9.0f), 0);
    EXPECT_EQ(CUpSampleKV2X(c, f, 5, g, 0, 9.0f), 0);
    EXPECT_EQ(CUpSampleKV2X(c, f, 0, g, 0, 9.0f), 0);
    EXPECT_EQ(CUpSampleKV2X(c, f, 1, g, 1, 0.0f), 0);
    EXPECT_EQ(CUpSampleKV2X(c, f, 1, g, 1, -2.0f), 0);
    const Plane* tooSmall[] = {&smallGuide};
    EXPECT_EQ(CUpSampleKV2X(c, f, 1, tooSmall, 1, 9.0f), 0);
    for (uchar v : pixels(fine)) ASSERT_EQ(v, 33);
}

TEST(UpsampleTest, WorkSizeOfOneOnlyCopies) {
    // The work sizes are 1 x 4, 4 x 1 and 1 x 1. In the first case fine row 8 is even yet keeps
    // its 50, since only 9 / 2 = 4 coarse rows are copied.
    const int sizes[][4] = {{2, 9, 1, 5}, {9, 2, 5, 1}, {8, 8, 1, 1}};
    for (auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s[0]) + "x" + std::to_string(s[1]));
        GIMG<uchar> coarse(s[2], s[3]), fine(s[0], s[1]);
        fillRandom(coarse, 2);
        fillConstant(fine, 50);
        const Plane* c[] = {&coarse};
        Plane* f[] = {&fine};
        ASSERT_EQ(CUpSampleKV2X(c, f, 1, nullptr, 0, 9.0f), 1);
        for (int y = 0; y < s[1]; ++y)
            for (int x = 0; x < s[0]; ++x) {
                const bool copied =
                    x % 2 == 0 && y % 2 == 0 && x / 2 < std::min(s[0] / 2, s[2]) && y / 2 < std::min(s[1] / 2, s[3]);
                ASSERT_EQ(at(fine, x, y), copied ? at(coarse, x / 2, y / 2) : 50) << x << "," << y;
            }
    }
}

// The rounded mean of four neighbours of equal weight, formed as the
// up-sampling forms it.
int flatMean(int a, int b, int c, int d) {
    // 255 is the weight for no guide difference, and 1020 is the sum of four of them.
    const float acc = 255.0f * float(a) + 255.0f * float(b) + 255.0f * float(c) + 255.0f * float(d);
    return int(std::nearbyint(acc * (1.0f / 1020.0f)));
}

// The row pass on the last work row and the column pass on the last work
// column need a diagonal result that is never computed; the nearest one is
// used, so the result does not depend on leftover memory.
TEST(UpsampleTest, LastRowAndColumnUseNearestDiagonalResult) {
    GIMG<uchar> coarse(3, 3), fine(6, 6);
    const int c[3][3] = {{0, 0, 0}, {0, 40, 80}, {0, 120, 160}};  // [y][x]
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) put(coarse, x, y, uchar(c[y][x]));
    // The plane is refilled and the call repeated, so a result that depended on leftover memory
    // could differ between runs.
    for (int run = 0; run < 3; ++run) {
        fillConstant(fine, 0);
        const Plane* cl[] = {&coarse};
        Plane* fl[] = {&fine};
        ASSERT_EQ(CUpSampleKV2X(cl, fl, 1, nullptr, 0, 9.0f), 1);
        // Work 3 x 3: diagonal results at (1,1), (3,1), (1,3), (3,3) of the fine plane.
        const int d11 = at(fine, 1, 1), d31 = at(fine, 3, 1), d13 = at(fine, 1, 3), d33 = at(fine, 3, 3);
        // The other diagonals follow from the coarse values in the same way: d11 = 10, d31 = 30
        // and d13 = 40.
        EXPECT_EQ(d33, 100);  // (40 + 80 + 120 + 160) / 4
        // Row pass at the last work row: (1, 4) from coarse (0,2), (1,2) and diagonals (1,3), [nearest (1,3)].
        EXPECT_EQ(at(fine, 1, 4), flatMean(0, 120, d13, d13));
        // Column pass at the last work column: (4, 1) from coarse (2,0), (2,1) and diagonals (3,1), [nearest (3,1)].
        EXPECT_EQ(at(fine, 4, 1), flatMean(0, 80, d31, d31));
        // This is (80 + 160 + 100 + 100) / 4 = 110, with d33 standing in for the diagonal to its
        // right; the next one is 120, with d33 used twice again.
        EXPECT_EQ(at(fine, 4, 3), flatMean(80, 160, d33, d33));
        EXPECT_EQ(at(fine, 3, 4), flatMean(120, 160, d33, d33));
        // An inner target with two different diagonals: (0 + 40 + 10 + 40) / 4 = 22.5, a tie that
        // the float product in flatMean decides.
        EXPECT_EQ(at(fine, 1, 2), flatMean(0, 40, d11, d13));
    }
}

}  // namespace
