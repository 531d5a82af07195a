/*
 * Checks how a work image is cut into a tree of rectangles, how leaves are held to a size limit,
 * and how each leaf's alpha is then solved on a tile. A test fills a WorkImage, whose buffers the
 * tiler works on directly, splits the root, and walks the tree or runs pass one and then pass
 * zero. The solve tests swap the real solver for one that records its tiles, while the quality and
 * worker tests run the real one. Trace log, progress stack, worker count and injected solver fault
 * outlive a test, so whoever changes them puts them back.
 */
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "compute/comp_pixels.h"
#include "compute/kdtree_tiler.h"
#include "compute/mask_byte.h"
#include "compute/tile_solve.h"
#include "core/progress_stack.h"
#include "core/trace_log.h"
#include "kv_compute.h"
#include "platform/sparse/direct_solve.h"
#include "platform/sparse/test_seams.h"
#include "support/recording_progress.h"
#include "support/sanitizer_build.h"
#include "tools/synth/synthetic_composite.h"

namespace {

// The five planes of a work image; rows padded so that steps differ from widths.
struct WorkImage {
    // The buffers hold step times height bytes, so position y * step + x differs from plane to
    // plane. Code that uses one plane's step for another, or the width for a step, lands on the
    // wrong pixel and shows up in these tests.
    int width, height;
    int planeStep, knownStep, alphaStep;
    std::vector<uchar> colour[3], known, alpha;

    // By default nothing is known and every alpha is 127, the working value the tests use for an
    // undecided pixel. Passing 255 and 0 instead gives an image that is known background
    // throughout.
    WorkImage(int w, int h, uchar knownValue = 0, uchar alphaValue = 127)
        : width(w), height(h), planeStep(w + 5), knownStep(w + 3), alphaStep(w + 7) {
        for (auto& c : colour) c.assign(size_t(planeStep) * h, 100);
        known.assign(size_t(knownStep) * h, knownValue);
        alpha.assign(size_t(alphaStep) * h, alphaValue);
    }

    uchar& k(int x, int y) { return known[size_t(y) * knownStep + x]; }
    uchar& a(int x, int y) { return alpha[size_t(y) * alphaStep + x]; }
    // A pixel counts as known through the known map alone, so the two planes are set together.
    // Alpha then says which kind of mark it is.
    void mark(int x, int y, uchar alphaValue) {
        k(x, y) = 255;
        a(x, y) = alphaValue;
    }

    uchar* planes[3] = {nullptr, nullptr, nullptr};
    // The nodes point into this image's vectors, so the image must outlive the tiler and its
    // vectors must not be resized meanwhile. The plane pointers are taken afresh on each call,
    // because an image that was copied or moved into a container may hold null or another image's
    // pointers.
    KDTreeTiler makeTiler() {
        for (int c = 0; c < 3; ++c) planes[c] = colour[c].data();
        return KDTreeTiler(known.data(), knownStep, planes, planeStep, alpha.data(), alphaStep, width, height);
    }
};

// Gathers leaves depth first, left before right, which is the order the solve tests expect within
// a pass. Testing only the left child is enough because a node has both children or none, as
// checkTreeShape asserts.
void collectLeaves(const KDNode* n, std::vector<const KDNode*>& out) {
    if (!n) return;
    if (!n->left) {
        out.push_back(n);
        return;
    }
    collectLeaves(n->left, out);
    collectLeaves(n->right, out);
}

// Every cut node has two children sharing the cut line; leaves stay inside.
void checkTreeShape(const KDNode* n, int width, int height) {
    // The fatal checks come first since the code below dereferences both children once the left
    // one is found. A fatal failure leaves only this call, so the callers higher up the recursion
    // still go on.
    ASSERT_EQ(n->left == nullptr, n->right == nullptr);
    ASSERT_GE(n->x0, 0);
    ASSERT_GE(n->y0, 0);
    ASSERT_LT(n->x1, width);
    ASSERT_LT(n->y1, height);
    ASSERT_LE(n->x0, n->x1);
    ASSERT_LE(n->y0, n->y1);
    if (!n->left) return;
    // Axis 1 cuts across rows: left is the upper half and right the lower, and both hold row cy.
    // With rows 0..39 and cy 19 the halves are 0..19 and 19..39. The side not cut keeps the
    // parent's range.
    if (n->axis == 1) {
        EXPECT_EQ(n->left->y1, n->cy);
        EXPECT_EQ(n->right->y0, n->cy);
        EXPECT_EQ(n->left->y0, n->y0);
        EXPECT_EQ(n->right->y1, n->y1);
        EXPECT_EQ(n->left->x0, n->x0);
        EXPECT_EQ(n->right->x1, n->x1);
    } else {
        ASSERT_EQ(n->axis, 0);
        EXPECT_EQ(n->left->x1, n->cx);
        EXPECT_EQ(n->right->x0, n->cx);
        EXPECT_EQ(n->left->x0, n->x0);
        EXPECT_EQ(n->right->x1, n->x1);
        EXPECT_EQ(n->left->y0, n->y0);
        EXPECT_EQ(n->right->y1, n->y1);
    }
    checkTreeShape(n->left, width, height);
    checkTreeShape(n->right, width, height);
}

// A cross of unknown pixels (row 20 and column 20 of a 41 x 40 image) is
// cut at column 20; the known pixels left of it and right of it are set by
// the two functions.
template <typename LeftAlpha, typename RightAlpha>
WorkImage crossImage(LeftAlpha left, RightAlpha right) {
    WorkImage img(41, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 41; ++x) {
            if (x == 20 || y == 20) continue;
            img.mark(x, y, x < 20 ? left(x, y) : right(x, y));
        }
    return img;
}

// A work image of the composite's size: its user marks known, at their
// working values.
WorkImage markedImage(const kvsynth::Composite& c) {
    // The colours stay at the flat 100 of the constructor, as the tests that use this image look
    // at cuts and tiles and not at solved values.
    WorkImage img(c.width, c.height);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const uint8_t v = c.trimap[size_t(y) * c.width + x];
            if (isUserMark(v)) img.mark(x, y, toWorkingValue(v));
        }
    return img;
}

