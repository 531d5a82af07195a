/*
 * Checks foreground colour recovery over a k-d tree, from its geometric helpers up to the entry
 * point that takes a mask record. The helpers choose where and along which axis to split a
 * rectangle, how far to widen a leaf's window, and which leaves belong to a pass. The entry point
 * writes recovered colours to the record's colour plane and must hand the trimap back byte for
 * byte, even when a callback throws. Progress goes through process-wide state, so tests that
 * install a callback there remove it before their recorder goes out of scope.
 */
#include <gtest/gtest.h>

#include <vector>

#include <opencv2/imgproc.hpp>

#include "core/progress_stack.h"
#include "legacy/kdrecovery/kd_recovery.h"
#include "legacy/progress/progress_kick.h"
#include "support/mask_record.h"
#include "support/recording_progress.h"
#include "synth/synthetic_composite.h"

namespace {

// A known map of w x h, 255 everywhere but the given zero pixels.
struct KnownMap {
    int w, h;
    std::vector<uchar> bytes, colour;
    std::vector<uchar> b, g, r;
    // The colour planes b, g and r are copies of bytes, which works because members are
    // initialised in declaration order and bytes comes first.
    KnownMap(int width, int height)
        : w(width), h(height), bytes(size_t(w) * h, 255), colour(size_t(w) * h * 4), b(bytes), g(bytes), r(bytes) {}
    void zero(int x, int y) { bytes[size_t(y) * w + x] = 0; }
};

TEST(ZeroPixelCentroid, Table) {
    // The cut flag is 1 when the zero pixels spread at least as far in y as in x, so ties such as
    // a single pixel or a 2 x 2 square give 1. The centroid is truncated: x values 1 and 2 average
    // 1.5 and give 1.
    struct Case {
        std::vector<std::pair<int, int>> zeros;
        int cx, cy, cutRows;
    } cases[] = {
        {{{5, 7}}, 5, 7, 1},
        {{{2, 3}, {3, 3}, {4, 3}}, 3, 3, 0},
        {{{6, 1}, {6, 2}, {6, 3}}, 6, 2, 1},
        {{{1, 1}, {2, 1}, {1, 2}, {2, 2}}, 1, 1, 1},
        {{{0, 4}, {1, 4}}, 0, 4, 0},
        {{}, 4, 4, 1},  // nothing to measure: the rectangle's centre
    };
    for (const Case& c : cases) {
        KnownMap m(10, 10);
        for (auto [x, y] : c.zeros) m.zero(x, y);
        uchar* planes[3] = {m.b.data(), m.g.data(), m.r.data()};
        KDTreeTiler t(m.bytes.data(), 10, planes, 10, m.bytes.data(), 10, 10, 10);
        // Starting from -5, a value that no case expects, shows that all three outputs are written
        // even when there are no zero pixels.
        int cx = -5, cy = -5, cut = -5;
        // The bounds are inclusive, so 0 to 9 spans the whole map. The return value is the third
        // output pointer itself.
        EXPECT_EQ(t.zeroPixelCentroid(0, 9, 0, 9, &cx, &cy, &cut), &cut);
        EXPECT_EQ(cx, c.cx);
        EXPECT_EQ(cy, c.cy);
        EXPECT_EQ(cut, c.cutRows);
    }
}

KDNode leaf(int x0, int x1, int y0, int y1, int pass = 0) {
    KDNode n;
    n.x0 = x0;
    n.x1 = x1;
    n.y0 = y0;
    n.y1 = y1;
    n.pass = pass;
    return n;
}

TEST(LeafWindow, WideningTable) {
    // Each side grows by half the leaf's extent in integer division and is then clamped to the
    // picture. A leaf from 90 to 99 is 10 wide, so it grows by 5 to 85 and stops at 99. One pixel
    // grows by 0, three grow by 1.
    struct Case {
        KDNode n;
        LeafWindow w;
    } cases[] = {
        {leaf(0, 9, 0, 9), {0, 14, 0, 14}},   {leaf(40, 49, 40, 49), {35, 54, 35, 54}},
        {leaf(20, 20, 5, 5), {20, 20, 5, 5}}, {leaf(20, 22, 5, 7), {19, 23, 4, 8}},
        {leaf(90, 99, 0, 3), {85, 99, 0, 5}},
    };
    for (const Case& c : cases) {
        const LeafWindow w = leafWindow(c.n, 100, 100);
        EXPECT_EQ(w.x0, c.w.x0);
        EXPECT_EQ(w.x1, c.w.x1);
        EXPECT_EQ(w.y0, c.w.y0);
        EXPECT_EQ(w.y1, c.w.y1);
    }
}

TEST(RecoverKDLeaf, OneProgressStepPerProcessedLeaf) {
    KnownMap m(40, 40);
    std::vector<uchar> trimap(40 * 40, 255);
    uchar* planes[3] = {m.b.data(), m.g.data(), m.r.data()};
    KDRecoveryTiler t(m.bytes.data(), 40, planes, 40, trimap.data(), 40, m.colour.data(), 160, 40, 40, nullptr);
    // One leaf carries pass 1. The right node carries pass 0 but has children, so it is descended
    // into and adds no step of its own, which leaves a single usable leaf for pass 0.
    t.root->left = new KDNode(leaf(0, 9, 0, 9, 1));
    t.root->right = new KDNode(leaf(10, 39, 0, 39, 0));
    t.root->right->left = new KDNode(leaf(10, 19, 0, 39, 0));
    t.root->right->right = new KDNode(leaf(-1, 39, 0, 39, 0));  // unset: skipped
    RecordingProgress progress;
    progressStackReset(&RecordingProgress::callback, &progress);
    EXPECT_EQ(recoverForegroundKDLeaf(&t, t.root, 1), 1);
    EXPECT_EQ(progress.calls.size(), 1u);
    EXPECT_EQ(recoverForegroundKDLeaf(&t, t.root, 0), 1);
    EXPECT_EQ(progress.calls.size(), 2u);
    EXPECT_EQ(progress.calls.back().done, 10000);  // 2 x 0.005 of 1,000,000
    // The recorder is a local, so the global callback must not keep pointing at it after the test.
    progressStackReset(nullptr, nullptr);
}

// A soft-edge composite with its trimap, as the editor hands it over.
struct Scene {
    int w, h;
    kvsynth::Composite comp;
    std::vector<uchar> trimap, colour, backup;
    // The record is declared last because it is built from pointers into the vectors above, which
    // therefore must not be resized while it is in use.
    KVPSStructMsk2 rec;
    explicit Scene(int side = 48)
        : w(side),
          h(side),
          comp(kvsynth::makeComposite(kvsynth::Scene::SoftEdge, side, side, 3, 3)),
          trimap(comp.trimap),
          colour(size_t(side) * side * 4, 7),
          backup(comp.trimap),
          rec(kvtest::packedRecord(side, side, comp.bgra.data(), trimap.data(), backup.data(), colour.data())) {}
};

TEST(RecoverKDTree, TooFewMarksChangeNothing) {
    for (int variant = 0; variant < 2; ++variant) {
        Scene s;
        if (variant == 0) {
            for (uchar& t : s.trimap) t = t == kvsynth::kCompute ? kvsynth::kKeep : t;  // 0 free pixels
        } else {
            for (uchar& t : s.trimap) t = t == kvsynth::kCut ? kvsynth::kKeep : t;  // no CUT mark
        }
        const std::vector<uchar> trimap = s.trimap, colour = s.colour;
        // Having nothing to recover, or no background to recover from, is reported as success and
        // not as an error.
        EXPECT_EQ(kvRecoverForegroundKDTree(&s.rec), 1);
        EXPECT_EQ(s.trimap, trimap);
        EXPECT_EQ(s.colour, colour);
    }
}

TEST(RecoverKDTree, RecoversAndLeavesTheTrimapAsItCame) {
    Scene s;
    // Computed alpha bytes of either parity must come back too.
    s.trimap[5] = 200;
    s.trimap[6] = 202;
    const std::vector<uchar> trimap = s.trimap, colour = s.colour;
    RecordingProgress kicks;
    s.rec.progress = &RecordingProgress::callback;
    s.rec.progressUser = &kicks;
    EXPECT_EQ(kvRecoverForegroundKDTree(&s.rec), 1);
    EXPECT_EQ(s.trimap, trimap);
    EXPECT_NE(s.colour, colour);
    // The callback's user pointer refers to a local recorder, so no kick callback may stay
    // registered after the call.
    EXPECT_EQ(progressKickState().callback, nullptr);
}

TEST(RecoverKDTree, RegionModeRunsWithoutMarks) {
    Scene s;
    for (uchar& t : s.trimap) t = 126;
    // With each trimap byte at 126 there is neither a KEEP nor a CUT mark. Outside region mode the
    // missing CUT marks alone would end the work early.
    s.rec.regionMode = 4;
    const std::vector<uchar> trimap = s.trimap;
    EXPECT_EQ(kvRecoverForegroundKDTree(&s.rec), 1);
    EXPECT_EQ(s.trimap, trimap);
}

// Region mode fixes a band of thickness 2 regionMode + 4 drawn on the
// region's edge (as the rectangle outline of the drawing library lies),
// then frees every pixel whose backup holds a COMPUTE mark: of two
// neighbours in the band, the one over 126 is free and the one over 127
// stays fixed. A pixel fixed before (a mark) and over 126 is freed too.
TEST(RecoverKDTree, RegionModeBandAndComputeMarks) {
    const int W = 40, H = 30;
    for (int regionMode : {1, 4}) {
        SCOPED_TRACE(testing::Message() << "regionMode " << regionMode);
        std::vector<uchar> backup(size_t(W) * H, 127);
        KVPSStructMsk2 rec = kvtest::packedRecord(W, H, nullptr, nullptr, backup.data(), nullptr);
        rec.roiX = 3;
        rec.roiY = 2;
        rec.roiWidth = 30;
        rec.roiHeight = 22;
        rec.regionMode = regionMode;
        // Coordinates are relative to the region, while the backup plane covers the whole picture.
        // Region pixel (1, 10) is therefore picture pixel (4, 12), at index 12 * 40 + 4 = 484.
        auto backupAt = [&](int x, int y) -> uchar& { return backup[size_t(rec.roiY + y) * W + rec.roiX + x]; };
        backupAt(1, 10) = 126;   // in the band
        backupAt(15, 11) = 126;  // in the middle, fixed before
        cv::Mat fixed(rec.roiHeight, rec.roiWidth, CV_8UC1, cv::Scalar(0));
        fixed.at<uchar>(11, 15) = 255;
        // Only a data pointer is passed, without a step, so the rows must be packed at the
        // region's width. A newly created cv::Mat is continuous and meets this.
        fixRegionBorderBand(rec, fixed.data);

        cv::Mat expected(rec.roiHeight, rec.roiWidth, CV_8UC1, cv::Scalar(0));
        cv::rectangle(expected, {0, 0}, {rec.roiWidth - 1, rec.roiHeight - 1}, cv::Scalar(255), 2 * regionMode + 4,
                      cv::LINE_8);
        expected.at<uchar>(10, 1) = 0;
        EXPECT_EQ(cv::countNonZero(fixed != expected), 0);
        EXPECT_EQ(fixed.at<uchar>(10, 1), 0);
        EXPECT_EQ(fixed.at<uchar>(11, 1), 255);
        EXPECT_EQ(fixed.at<uchar>(11, 15), 0);
        // About half the thickness lies inside the region.
        EXPECT_EQ(fixed.at<uchar>(12, regionMode + 1), 255);
        // Mode 1 draws 6 pixels thick and mode 4 draws 12. Column 2 or 5 is then still in the band
        // and column 5 or 8 is past it; row 12 lies clear of the top and bottom bands in both
        // modes.
        EXPECT_EQ(fixed.at<uchar>(12, regionMode + 4), 0);
    }
}

TEST(RecoverKDTree, AFailingCallbackLeavesTheTrimapAsItCame) {
    Scene s;
    const std::vector<uchar> trimap = s.trimap;
    RecordingProgress progress;
    // The very first progress call throws. The exception must not escape: it becomes the return
    // value -1000, after the trimap has been put back.
    progress.throwAtCall = 0;
    progressStackReset(&RecordingProgress::callback, &progress);
    EXPECT_EQ(kvRecoverForegroundKDTree(&s.rec), -1000);
    EXPECT_EQ(s.trimap, trimap);
    progressStackReset(nullptr, nullptr);
}

TEST(RecoverKDTree, RefusesAnUnusableRecord) {
    Scene s;
    // A region one pixel wider than the picture would reach past the end of the rows, so it is
    // refused with the same code as a null record.
    s.rec.roiWidth = s.w + 1;
    EXPECT_EQ(kvRecoverForegroundKDTree(&s.rec), -1000);
    EXPECT_EQ(kvRecoverForegroundKDTree(nullptr), -1000);
}

}  // namespace
