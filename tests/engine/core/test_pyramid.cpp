/*
 * Exercises ImagePyramid on three colour planes, a trimap and an alpha: building coarser levels by
 * halving, and carrying a coarse alpha back with upsampleLevel. The pyramid holds pointers to the
 * caller's level 0 images, so these must outlive its use. Many tests build from Level0 with a
 * fixed seed and compare a level with values worked out from the level below. The round trip tests
 * halve a picture, up-sample from the top level down to level 1 and bound the error left in the
 * alpha.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/image_pyramid.h"
#include "resampling_test_planes.h"
#include "synth/synthetic_composite.h"

using namespace resampling_test;

namespace {

using Plane = IMG<uchar, 1>;

// Level-0 images owned by the test: three colour planes, trimap and alpha.
struct Level0 {
    std::unique_ptr<GIMG<uchar>> colour[3], trimap, alpha;
    Level0(int w, int h, uint32_t seed) {
        for (int c = 0; c < 3; ++c) {
            colour[c] = std::make_unique<GIMG<uchar>>(w, h);
            // Seeds seed to seed + 4 give the five images repeatable content, and two Level0 of
            // equal size and seed hold equal pixels.
            fillRandom(*colour[c], seed + c);
        }
        trimap = std::make_unique<GIMG<uchar>>(w, h);
        alpha = std::make_unique<GIMG<uchar>>(w, h);
        fillRandom(*trimap, seed + 3);
        fillRandom(*alpha, seed + 4);
    }
    GIMG<uchar>* const* planes() const { return reinterpret_cast<GIMG<uchar>* const*>(colourPtrs); }
    int build(ImagePyramid& p, int levels) {
        // build takes raw pointers, so they are refreshed from the owners before the call.
        for (int c = 0; c < 3; ++c) colourPtrs[c] = colour[c].get();
        return p.build(colourPtrs, trimap.get(), alpha.get(), levels);
    }
    // Copies the pixels, so a later comparison shows any write to level 0.
    std::vector<std::vector<uchar>> snapshot() const {
        return {pixels(*colour[0]), pixels(*colour[1]), pixels(*colour[2]), pixels(*trimap), pixels(*alpha)};
    }
    GIMG<uchar>* colourPtrs[3] = {};
};

TEST(ImagePyramidTest, LevelSizesHalveRoundingUp) {
    Level0 base(1001, 751, 1);
    ImagePyramid p;
    ASSERT_EQ(base.build(p, 3), 0);
    EXPECT_EQ(p.levels, 3);
    // Each side becomes (n + 1) / 2: 1001, 501, 251, 126 and 751, 376, 188, 94.
    const int sizes[][2] = {{1001, 751}, {501, 376}, {251, 188}, {126, 94}};
    for (int l = 0; l <= 3; ++l) {
        SCOPED_TRACE(l);
        std::vector<Plane*> images = {p.plane(0, l), p.plane(1, l), p.plane(2, l), p.trimap(l), p.alpha(l)};
        for (Plane* img : images) {
            ASSERT_NE(img, nullptr);
            EXPECT_EQ(img->roiWidth, sizes[l][0]);
            EXPECT_EQ(img->roiHeight, sizes[l][1]);
            // The region must start at the first pixel, with no offset left over from building.
            EXPECT_EQ(img->roi, img->data);
        }
    }
    // Levels outside the built range, and plane index 3 where only 0 to 2 exist, give null.
    EXPECT_EQ(p.alpha(4), nullptr);
    EXPECT_EQ(p.alpha(-1), nullptr);
    EXPECT_EQ(p.plane(3, 1), nullptr);
}

TEST(ImagePyramidTest, OddLevelRepeatsLastSampledColumnAndRow) {
    GIMG<uchar> alpha(5, 3), trimap(5, 3), c0(5, 3), c1(5, 3), c2(5, 3);
    const uchar row0[5] = {10, 20, 30, 40, 50};
    for (int x = 0; x < 5; ++x) {
        put(alpha, x, 0, row0[x]);
        // Rows 1 and 2 hold values that must not show up: with 3 / 2 = 1 sampled row, both rows of
        // level 1 come from row 0.
        put(alpha, x, 1, 99);
        put(alpha, x, 2, 98);
    }
    GIMG<uchar>* colour[3] = {&c0, &c1, &c2};
    for (GIMG<uchar>* c : colour) fillConstant(*c, 60);
    fillConstant(trimap, 126);
    ImagePyramid p;
    ASSERT_EQ(p.build(colour, &trimap, &alpha, 1), 0);
    Plane* a1 = p.alpha(1);
    ASSERT_EQ(a1->roiWidth, 3);
    ASSERT_EQ(a1->roiHeight, 2);
    // Columns are read at 2 * min(x, 5 / 2 - 1), so x = 0, 1, 2 take columns 0, 2, 2, and column 4
    // with its 50 is not sampled.
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(at(*a1, 0, y), 10);
        EXPECT_EQ(at(*a1, 1, y), 30);
        EXPECT_EQ(at(*a1, 2, y), 30);
    }
}

// Colour levels: the smoothed level below (raw frame, Gaussian inside),
// sampled at (2 min(x, w/2 - 1), 2 min(y, h/2 - 1)).
TEST(ImagePyramidTest, ColourLevelsAreSmoothedSamples) {
    for (auto size : {std::pair{9, 7}, std::pair{12, 10}, std::pair{13, 4}}) {
        const int w = size.first, h = size.second;
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Level0 base(w, h, 20);
        ImagePyramid p;
        ASSERT_EQ(base.build(p, 1), 0);
        for (int c = 0; c < 3; ++c) {
            const Plane& src = *base.colour[c];
            const Plane& lvl = *p.plane(c, 1);
            for (int y = 0; y < lvl.roiHeight; ++y)
                for (int x = 0; x < lvl.roiWidth; ++x) {
                    // For w = 9 the sampled columns are 0, 2, 4, 6, 6. The largest is at most w -
                    // 2, so the 3 x 3 window below does not leave the image on the right or at the
                    // bottom.
                    const int sx = 2 * std::min(x, w / 2 - 1), sy = 2 * std::min(y, h / 2 - 1);
                    int want = at(src, sx, sy);
                    // The first row and column lack neighbours on one side and stay raw.
                    if (sx > 0 && sy > 0) {
                        int s = 0;
                        // The weights are 1 2 1, 2 4 2, 1 2 1 and add up to 16, the divisor below.
                        for (int j = -1; j <= 1; ++j)
                            for (int i = -1; i <= 1; ++i)
                                s += (2 - std::abs(i)) * (2 - std::abs(j)) * at(src, sx + i, sy + j);
                        want = divide16HalfEven(s);
                    }
                    ASSERT_EQ(at(lvl, x, y), want) << "plane " << c << " at " << x << "," << y;
                }
        }
    }
}

TEST(ImagePyramidTest, MarksSurviveHalvingUnblended) {
    Level0 base(16, 12, 3);
    const uchar marks[] = {255, 1, 126};
    // Equal marks fill 2 x 2 blocks, so blending across blocks would show as a foreign value; the
    // mean of 255 and 1, for example, is 128.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) put(*base.trimap, x, y, marks[(x / 2 + y / 2) % 3]);
    ImagePyramid p;
    ASSERT_EQ(base.build(p, 2), 0);
    for (int l = 1; l <= 2; ++l) {
        const Plane& t = *p.trimap(l);
        // Pixel x of level l comes from level 0 column x * f, which lies in block x * f / 2: at
        // level 2, x = 1 reads column 4, block 2.
        const int f = 1 << l;
        for (int y = 0; y < t.roiHeight; ++y)
            for (int x = 0; x < t.roiWidth; ++x)
                ASSERT_EQ(at(t, x, y), marks[(x * f / 2 + y * f / 2) % 3]) << l << ": " << x << "," << y;
    }
}

// With zero levels the pyramid only hands back the caller's pointers. A full build of three levels
// must leave the pixels of level 0 and the region pointers of its colour planes as they were.
TEST(ImagePyramidTest, ZeroLevelsBorrowsOnlyAndLevelZeroIsNeverWritten) {
    Level0 base(10, 8, 7);
    const auto before = base.snapshot();
    ImagePyramid p;
    ASSERT_EQ(base.build(p, 0), 0);
    EXPECT_EQ(p.levels, 0);
    EXPECT_EQ(p.alpha(0), base.alpha.get());
    EXPECT_EQ(p.trimap(0), base.trimap.get());
    EXPECT_EQ(p.plane(2, 0), base.colour[2].get());
    for (int l = 1; l <= 3; ++l) {
        EXPECT_EQ(p.alphas[l], nullptr);
        EXPECT_EQ(p.trimaps[l], nullptr);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(p.planes[c][l], nullptr);
    }
    ImagePyramid q;
    ASSERT_EQ(base.build(q, 3), 0);
    EXPECT_EQ(base.snapshot(), before);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(base.colour[c]->roi, base.colour[c]->data);
}

TEST(ImagePyramidTest, RefusedLevelCountsLeaveEarlierBuildIntact) {
    Level0 base(20, 14, 9), other(6, 6, 10);
    ImagePyramid p;
    ASSERT_EQ(base.build(p, 2), 0);
    // Kept to show that a refused call neither frees nor replaces the levels already built.
    Plane* a1 = p.alpha(1);
    Plane* a2 = p.alpha(2);
    for (int bad : {4, -1, 100}) {
        SCOPED_TRACE(bad);
        // The refusal has to come before any change, so even level 0 still points to base and not
        // to other.
        EXPECT_EQ(other.build(p, bad), 1);
        EXPECT_EQ(p.levels, 2);
        EXPECT_EQ(p.alpha(0), base.alpha.get());
        EXPECT_EQ(p.alpha(1), a1);
        EXPECT_EQ(p.alpha(2), a2);
    }
    // One null colour plane is enough for a refusal with code 1.
    GIMG<uchar>* missing[3] = {base.colour[0].get(), nullptr, base.colour[2].get()};
    EXPECT_EQ(p.build(missing, base.trimap.get(), base.alpha.get(), 1), 1);
    EXPECT_EQ(p.alpha(2), a2);
    ImagePyramid fresh;
    EXPECT_EQ(other.build(fresh, 4), 1);
    // A pyramid without a successful build reports -1 levels, which tells it apart from a valid
    // build with 0 levels.
    EXPECT_EQ(fresh.levels, -1);
    EXPECT_EQ(fresh.alpha(0), nullptr);
}

TEST(ImagePyramidTest, UpsampleLevelOutOfRangeOrWithoutCoarseLevelDoesNothing) {
    Level0 base(18, 13, 11);
    const auto before = base.snapshot();
    {
        // Neither pyramid has a coarser alpha to read: the first was not built at all, the second
        // has level 0 only. The calls must return without touching an image.
        ImagePyramid never;
        never.upsampleLevel(1);
        never.upsampleLevel(3);
        ImagePyramid flat;
        ASSERT_EQ(base.build(flat, 0), 0);
        flat.upsampleLevel(1);
        flat.upsampleLevel(2);
    }
    ImagePyramid p;
    ASSERT_EQ(base.build(p, 2), 0);
    const std::vector<uchar> level1 = pixels(*p.alpha(1));
    p.upsampleLevel(0);
    p.upsampleLevel(-2);
    EXPECT_EQ(pixels(*p.alpha(1)), level1);
    EXPECT_EQ(base.snapshot(), before);
}

TEST(ImagePyramidTest, UpsampleLevelAboveTopUsesTopLevel) {
    // Equal seeds make both pyramids start from the same pixels, so the call with level 5 on p can
    // be compared with the plain call for level 2 on q.
    Level0 a(23, 17, 12), b(23, 17, 12);
    ImagePyramid p, q;
    ASSERT_EQ(a.build(p, 2), 0);
    ASSERT_EQ(b.build(q, 2), 0);
    // Make the top level differ from its halved source so the up-sampling shows.
    fillRandom(*p.alpha(2), 77);
    fillRandom(*q.alpha(2), 77);
    const std::vector<uchar> before = pixels(*p.alpha(1));
    p.upsampleLevel(5);
    q.upsampleLevel(2);
    EXPECT_EQ(pixels(*p.alpha(1)), pixels(*q.alpha(1)));
    EXPECT_NE(pixels(*p.alpha(1)), before);
    // Even positions take the coarse pixel unchanged: (2, 2) comes from (1, 1).
    EXPECT_EQ(at(*p.alpha(1), 2, 2), at(*p.alpha(2), 1, 1));
}

TEST(ImagePyramidTest, ReleaseIsRepeatableAndKeepsCallersImages) {
    ImagePyramid never;
    // Release has to cope with a pyramid that owns no levels yet.
    never.release();
    never.release();
    Level0 base(12, 12, 13);
    {
        ImagePyramid p;
        ASSERT_EQ(base.build(p, 3), 0);
        ASSERT_EQ(base.build(p, 2), 0);  // rebuild frees the earlier levels
        p.release();
        // Release also drops the borrowed level 0 pointers, while the images behind them stay with
        // the caller.
        EXPECT_EQ(p.alpha(0), nullptr);
        EXPECT_EQ(p.alpha(1), nullptr);
        EXPECT_EQ(p.plane(0, 2), nullptr);
        p.release();
    }  // the destructor releases once more
    EXPECT_EQ(base.alpha->roiWidth, 12);
    EXPECT_EQ(at(*base.alpha, 0, 0), at(*base.alpha, 0, 0));
}

TEST(ImagePyramidTest, OnePixelWideLevelsTakeTheFirstColumn) {
    Level0 base(1, 9, 14);
    ImagePyramid p;
    ASSERT_EQ(base.build(p, 3), 0);
    const int heights[] = {9, 5, 3, 2};
    for (int l = 1; l <= 3; ++l) {
        const Plane& below = *p.alpha(l - 1);
        const Plane& a = *p.alpha(l);
        ASSERT_EQ(a.roiWidth, 1);
        ASSERT_EQ(a.roiHeight, heights[l]);
        // Below heights of 9, 5 and 3 the sampled rows are 0 2 4 6 6, then 0 2 2, then 0 0.
        const int half = below.roiHeight / 2;
        for (int y = 0; y < a.roiHeight; ++y) EXPECT_EQ(at(a, 0, y), at(below, 0, 2 * std::min(y, half - 1)));
        // All samples lie in column 0, where colour is taken raw, so colour follows the same rule
        // as alpha here.
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < a.roiHeight; ++y)
                EXPECT_EQ(at(*p.plane(c, l), 0, y), at(*p.plane(c, l - 1), 0, 2 * std::min(y, half - 1)));
    }
}

// Halve a picture level by level, then bring the alpha back with the guided
// up-sampling; returns the mean and largest error against the original alpha.
double roundTripMeanError(int w, int h, std::vector<uint8_t> bgr[3], const std::vector<uint8_t>& original, int levels,
                          int* maxError) {
    // A working copy: the up-sampling rewrites level 0 alpha in place, and the original is needed
    // for the comparison.
    std::vector<uint8_t> alpha = original, trimap(size_t(w) * h, 126);
    GIMG<uchar> c0(w, h, bgr[0].data(), w), c1(w, h, bgr[1].data(), w), c2(w, h, bgr[2].data(), w);
    GIMG<uchar> t(w, h, trimap.data(), w), a(w, h, alpha.data(), w);
    GIMG<uchar>* colour[3] = {&c0, &c1, &c2};
    ImagePyramid p;
    // A refused build returns an error far above the callers' bounds, so their checks fail;
    // *maxError is not written on this path.
    if (p.build(colour, &t, &a, levels) != 0) return 1e9;
    // Coarse to fine, because each step reads the alpha that the step before has just rewritten.
    // The last one, l = 1, writes the level 0 alpha that is compared below.
    for (int l = levels; l >= 1; --l) p.upsampleLevel(l);
    p.release();
    double sum = 0;
    *maxError = 0;
    for (size_t i = 0; i < alpha.size(); ++i) {
        const int e = std::abs(int(alpha[i]) - int(original[i]));
        sum += e;
        *maxError = std::max(*maxError, e);
    }
    return sum / double(alpha.size());
}

TEST(ImagePyramidTest, RoundTripOfSmoothPictureStaysClose) {
    const int w = 157, h = 118;
    std::vector<uint8_t> alpha(size_t(w) * h), bgr[3];
    for (auto& p : bgr) p.resize(alpha.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * w + x;
            // The wave stays between 28 and 228 and the three colours between 50 and 186, so the
            // casts to uint8_t lose no high bits. The first colour rises with the alpha, the
            // second falls as it rises, and the third is a separate wave.
            const double a = 128.0 + 100.0 * std::sin(x / 11.0) * std::cos(y / 9.0);
            alpha[i] = uint8_t(std::lround(a));
            bgr[0][i] = uint8_t(std::lround(40.0 + 0.6 * a));
            bgr[1][i] = uint8_t(std::lround(200.0 - 0.5 * a));
            bgr[2][i] = uint8_t(std::lround(90.0 + 40.0 * std::sin((x + y) / 23.0)));
        }
    // The bounds widen with the level count, since every extra halving drops more of the wave.
    const struct {
        int levels;
        double meanBound;
        int maxBound;
    } cases[] = {{1, 0.5, 3}, {2, 1.3, 8}, {3, 3.6, 24}};  // linear-like interpolation of a wave
    for (const auto& c : cases) {
        SCOPED_TRACE("levels " + std::to_string(c.levels));
        int maxError = 0;
        const double mean = roundTripMeanError(w, h, bgr, alpha, c.levels, &maxError);
        EXPECT_LT(mean, c.meanBound);
        EXPECT_LE(maxError, c.maxBound);
    }
}

// A soft matte over textured colours: the colour guides keep the matte's
// edge where it was.
TEST(ImagePyramidTest, RoundTripOfSoftMatteStaysClose) {
    // Only the mean is bounded here; the largest error is not compared.
    const struct {
        kvsynth::Scene scene;
        int levels;
        double meanBound;
    } cases[] = {{kvsynth::Scene::SoftEdge, 1, 0.5},
                 {kvsynth::Scene::SoftEdge, 2, 1.4},
                 {kvsynth::Scene::WideBand, 1, 0.5},
                 {kvsynth::Scene::WideBand, 3, 2.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(kvsynth::sceneName(c.scene)) + " levels " + std::to_string(c.levels));
        const kvsynth::Composite comp = kvsynth::makeComposite(c.scene, 160, 120, 8, 5);
        std::vector<uint8_t> bgr[3];
        for (auto& p : bgr) p.resize(comp.alpha.size());
        // bgra is interleaved with four bytes per pixel; the first three go to separate planes and
        // the fourth is skipped.
        for (size_t i = 0; i < comp.alpha.size(); ++i)
            for (int k = 0; k < 3; ++k) bgr[k][i] = comp.bgra[4 * i + k];
        int maxError = 0;
        const double mean = roundTripMeanError(comp.width, comp.height, bgr, comp.alpha, c.levels, &maxError);
        EXPECT_LT(mean, c.meanBound);
    }
}

}  // namespace