// --- split -----------------------------------------------------------------

TEST(KDTreeSplit, ImageWithoutUnknownPixelsStaysOnePassOneLeaf) {
    // Without unknown pixels there is no centroid, so cx and axis keep their -1. That differs from
    // an undone cut, where cx is set although the node stays a leaf.
    WorkImage img(30, 30, 255, 0);
    KDTreeTiler t = img.makeTiler();
    t.split(t.root);
    EXPECT_EQ(t.root->left, nullptr);
    EXPECT_EQ(t.root->pass, 1);
    EXPECT_EQ(t.root->cx, -1);
    EXPECT_EQ(t.root->axis, -1);
}

TEST(KDTreeSplit, UndoneCutsMakePassOneLeaves) {
    struct Case {
        const char* name;
        WorkImage img;
    };
    std::vector<Case> cases;
    {
        // 11 pixels wide: any half is under 12 across.
        WorkImage img(11, 60);
        // Both kinds of mark are present, foreground in the upper 30 rows and background below, in
        // column 0 only. The size of the halves is thus what undoes this cut, not a lack of marks.
        for (int y = 0; y < 60; ++y) img.mark(0, y, y < 30 ? 255 : 0);
        cases.push_back({"eleven wide", std::move(img)});
    }
    {
        // Unknown pixels in rows 0 and 1 of one column: cy = 0 = y0, so the
        // upper half is one row high.
        WorkImage img(40, 40, 255, 0);
        // The mean row of the two pixels is 0.5, which truncates to 0. The foreground in the last
        // row gives the image both kinds of mark, but the upper half would still be row 0 alone.
        img.k(5, 0) = 0;
        img.k(5, 1) = 0;
        for (int x = 0; x < 40; ++x) img.a(x, 39) = 255;
        cases.push_back({"centroid on the first row", std::move(img)});
    }
    // Foreground marks only on one side, background only on the other.
    cases.push_back(
        {"parted marks", crossImage([](int, int) { return uchar(255); }, [](int, int) { return uchar(5); })});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        KDTreeTiler t = c.img.makeTiler();
        t.split(t.root);
        EXPECT_EQ(t.root->left, nullptr);
        EXPECT_EQ(t.root->right, nullptr);
        EXPECT_EQ(t.root->pass, 1);
        // The centroid was worked out before the cut was undone, and it stays in the node.
        EXPECT_GE(t.root->cx, 0);
    }
}

TEST(KDTreeSplit, CentroidOnTheFirstRowCutsAcrossRows) {
    WorkImage img(40, 40, 255, 0);
    img.k(5, 0) = 0;
    img.k(5, 1) = 0;
    KDTreeTiler t = img.makeTiler();
    t.split(t.root);
    // Both unknown pixels lie in column 5, so the spread over x is 0. Over y it is 0 + 1 = 1
    // measured from row 0, and the larger spread picks axis 1.
    EXPECT_EQ(t.root->cx, 5);
    EXPECT_EQ(t.root->cy, 0);
    EXPECT_EQ(t.root->axis, 1);
}

TEST(KDTreeSplit, EqualSpreadsCutAcrossRowsAtTheCentroid) {
    // A centred 20 x 20 block of unknown pixels; the known pixels left of
    // column 20 are foreground, the others background, so each half of a
    // row cut holds both kinds.
    WorkImage img(40, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (x < 10 || x >= 30 || y < 10 || y >= 30) img.mark(x, y, x < 20 ? 255 : 0);
    KDTreeTiler t = img.makeTiler();
    t.split(t.root);
    // The block covers 10..29 both ways, with mean 19.5 truncated to 19. Each spread is 20 * (285
    // + 385) = 13400, so the two tie, and a tie goes to axis 1.
    EXPECT_EQ(t.root->cx, 19);
    EXPECT_EQ(t.root->cy, 19);
    EXPECT_EQ(t.root->axis, 1);
    ASSERT_NE(t.root->left, nullptr);
    EXPECT_EQ(t.root->left->y1, 19);
    EXPECT_EQ(t.root->right->y0, 19);
    checkTreeShape(t.root, 40, 40);
}

TEST(KDTreeSplit, HalfWithOneKindOfMarkStaysAPassZeroLeaf) {
    // Left of the cut only foreground; right of it both kinds.
    WorkImage img = crossImage([](int, int) { return uchar(200); }, [](int, int y) { return uchar(y < 10 ? 255 : 0); });
    KDTreeTiler t = img.makeTiler();
    t.split(t.root);
    // The cross has 80 unknown pixels. Their columns sum to 1600, giving 20, and their rows to
    // 1580, giving 19.75 and so 19. The spread over x is 5740 and over y 5340 + 40 = 5380, which
    // makes the cut a column cut.
    EXPECT_EQ(t.root->cx, 20);
    EXPECT_EQ(t.root->cy, 19);
    EXPECT_EQ(t.root->axis, 0);
    ASSERT_NE(t.root->left, nullptr);
    const KDNode* left = t.root->left;
    EXPECT_EQ(left->left, nullptr);
    // One half with both kinds of mark is enough for the cut to stand. The half that lacks a kind
    // becomes a pass-zero leaf, so it is solved after the pass-one leaves.
    EXPECT_EQ(left->pass, 0);
    EXPECT_EQ(left->x0, 0);
    EXPECT_EQ(left->x1, 20);
    EXPECT_EQ(left->y0, 0);
    EXPECT_EQ(left->y1, 39);
    EXPECT_EQ(t.root->right->x0, 20);
    EXPECT_EQ(t.root->right->x1, 40);
    checkTreeShape(t.root, 41, 40);
}

TEST(KDTreeSplit, LeavesOfARealTrimapCoverTheImage) {
    for (auto scene : {kvsynth::Scene::Hair, kvsynth::Scene::TwoColour}) {
        SCOPED_TRACE(kvsynth::sceneName(scene));
        const kvsynth::Composite c = kvsynth::makeComposite(scene, 220, 170, 6, 3);
        WorkImage img = markedImage(c);
        KDTreeTiler t = img.makeTiler();
        t.split(t.root);
        checkTreeShape(t.root, c.width, c.height);
        std::vector<const KDNode*> leaves;
        collectLeaves(t.root, leaves);
        // A tree of one leaf would cover the image trivially, so the scene must really have been
        // cut.
        EXPECT_GT(leaves.size(), 1u);
        // Pixels are flagged, not counted, because neighbouring leaves share the row or column of
        // their cut and cover it twice. Only a pixel that no leaf reaches is an error.
        std::vector<int> cover(size_t(c.width) * c.height, 0);
        for (const KDNode* n : leaves) {
            EXPECT_TRUE(n->pass == 0 || n->pass == 1);
            // A node's pointers stand at its own top left pixel, each reached with the step of its
            // own plane.
            EXPECT_EQ(n->knownMap, img.known.data() + size_t(n->y0) * img.knownStep + n->x0);
            EXPECT_EQ(n->alpha, img.alpha.data() + size_t(n->y0) * img.alphaStep + n->x0);
            EXPECT_EQ(n->planes[2], img.colour[2].data() + size_t(n->y0) * img.planeStep + n->x0);
            for (int y = n->y0; y <= n->y1; ++y)
                for (int x = n->x0; x <= n->x1; ++x) cover[size_t(y) * c.width + x] = 1;
        }
        EXPECT_EQ(std::count(cover.begin(), cover.end(), 0), 0);
    }
}

// The cut of a node as one pass over its rows in raster order gives it:
// centroid of the unknown pixels and the axis of the larger spread.
struct Cut {
    int cx, cy, axis;
};
// Serves as the reference for the tiler's own scan. The node must hold an unknown pixel, or the
// centroid divides by zero; the caller therefore passes only nodes that were cut.
Cut cutInRasterOrder(WorkImage& img, const KDNode* n) {
    double sumX = 0.0, sumY = 0.0, count = 0.0;
    for (int y = n->y0; y <= n->y1; ++y)
        for (int x = n->x0; x <= n->x1; ++x)
            if (img.k(x, y) == 0) {
                sumX += x;
                sumY += y;
                count += 1.0;
            }
    // The centroid is truncated before the spreads are taken, and they are measured from the
    // truncated value. Using the exact mean would change the sums and could turn a cut the other
    // way.
    const int cx = int(sumX / count), cy = int(sumY / count);
    double spreadX = 0.0, spreadY = 0.0;
    for (int y = n->y0; y <= n->y1; ++y)
        for (int x = n->x0; x <= n->x1; ++x)
            if (img.k(x, y) == 0) {
                spreadX += double(x - cx) * (x - cx);
                spreadY += double(y - cy) * (y - cy);
            }
    return {cx, cy, spreadX > spreadY ? 0 : 1};
}

void expectSameTree(const KDNode* a, const KDNode* b) {
    // Stops this branch when only one tree has a node here, so the fields below are read from two
    // real nodes.
    ASSERT_EQ(a == nullptr, b == nullptr);
    if (!a) return;
    EXPECT_EQ(std::make_tuple(a->x0, a->x1, a->y0, a->y1, a->cx, a->cy, a->axis, a->pass),
              std::make_tuple(b->x0, b->x1, b->y0, b->y1, b->cx, b->cy, b->axis, b->pass));
    expectSameTree(a->left, b->left);
    expectSameTree(a->right, b->right);
}

// Nodes large enough are scanned with every worker: the cuts are those of
// one pass in raster order, and the tree is that of one worker.
TEST(KDTreeSplit, ParallelScansCutWhereOnePassInRasterOrderCuts) {
    for (auto scene : {kvsynth::Scene::Hair, kvsynth::Scene::TwoColour}) {
        SCOPED_TRACE(kvsynth::sceneName(scene));
        const kvsynth::Composite c = kvsynth::makeComposite(scene, 640, 480, 12, 5);
        WorkImage img = markedImage(c);
        // The OpenMP worker count stays in force after the test, so it is saved here and put back
        // once both trees are built.
        const int savedWorkers = omp_get_max_threads();
        omp_set_num_threads(1);
        KDTreeTiler alone = img.makeTiler();
        alone.split(alone.root);
        omp_set_num_threads(6);
        KDTreeTiler workers = img.makeTiler();
        workers.split(workers.root);
        omp_set_num_threads(savedWorkers);
        expectSameTree(alone.root, workers.root);

        // The list grows while it is walked, which visits the tree level by level. The loop uses
        // an index because push_back may move the storage and would invalidate an iterator.
        std::vector<const KDNode*> inner{workers.root};
        for (size_t i = 0; i < inner.size(); ++i) {
            const KDNode* n = inner[i];
            if (!n->left) continue;
            const Cut cut = cutInRasterOrder(img, n);
            EXPECT_EQ(std::make_tuple(n->cx, n->cy, n->axis), std::make_tuple(cut.cx, cut.cy, cut.axis));
            inner.push_back(n->left);
            inner.push_back(n->right);
        }
        // Each cut node adds two entries to the root's one, so more than 7 entries means at least
        // four cuts were compared.
        EXPECT_GT(inner.size(), 7u);
    }
}

// --- checkMemoryUsage ------------------------------------------------------

TEST(KDTreeLimits, LeafOfTwoMillionUnknownPixelsPassesOneMoreThrows) {
    // 10 rows: no cut can stand, so the root is the only leaf, with
    // 2,000,010 pixels of which `known` are known.
    for (auto [knownPixels, throws] : {std::pair{10, false}, std::pair{9, true}}) {
        SCOPED_TRACE(knownPixels);
        const int w = 200001, h = 10;
        std::vector<uchar> known(size_t(w) * h, 0), alpha(size_t(w) * h, 127), plane(size_t(w) * h, 50);
        // The known pixels sit at indices 0, 7, 14 and so on, all distinct. With 10 of them
        // exactly 2,000,000 pixels are unknown, which is allowed; with 9 there are 2,000,001.
        for (int i = 0; i < knownPixels; ++i) known[size_t(i) * 7] = 255;
        uchar* planes[3] = {plane.data(), plane.data(), plane.data()};
        KDTreeTiler t(known.data(), w, planes, w, alpha.data(), w, w, h);
        t.split(t.root);
        ASSERT_EQ(t.root->left, nullptr);
        if (throws) {
            try {
                t.checkMemoryUsage(t.root);
                FAIL() << "no throw";
            } catch (int code) {
                EXPECT_EQ(code, ENGINE_ERR_TOO_LARGE);
            }
        } else {
            EXPECT_NO_THROW(t.checkMemoryUsage(t.root));
        }
        // The check only measures: all 2,000,010 alpha bytes still hold 127, whether it threw or
        // not.
        EXPECT_EQ(std::count(alpha.begin(), alpha.end(), 127), ptrdiff_t(w) * h);
    }
}

TEST(KDTreeLimits, EveryLeafIsTestedNotOnlyTheFirst) {
    // Two pass-zero leaves: a small one, and a large one that is over the limit.
    const int w = 1000, h = 2010;
    std::vector<uchar> known(size_t(w) * h, 0), alpha(size_t(w) * h, 127), plane(size_t(w) * h, 50);
    for (int x = 0; x < w; ++x) {
        known[x] = 255;
        alpha[x] = 255;  // foreground only along the top row
    }
    uchar* planes[3] = {plane.data(), plane.data(), plane.data()};
    KDTreeTiler t(known.data(), w, planes, w, alpha.data(), w, w, h);
    // The tree is built by hand in place of a split, to fix which leaf is too large. The upper one
    // has rows 0..5 with 5,000 unknown pixels; the lower one has rows 5..2009, which is 2005 *
    // 1000 = 2,005,000.
    auto* upper = new KDNode{};
    auto* lower = new KDNode{};
    *upper = KDNode{{}, nullptr, nullptr, -1, -1, -1, 0, w - 1, 0, 5, nullptr, nullptr, 0};
    *lower = KDNode{{}, nullptr, nullptr, -1, -1, -1, 0, w - 1, 5, h - 1, nullptr, nullptr, 0};
    t.root->left = upper;
    t.root->right = lower;
    try {
        t.checkMemoryUsage(t.root);
        FAIL() << "no throw";
    } catch (int code) {
        EXPECT_EQ(code, ENGINE_ERR_TOO_LARGE);
    }
}

// --- compAlphaKDTree -------------------------------------------------------

struct TileCall {
    // Position and size of a tile in image pixels. The position is worked back from the pointer
    // the solver was given.
    int x, y, w, h;
    int pass;
};

struct TileRecorder {
    const WorkImage* img = nullptr;
    std::vector<TileCall> calls;
    // Handed back for each tile, so a test can play a solve that fails.
    int result = ENGINE_OK;
    // The solver is not told the pass, so runBothPasses notes it here before each one. It stays -1
    // in tests that call compAlphaKDTree directly.
    int currentPass = -1;
};
// recordTile receives nothing but the images, so it finds the running test's recorder through this
// pointer. It is null outside a KDTreeSolve test.
TileRecorder* g_recorder = nullptr;

// A node over the rectangle x0..x1, y0..y1 (ends inclusive) of the given pass.
KDNode nodeOver(int x0, int x1, int y0, int y1, int pass) {
    // The node has no children and so counts as a leaf. Fields not set here keep their defaults.
    KDNode n{};
    n.x0 = x0;
    n.x1 = x1;
    n.y0 = y0;
    n.y1 = y1;
    n.pass = pass;
    return n;
}

// The known map holds 255 exactly inside x0..x1, y0..y1 and 0 elsewhere.
void expectKnownOnlyIn(WorkImage& img, int x0, int x1, int y0, int y1) {
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const bool filled = x >= x0 && x <= x1 && y >= y0 && y <= y1;
            // Being fatal, the check reports the first wrong pixel and ends, without a message for
            // each of the others.
            ASSERT_EQ(img.k(x, y), filled ? 255 : 0) << x << "," << y;
        }
}

int recordTile(GIMG<uchar>* const colour[3], GIMG<uchar>* known, GIMG<uchar>* alpha) {
    // The distance from the plane's start gives the tile's corner. In a 60 wide image the step is
    // 63, so a distance of 325 is column 325 % 63 = 10 and row 325 / 63 = 5. The alpha is left
    // alone, so a change in the known map comes from the tiler.
    const ptrdiff_t offset = known->roi - g_recorder->img->known.data();
    const int step = g_recorder->img->knownStep;
    g_recorder->calls.push_back(
        {int(offset % step), int(offset / step), known->roiWidth, known->roiHeight, g_recorder->currentPass});
    // The colour tile must start at the same pixel as the known tile, though its plane has another
    // step.
    EXPECT_EQ(colour[1]->roi,
              g_recorder->img->colour[1].data() + (offset / step) * g_recorder->img->planeStep + offset % step);
    EXPECT_EQ(alpha->roiWidth, known->roiWidth);
    return g_recorder->result;
}

class KDTreeSolve : public ::testing::Test {
protected:
    void SetUp() override {
        g_recorder = &recorder;
        // The trace log is shared by all tests, and these compare its whole text.
        clearTraceLog();
    }
    void TearDown() override {
        g_recorder = nullptr;
        // A test registers a progress object from its own stack, which is gone by now, so the
        // callback must not stay registered.
        progressStackReset(nullptr, nullptr);
    }
    void runBothPasses(KDTreeTiler& t) {
        t.tileSolve = &recordTile;
        recorder.currentPass = 1;
        t.compAlphaKDTree(t.root, 1);
        recorder.currentPass = 0;
        t.compAlphaKDTree(t.root, 0);
    }
    TileRecorder recorder;
};

TEST_F(KDTreeSolve, PassOneLeavesFirstThenPassZeroInTreeOrderOnTilesTenPixelsLarger) {
    const kvsynth::Composite c = kvsynth::makeComposite(kvsynth::Scene::Hair, 200, 150, 5, 11);
    WorkImage img = markedImage(c);
    recorder.img = &img;
    KDTreeTiler t = img.makeTiler();
    t.split(t.root);
    std::vector<const KDNode*> leaves;
    collectLeaves(t.root, leaves);
    std::vector<const KDNode*> expected;
    // Within a pass the leaves keep their tree order, so walking the one list twice gives the full
    // order of solves.
    for (int pass : {1, 0})
        for (const KDNode* n : leaves)
            if (n->pass == pass) expected.push_back(n);
    ASSERT_GT(expected.size(), 2u);

    RecordingProgress progress;
    progressStackReset(&RecordingProgress::callback, &progress);
    runBothPasses(t);

    ASSERT_EQ(recorder.calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const KDNode* n = expected[i];
        const TileCall& call = recorder.calls[i];
        EXPECT_EQ(call.pass, n->pass) << i;
        // Ten pixels are added on each side and clipped to the image. A leaf with columns 0..50 in
        // this 200 wide image gets the tile 0..60, 61 pixels wide.
        const int bx0 = std::max(n->x0 - 10, 0), by0 = std::max(n->y0 - 10, 0);
        const int bx1 = std::min(n->x1 + 10, c.width - 1), by1 = std::min(n->y1 + 10, c.height - 1);
        EXPECT_EQ(call.x, bx0) << i;
        EXPECT_EQ(call.y, by0) << i;
        EXPECT_EQ(call.w, bx1 - bx0 + 1) << i;
        EXPECT_EQ(call.h, by1 - by0 + 1) << i;
    }
    // One " start " and one verdict per leaf, one progress report per leaf.
    std::string expectedTrace;
    for (size_t i = 0; i < expected.size(); ++i) expectedTrace += " start  compAlphaKDTree good \n";
    EXPECT_EQ(std::string(traceLogText()), expectedTrace);
    ASSERT_EQ(progress.calls.size(), expected.size());
    // Progress must rise with each leaf and must not start over when pass zero begins.
    for (size_t i = 1; i < progress.calls.size(); ++i) EXPECT_GT(progress.calls[i].done, progress.calls[i - 1].done);
}

TEST_F(KDTreeSolve, SolvedLeafBecomesKnownGrownByOnePixel) {
    WorkImage img(60, 60);
    recorder.img = &img;
    KDTreeTiler t = img.makeTiler();
    t.tileSolve = &recordTile;
    // The tile is 10..39 by 5..34, so 30 x 30. Counted inside it, the fill runs from 9 to 30 - 10
    // = 20 both ways, which is 19..30 by 14..25 in the image.
    KDNode leaf = nodeOver(20, 29, 15, 24, 0);
    t.compAlphaKDTree(&leaf, 0);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].x, 10);
    EXPECT_EQ(recorder.calls[0].y, 5);
    EXPECT_EQ(recorder.calls[0].w, 30);
    EXPECT_EQ(recorder.calls[0].h, 30);
    expectKnownOnlyIn(img, 19, 30, 14, 25);
}

TEST_F(KDTreeSolve, FillAtTheImageEdgeStartsAtTileColumnNineAndReversedCornersFillTheBand) {
    // 40 x 11: the root cannot be cut and stays the only leaf; its tile is
    // the whole image, 11 rows high, so the fill's corners are reversed in y.
    WorkImage img(40, 11);
    recorder.img = &img;
    recorder.result = ENGINE_ERR_FEW_MARKS;  // the fill happens whatever the solve found
    KDTreeTiler t = img.makeTiler();
    t.split(t.root);
    ASSERT_EQ(t.root->pass, 1);
    runBothPasses(t);
    // Both passes run, but the only leaf belongs to pass one, so pass zero adds no call.
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(std::string(traceLogText()), " start  compAlphaKDTree problem \n");
    // The fill again runs from 9 to the tile's size less 10. That is 9..30 across and 9..1 down,
    // and the reversed pair still fills rows 1..9.
    expectKnownOnlyIn(img, 9, 30, 1, 9);
}

TEST_F(KDTreeSolve, LeavesOutsideTheImageOrOfTheOtherPassAreSkipped) {
    WorkImage img(30, 30);
    recorder.img = &img;
    KDTreeTiler t = img.makeTiler();
    t.tileSolve = &recordTile;
    // Ends are inclusive, so column 30 is one past the last column of a 30 wide image.
    KDNode outside = nodeOver(0, 30, 0, 5, 0);
    t.compAlphaKDTree(&outside, 0);
    KDNode otherPass = nodeOver(0, 5, 0, 5, 1);
    t.compAlphaKDTree(&otherPass, 0);
    KDNode unset{};  // rectangle of -1
    t.compAlphaKDTree(&unset, 0);
    EXPECT_TRUE(recorder.calls.empty());
    // A skipped leaf must not be filled either. The count takes in the row padding, so a stray
    // write there fails too.
    EXPECT_EQ(std::count(img.known.begin(), img.known.end(), 0), ptrdiff_t(img.known.size()));
}

TEST_F(KDTreeSolve, ThrowingProgressCallbackLeavesAtOnce) {
    const kvsynth::Composite c = kvsynth::makeComposite(kvsynth::Scene::TwoColour, 160, 120, 5, 2);
    WorkImage img = markedImage(c);
    recorder.img = &img;
    KDTreeTiler t = img.makeTiler();
    t.split(t.root);
    RecordingProgress progress;
    progress.throwAtCall = 0;
    progressStackReset(&RecordingProgress::callback, &progress);
    EXPECT_THROW(runBothPasses(t), const char*);
    // The first report throws after one tile has been solved, so reports follow the solve of their
    // leaf and no second leaf is begun.
    EXPECT_EQ(recorder.calls.size(), 1u);
}

TEST(KDTreeTiler, FreeNodeOfNullDoesNothing) {
    KDTreeTiler::freeNode(nullptr);
    WorkImage img(50, 50);
    KDTreeTiler t = img.makeTiler();
    // Before any split the root is a pass-zero leaf over the whole image, with inclusive ends:
    // width 50 gives x1 = 49.
    EXPECT_EQ(t.root->x1, 49);
    EXPECT_EQ(t.root->y1, 49);
    EXPECT_EQ(t.root->pass, 0);
    EXPECT_EQ(t.root->knownMap, img.known.data());
}

// --- counts and the tile solve ---------------------------------------------

TEST(NumCompPixels, CountsUnmarkedBytesOfTheRegionAndPartialAlpha) {
    // A byte with its lowest bit clear counts as unmarked. Each row has 9 such bytes in its 17
    // columns, 90 in all; the three padding columns must not add to that.
    std::vector<uchar> plane(20 * 10);
    for (size_t i = 0; i < plane.size(); ++i) plane[i] = uchar(i);
    GIMG<uchar> img(17, 10, plane.data(), 20);
    int expected = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 17; ++x) expected += (plane[size_t(y) * 20 + x] & 1) == 0;
    EXPECT_EQ(numCompPixels(&img), expected);
    // The far edges stay where they were, so the region shrinks to 14 x 8. Its even columns are 4
    // to 16, giving 7 * 8 = 56.
    img.shiftOrigin(3, 2);
    expected = 0;
    for (int y = 2; y < 10; ++y)
        for (int x = 3; x < 17; ++x) expected += (plane[size_t(y) * 20 + x] & 1) == 0;
    EXPECT_EQ(numCompPixels(&img), expected);

    const uchar values[] = {0, 4, 5, 6, 7, 126, 127, 248, 249, 250, 255};
    // Only even values from 6 to 248 count as partial: 4 and 250 are even but too near the ends,
    // and 7 and 127 are odd. The buffer has rows of 4 bytes of which 3 are read, hence 9 and not
    // 12.
    const int partial[] = {0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0};
    for (size_t i = 0; i < std::size(values); ++i) {
        std::vector<uchar> p(4 * 3, values[i]);
        EXPECT_EQ(numCompPixels(p.data(), 4, 3, 3), partial[i] * 9) << int(values[i]);
    }
}

struct SmallTile {
    std::vector<uchar> planes[3], known, alpha;
    GIMG<uchar>* colour[3];
    // Owns the image headers, while the vectors above hold the pixels. The order of insertion
    // matters: 0 to 2 are the colours, 3 is known and 4 is alpha, and the two accessors rely on
    // it.
    std::vector<std::unique_ptr<GIMG<uchar>>> owners;
    SmallTile(int w, int h, int unknown) {
        for (auto& p : planes) p.assign(size_t(w) * h, 180);
        known.assign(size_t(w) * h, 255);
        alpha.assign(size_t(w) * h, 255);
        for (int i = 0; i < unknown; ++i) {
            // The unknown run starts one left of the middle of the middle row. For 9 x 9 that is
            // row 4 from column 3 on. Its alpha of 10 is far from the surrounding 255, so a solved
            // pixel is easy to tell from an untouched one.
            known[size_t(h / 2) * w + w / 2 - 1 + i] = 0;
            alpha[size_t(h / 2) * w + w / 2 - 1 + i] = 10;
        }
        for (int c = 0; c < 3; ++c) {
            owners.push_back(std::make_unique<GIMG<uchar>>(w, h, planes[c].data(), w));
            colour[c] = owners.back().get();
        }
        owners.push_back(std::make_unique<GIMG<uchar>>(w, h, known.data(), w));
        owners.push_back(std::make_unique<GIMG<uchar>>(w, h, alpha.data(), w));
    }
    GIMG<uchar>* knownImg() { return owners[3].get(); }
    GIMG<uchar>* alphaImg() { return owners[4].get(); }
};

TEST(SolveTileAlpha, ThreeUnknownPixelsAreSolvedTwoAreNot) {
    SmallTile two(9, 9, 2);
    EXPECT_EQ(solveTileAlpha(two.colour, two.knownImg(), two.alphaImg()), ENGINE_ERR_FEW_MARKS);
    // A refused tile keeps its starting alpha.
    EXPECT_EQ(std::count(two.alpha.begin(), two.alpha.end(), 10), 2);

    SmallTile three(9, 9, 3);
    EXPECT_EQ(solveTileAlpha(three.colour, three.knownImg(), three.alphaImg()), ENGINE_OK);
    // Same colour everywhere, foreground all around: close to 255.
    for (int i = 0; i < 3; ++i) EXPECT_GE(three.alpha[4 * 9 + 3 + i], 250);
}

// --- quality with the real solver ------------------------------------------

// A work image of the composite: its colours, its user marks known and
// every pixel at its working value.
WorkImage colouredImage(const kvsynth::Composite& c) {
    WorkImage img(c.width, c.height);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const uint8_t v = c.trimap[size_t(y) * c.width + x];
            for (int ch = 0; ch < 3; ++ch)
                img.colour[ch][size_t(y) * img.planeStep + x] = c.bgra[(size_t(y) * c.width + x) * 4 + ch];
            // Undecided pixels get their working value too, but only user marks enter the known
            // map.
            img.a(x, y) = toWorkingValue(v);
            if (isUserMark(v)) img.k(x, y) = 255;
        }
    return img;
}

TEST(KDTreeQuality, TiledSolveRecoversTheTrueAlpha) {
    struct Case {
        kvsynth::Scene scene;
        int w, h;
        double maxMeanAbs;  // levels of 0..255 over the unknown band
    };
    const Case cases[] = {
        {kvsynth::Scene::SoftEdge, 140, 110, 4.0},
        {kvsynth::Scene::TwoColour, 140, 110, 10.0},
        {kvsynth::Scene::Hair, 140, 110, 4.0},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(kvsynth::sceneName(cs.scene));
        const kvsynth::Composite c = kvsynth::makeComposite(cs.scene, cs.w, cs.h, 5, 7);
        WorkImage img = colouredImage(c);
        {
            KDTreeTiler t = img.makeTiler();
            t.split(t.root);
            t.checkMemoryUsage(t.root);
            t.compAlphaKDTree(t.root, 1);
            t.compAlphaKDTree(t.root, 0);
        }
        std::vector<uint8_t> mask(size_t(c.width) * c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const uint8_t v = c.trimap[size_t(y) * c.width + x];
                // User marks go back as the bytes the user set. A solved alpha has its lowest bit
                // cleared, since that bit tells a mark from a computed value: 201 becomes 200.
                mask[size_t(y) * c.width + x] = isUserMark(v) ? v : uint8_t(img.a(x, y) & 0xFE);
            }
        const kvsynth::AlphaScore s = kvsynth::scoreAlpha(c, mask.data(), c.width);
        // Without unknown pixels the mean error would say nothing about the solve.
        EXPECT_GT(s.unknownCount, 0);
        EXPECT_LT(s.meanAbs, cs.maxMeanAbs);
    }
}

// --- later leaves prepared on workers --------------------------------------

// What both passes over a composite leave behind with the given workers.
struct TiledRun {
    size_t leaves = 0;
    std::vector<uchar> alpha, known;
    std::string trace;
    std::vector<int> progress;
    int thrown = 0;  // the int thrown; -1000 for a text; 0 for none
    // Leaves solved before their turn, and those undone again after a failure. Both depend on
    // timing, so expectSameRun does not compare them.
    int solvedEarly = 0;
    int putBack = 0;
};

// The two passes one call after another, or in one run; either way a
// marker goes into the trace between them.
enum class Passes { OneByOne, Together };
// Shows where the entries of pass one end. A pass-zero leaf that wrote its trace too early would
// move the marker and make the texts differ.
constexpr const char* kBetweenPasses = " between passes ";

TiledRun runTiled(const kvsynth::Composite& c, int workers, int throwAtCall = -1,
                  int64_t aheadMaxTilePixels = KDTreeTiler::kAheadMaxTilePixels, Passes passes = Passes::OneByOne) {
    WorkImage img = colouredImage(c);
    clearTraceLog();
    RecordingProgress progress;
    progress.throwAtCall = throwAtCall;
    progressStackReset(&RecordingProgress::callback, &progress);
    const int savedWorkers = omp_get_max_threads();
    omp_set_num_threads(workers);
    TiledRun run;
    // The tiler is declared before the try block so that its two counters can still be read after
    // a throw.
    KDTreeTiler t = img.makeTiler();
    try {
        t.aheadMaxTilePixels = aheadMaxTilePixels;
        t.split(t.root);
        std::vector<const KDNode*> leaves;
        // Done only for the number of leaves, which lets a test see that the scene has enough of
        // them.
        t.collectLeaves(t.root, 1, leaves);
        t.collectLeaves(t.root, 0, leaves);
        run.leaves = leaves.size();
        if (passes == Passes::Together) {
            t.compAlphaKDTreeBothPasses(t.root, [] { appendTraceLog(kBetweenPasses); });
        } else {
            t.compAlphaKDTree(t.root, 1);
            appendTraceLog(kBetweenPasses);
            t.compAlphaKDTree(t.root, 0);
        }
    } catch (int code) {
        run.thrown = code;
    } catch (const char*) {
        run.thrown = -1000;
    }
    // Reached after a throw as well, because the handlers only note what was thrown. The progress
    // object is local, so it must be unregistered before the return.
    omp_set_num_threads(savedWorkers);
    progressStackReset(nullptr, nullptr);
    // Whole buffers are copied, padding included, so a write outside the image's columns shows in
    // the comparison as well.
    run.alpha = img.alpha;
    run.known = img.known;
    run.trace = traceLogText();
    run.progress = progress.doneValues();
    run.solvedEarly = t.leavesSolvedEarly;
    run.putBack = t.leavesPutBack;
    return run;
}

void expectSameRun(const TiledRun& alone, const TiledRun& ahead) {
    EXPECT_EQ(ahead.thrown, alone.thrown);
    EXPECT_TRUE(ahead.alpha == alone.alpha);
    EXPECT_TRUE(ahead.known == alone.known);
    EXPECT_EQ(ahead.trace, alone.trace);
    EXPECT_EQ(ahead.progress, alone.progress);
}

class KDTreeLeavesAhead : public ::testing::Test {
protected:
    // An injected fault stays set beyond the test. Clearing it here also covers a test that a
    // fatal check ended early.
    void TearDown() override { kvsparse::injectDirectSolverFaultForTesting(0, 0); }
};

// Under the sanitizers, which look for memory and undefined-behaviour faults
// rather than other bytes, the hair scene alone: the optimised build runs all
// three.
static std::vector<kvsynth::Scene> leavesAheadScenes() {
    if (KV_UNDER_SANITIZER) return {kvsynth::Scene::Hair};
    return {kvsynth::Scene::Hair, kvsynth::Scene::TwoColour, kvsynth::Scene::SoftEdge};
}

TEST_F(KDTreeLeavesAhead, WorkersGiveTheBytesTraceAndProgressOfOneLeafAfterAnother) {
    int solvedEarly = 0;
    for (auto scene : leavesAheadScenes()) {
        SCOPED_TRACE(kvsynth::sceneName(scene));
        const kvsynth::Composite c = kvsynth::makeComposite(scene, 300, 220, 6, 11);
        const TiledRun alone = runTiled(c, 1);
        ASSERT_GT(alone.leaves, 4u);
        ASSERT_EQ(alone.thrown, 0);
        // One worker has no others to prepare leaves, which makes this run the plain sequential
        // reference.
        EXPECT_EQ(alone.solvedEarly, 0);
        EXPECT_EQ(runTiled(c, 1, -1, KDTreeTiler::kAheadMaxTilePixels, Passes::Together).trace, alone.trace);
        for (int workers : {2, 6}) {
            SCOPED_TRACE(workers);
            const TiledRun ahead = runTiled(c, workers);
            expectSameRun(alone, ahead);
            // Summed over scenes and worker counts, because a single run may happen to solve
            // nothing early. The check at the end proves that the equal results were not all
            // sequential ones.
            solvedEarly += ahead.solvedEarly;
        }
        // Both passes in one run, and larger leaves solved in turn between
        // runs prepared ahead.
        expectSameRun(alone, runTiled(c, 6, -1, KDTreeTiler::kAheadMaxTilePixels, Passes::Together));
        // A limit of 2500 tile pixels is a 50 x 50 tile, such as a 30 x 30 leaf with its ten-pixel
        // border. Larger tiles are not prepared ahead.
        expectSameRun(alone, runTiled(c, 6, -1, 2500));
    }
    EXPECT_GT(solvedEarly, 0);
}

// A cancel at any progress report, or a solver failure, stops at the same
// leaf with the same bytes written as one leaf after another would: the
// leaves solved before their turn go back.
TEST_F(KDTreeLeavesAhead, FailuresStopAtTheSameLeafWithTheSameBytes) {
    const kvsynth::Composite c = kvsynth::makeComposite(kvsynth::Scene::Hair, 300, 220, 6, 11);
    // Cancels at the first report and at three later ones, so that both few and many leaves are
    // finished when the run stops.
    const int calls[] = {0, 4, 17, 40};
    std::map<int, TiledRun> alone;
    for (int call : calls) {
        // The sequential results are computed once per cancel point and serve every round below.
        alone[call] = runTiled(c, 1, call);
        ASSERT_EQ(alone[call].thrown, -1000);
    }
    // Which leaves are solved early when the cancel comes depends on the
    // workers' timing: the cancels repeat until some were put back.
    int putBack = 0;
    // The first round always runs in full. Further rounds, up to 25 in all, follow only while no
    // leaf has been put back.
    for (int round = 0; round < 25 && (round == 0 || putBack == 0); ++round)
        for (int call : calls) {
            SCOPED_TRACE("cancel at report " + std::to_string(call));
            for (Passes passes : {Passes::OneByOne, Passes::Together}) {
                const TiledRun ahead = runTiled(c, 6, call, KDTreeTiler::kAheadMaxTilePixels, passes);
                expectSameRun(alone[call], ahead);
                putBack += ahead.putBack;
            }
        }
    // Pairs of the solver phase made to fail and the code the run must then throw.
    const std::pair<int, int> faults[] = {{11, 121}, {22, 122}, {33, 123}};
    for (auto [phase, code] : faults) {
        SCOPED_TRACE("solver fault in phase " + std::to_string(phase));
        // One injection serves both runs below, and the next turn of the loop replaces it.
        kvsparse::injectDirectSolverFaultForTesting(phase, kvsparse::kDirectZeroPivot);
        const TiledRun alone = runTiled(c, 1);
        ASSERT_EQ(alone.thrown, code);
        expectSameRun(alone, runTiled(c, 6));
    }
    // Without a leaf put back, the undoing of early solves would not have been tested at all.
    EXPECT_GT(putBack, 0);
}

}  // namespace
